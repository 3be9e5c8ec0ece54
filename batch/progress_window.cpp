#include "batch/progress_window.h"

#include "ui_progress_window.h"  // generated from progress_window.ui

#include "batch/file_progress_row.h"

#include <QCloseEvent>
#include <QScreen>

#include <algorithm>

namespace velmora {

namespace {

constexpr int kRowsShown = 4;

}  // namespace

ProgressWindow::ProgressWindow(QWidget* mainWindow) : QDialog(mainWindow), ui_(std::make_unique<Ui::ProgressWindow>())
{
    ui_->setupUi(this);
    // Caption, system menu and close box only: the window keeps its size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    // Dressed like every other dialog of the program when the skin is loaded.
    setProperty("skin", QStringLiteral("GenDialog"));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(ui_->cancelButton, &QPushButton::clicked, this, [this] {
        if (mode_ == kStopMode)
            requestStop();
    });
    connect(ui_->stopAllButton, &QPushButton::clicked, this, [this] {
        if (mode_ == kStopMode)
            emit stopAllRequested();
    });
    ui_->stopAllButton->hide();
    ui_->fileLabel->hide();
    // Many files at once scroll inside the window (four rows show) rather than grow it past
    // the screen.
    ui_->fileRowsArea->hide();
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::Show(const QString& caption, int mode)
{
    mode_ = mode;
    setWindowTitle(caption);
    if (isVisible()) {
        // The next file of a run: the window stays up (no flicker, no new layout and first paint
        // per file), only its figures start again.
        restartFigures();
        return;
    }
    Reset();
    show();
    centreOverOwner();
    activateWindow();
}

void ProgressWindow::Reset()
{
    centreOverOwner();
    ui_->progressBar->setRange(1, 100);
    restartFigures();
    update();
}

void ProgressWindow::restartFigures()
{
    setBarValue(1);
    ui_->timesLabel->clear();
}

void ProgressWindow::Update(int percent, const QString& text)
{
    // Beyond the range the bar would ignore the value; past 100 % it simply stays full.
    setBarValue(std::clamp(percent, ui_->progressBar->minimum(), ui_->progressBar->maximum()));
    ui_->timesLabel->setText(text);
}

void ProgressWindow::UpdateQueue(const QString& text) { ui_->queueLabel->setText(text); }

void ProgressWindow::Close()
{
    for (FileProgressRow* r : rows_)
        r->hide();
    firstBusy_ = false;
    ui_->fileLabel->clear();
    showFileLabel();
    hide();
    if (QWidget* owner = parentWidget()) {
        owner->show();
        owner->activateWindow();
    }
}

void ProgressWindow::StartFile(int slot, const QString& name)
{
    if (slot <= 0) {
        firstBusy_ = true;
        ui_->fileLabel->setText(name);
        restartFigures();
    } else {
        while (static_cast<int>(rows_.size()) < slot) {
            auto* row = new FileProgressRow(ui_->fileRowsHolder);
            const int rowSlot = static_cast<int>(rows_.size()) + 1;
            row->setObjectName(QStringLiteral("fileRow%1").arg(rowSlot));
            row->hide();
            connect(row, &FileProgressRow::cancelRequested, this, [this, rowSlot] {
                if (mode_ == kStopMode)
                    emit fileStopRequested(rowSlot);
            });
            ui_->fileRows->addWidget(row);
            rows_.push_back(row);
        }
        FileProgressRow* row = rows_[static_cast<size_t>(slot - 1)];
        row->Start(name);
        row->show();
    }
    showFileLabel();
}

void ProgressWindow::UpdateFile(int slot, int percent, const QString& text)
{
    if (slot <= 0)
        Update(percent, text);
    else if (FileProgressRow* r = row(slot))
        r->Update(percent, text);
}

void ProgressWindow::EndFile(int slot)
{
    if (slot <= 0) {
        firstBusy_ = false;
        ui_->fileLabel->clear();
        restartFigures();
    } else if (FileProgressRow* r = row(slot)) {
        r->hide();
    }
    showFileLabel();
}

void ProgressWindow::SetStopAllOffered(bool offered) { ui_->stopAllButton->setVisible(offered); }

FileProgressRow* ProgressWindow::row(int slot) const
{
    return slot >= 1 && slot <= static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(slot - 1)] : nullptr;
}

int ProgressWindow::busySlots() const
{
    int busy = firstBusy_ ? 1 : 0;
    for (const FileProgressRow* r : rows_)
        busy += r->isHidden() ? 0 : 1;
    return busy;
}

void ProgressWindow::showFileLabel()
{
    // One file at a time needs no name beside the caption that names it.
    int others = 0;
    int rowHeight = 0;
    for (const FileProgressRow* r : rows_) {
        if (r->isHidden())
            continue;
        ++others;
        rowHeight = std::max(rowHeight, r->sizeHint().height());
    }
    ui_->fileLabel->setVisible(others > 0);
    ui_->fileRowsArea->setVisible(others > 0);
    // Up to four rows show whole; more scroll.
    ui_->fileRowsArea->setFixedHeight(std::min(others, kRowsShown) * rowHeight);
}

QString ProgressWindow::timesText() const { return ui_->timesLabel->text(); }

QString ProgressWindow::queueText() const { return ui_->queueLabel->text(); }

int ProgressWindow::barPosition() const { return ui_->progressBar->value(); }

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // The window never closes itself: the run closes it when the engine has returned.
    event->ignore();
    if (mode_ == kStopMode)
        requestStop();
}

void ProgressWindow::reject()
{
    // Escape means Cancel here; the window stays until the run closes it.
    if (mode_ == kStopMode)
        requestStop();
}

void ProgressWindow::requestStop() { emit stopRequested(); }

void ProgressWindow::setBarValue(int value)
{
    // A progress bar paints itself at once, inside the call, whenever its value moves: half a
    // millisecond of the converting thread for every report and every file. With updates held
    // it only asks for a paint, which the window's next events make together with the text.
    QProgressBar* bar = ui_->progressBar;
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    bar->setUpdatesEnabled(true);
}

void ProgressWindow::centreOverOwner()
{
    adjustSize();
    QRect area;
    if (QWidget* owner = parentWidget(); owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (QScreen* s = screen())
        area = s->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

}  // namespace velmora
