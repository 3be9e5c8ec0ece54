#pragma once
// Files that reach the main window from outside it: the command line of this start ("Open
// with", a drop onto the launcher) and the command lines of later starts handed over by the
// single-instance socket. They are added as the add-files button adds them, once the window is
// free: not while a batch run, a dialog or an earlier add is going on.
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace velmora {

class MainDialog;

class ExternalFiles : public QObject {
    Q_OBJECT
public:
    explicit ExternalFiles(MainDialog& window, QObject* parent = nullptr);

    // Queues the files (absolute paths) and adds them as soon as the window is free; the window
    // is brought to the front then, also when the list is empty.
    void add(const QStringList& files);

    int pendingCount() const { return static_cast<int>(pending_.size()); }

signals:
    // The queued files went through the add path (rows exist for the playable ones).
    void added();

private:
    bool windowFree() const;
    void addPending();

    MainDialog& window_;
    QStringList pending_;
    bool waiting_ = false;
    bool adding_ = false;
    QTimer retry_;
};

}  // namespace velmora
