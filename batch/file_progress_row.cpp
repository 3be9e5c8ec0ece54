/*
 * Shows one file's progress by writing straight into the widgets of its generated form. The labels
 * and the bar are the only store, so the getters return whatever Start or Update last put there.
 */
#include "batch/file_progress_row.h"

#include "ui_file_progress_row.h"  // generated from file_progress_row.ui

#include <algorithm>

namespace velmora {

FileProgressRow::FileProgressRow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::FileProgressRow>())
{
    ui_->setupUi(this);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &FileProgressRow::cancelRequested);
}

// Defaulted here because unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
FileProgressRow::~FileProgressRow() = default;

void FileProgressRow::Start(const QString& name)
{
    ui_->nameLabel->setText(name);
    ui_->timesLabel->clear();
    ui_->progressBar->setValue(ui_->progressBar->minimum());
}

void FileProgressRow::Update(int percent, const QString& text)
{
    QProgressBar* bar = ui_->progressBar;
    // As the window's own bar: painted with the next events, not inside the call.
    bar->setUpdatesEnabled(false);
    // QProgressBar ignores a value outside its range, so on a 0 to 100 bar 130 is set as 100.
    bar->setValue(std::clamp(percent, bar->minimum(), bar->maximum()));
    bar->setUpdatesEnabled(true);
    ui_->timesLabel->setText(text);
}

QString FileProgressRow::name() const { return ui_->nameLabel->text(); }

QString FileProgressRow::timesText() const { return ui_->timesLabel->text(); }

int FileProgressRow::barPosition() const { return ui_->progressBar->value(); }

}  // namespace velmora
