#include "app/external_files.h"

#include <QApplication>

#include "base/debug_log.h"
#include "app/main_dialog.h"
#include "sources/source_list.h"

namespace velmora {

namespace {
// How often a busy window is asked again.
constexpr int kRetryMs = 250;
}  // namespace

ExternalFiles::ExternalFiles(MainDialog& window, QObject* parent) : QObject(parent), window_(window), retry_(this)
{
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &ExternalFiles::addPending);
}

void ExternalFiles::add(const QStringList& files)
{
    DebugLog(kLogInfo, "%d file(s) given from outside the window", static_cast<int>(files.size()));
    pending_ += files;
    waiting_ = true;
    addPending();
}

bool ExternalFiles::windowFree() const
{
    // The main window runs modally itself, so any other modal widget is a dialog above it (or
    // the progress window, which also disables it).
    const QWidget* modal = QApplication::activeModalWidget();
    return !adding_ && window_.isEnabled() && (modal == nullptr || modal == &window_);
}

void ExternalFiles::addPending()
{
    if (!waiting_)
        return;
    if (!windowFree()) {
        retry_.start();
        return;
    }
    const QStringList files = pending_;
    pending_.clear();
    waiting_ = false;
    adding_ = true;
    window_.raise();
    window_.activateWindow();
    if (!files.isEmpty())
        window_.sourceList().AddFiles(files);
    adding_ = false;
    emit added();
    // Files that came in while these were added.
    if (waiting_)
        addPending();
}

}  // namespace velmora
