#include "app/main_dialog.h"

#include <QApplication>
#include <QResizeEvent>

#include <algorithm>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/about_dialog.h"
#include "app/help_viewer.h"
#include "app/advanced_settings_dialog.h"
#include "app/button_art.h"
#include "base/debug_log.h"
#include "widgets/accessible_names.h"
#include "widgets/focus_outline.h"
#include "widgets/link_file.h"
#include "app/loading_window.h"
#include "app/dialog_font.h"
#include "app/skin.h"
#include "batch/batch_run.h"
#include "batch/progress_window.h"
#include "engine/job/conversion_job.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "settings/settings_file.h"
#include "platform/desktop_notifier.h"
#include "platform/prompts.h"
#include "platform/shell_open.h"
#include "platform/sleep_inhibit.h"
#include "preview/movie_editor_dialog.h"
#include "preview/preview_player.h"
#include "sources/source_list.h"
#include "sources/subtitle_pick.h"
#include "ui_main_dialog.h"

namespace velmora {

namespace {

const QColor kPureBlue(0, 0, 255);
const QColor kMagenta(255, 0, 255);

// An image button with one drawing for all its states.
void setIconArt(CImageButton* button, const char* art)
{
    // 16 is in logical pixels; renderArt scales it to the screen's pixel ratio.
    button->SetIconImage(renderArt(QString::fromLatin1(art), QSize(16, 16)));
}

// An image button with a hover, a normal and a pressed look of one drawing.
void setStateArt(CImageButton* button, const char* art, int side, QColor key)
{
    const QString name = QString::fromLatin1(art);
    const QSize size(side, side);
    button->SetStateBitmaps(renderArt(name, size, ArtLook::Hover), key, renderArt(name, size, ArtLook::Normal), key,
        renderArt(name, size, ArtLook::Pressed), key);
}

}  // namespace

MainDialog::MainDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::MainDialog>()), m_powerGuard(std::make_unique<SleepInhibitor>())
{
    initArtResources();
    // Before the controls exist, so that every one of them inherits it.
    applyDialogFont(this);
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The controls sit in a scroll area: on a screen smaller than the window every one of them
    // can still be reached. The window's own background shows through.
    m_ui->contentScroll->viewport()->setAutoFillBackground(false);
    m_ui->content->setAutoFillBackground(false);
    setSkinName(this, "MainDialog");
    setWindowIcon(appIcon());

    setUpButtons();

    m_outputPanel = std::make_unique<OutputPanel>(m_settings, panelWidgets(), this);
    m_outputPanel->loadProfiles();
    m_outputPanel->readSettings();
    ShowPowerOffNotice();
    RestoreWindowSize();

    // Preview position slider.
    m_ui->positionSlider->setRange(0, 100);
    m_ui->positionSlider->setTickInterval(5);
    m_ui->positionSlider->setPageStep(5);

    setUpControls();

    m_loadingWindow = std::make_unique<LoadingWindow>(this);
    setUpSourcesAndBatch();
    setUpPreview();

    connect(m_ui->aboutButton, &QPushButton::clicked, this, &MainDialog::OnAbout);
    connect(m_ui->helpButton, &QPushButton::clicked, this, &MainDialog::OnHelp);
    connect(m_ui->homeButton, &QPushButton::clicked, this, &MainDialog::OnHome);
    connect(m_ui->advancedButton, &QPushButton::clicked, this, &MainDialog::OnAdvancedSettings);
    setUpKeyboardAndScreenReaders();
}

void MainDialog::setUpKeyboardAndScreenReaders()
{
    // Start from anywhere in the window, as its tooltip says.
    const QKeySequence start(Qt::CTRL | Qt::Key_Return);
    auto* shortcut = new QShortcut(start, this);
    connect(shortcut, &QShortcut::activated, m_ui->startButton, &QAbstractButton::click);
    auto* enterShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    connect(enterShortcut, &QShortcut::activated, m_ui->startButton, &QAbstractButton::click);
    m_ui->startButton->setToolTip(
        tr("%1 (%2)").arg(m_ui->startButton->toolTip(), start.toString(QKeySequence::NativeText)));

    // What the labels and tooltips do not name.
    m_ui->sourceList->setAccessibleName(tr("Files to convert"));
    ShowFocusOutline(m_ui->sourceList);
    m_ui->positionSlider->setAccessibleName(tr("Preview position"));
    m_ui->profileMenuButton->setAccessibleName(tr("Profile actions"));
    m_ui->volumeText->setAccessibleName(tr("Volume"));
    m_ui->positionText->setAccessibleName(tr("Preview time"));
    NameControlsForScreenReaders(this);
}

MainDialog::~MainDialog()
{
    if (!m_settingsSaved)
        SaveSettings();  // a window destroyed without closing: nobody left to tell
    m_preview->ClosePreview();
    m_preview.reset();
    m_batchRun.reset();
    m_notifier.reset();
    m_sourceList.reset();
    m_progressWindow.reset();
    m_powerGuard.reset();
    m_loadingWindow.reset();
}

bool MainDialog::SaveSettings()
{
    m_settingsSaved = true;
    m_settings.addFilesFolder = m_sourceList->addFolder();
    const bool panelSaved = m_outputPanel->writeSettings();
    // The size the user gave the window, for the next start, in the desktop's scaled pixels, so
    // that it means the same at every scale. A window the user did not resize keeps what was
    // kept: the screen may have been all that made it smaller.
    ini::FileEdit sizeEdit(settingsFilePath());
    const QSize kept = size() == m_openedSize && m_keptSize.isValid() ? m_keptSize : size();
    sizeEdit.writeString(QStringLiteral("Window Size"), QStringLiteral("Width"), QString::number(kept.width()));
    sizeEdit.writeString(QStringLiteral("Window Size"), QStringLiteral("Height"), QString::number(kept.height()));
    return sizeEdit.save() && panelSaved;
}

void MainDialog::done(int result)
{
    if (!m_settingsSaved && !SaveSettings()) {
        DebugLog(kLogError, "The settings could not be saved to %s", qUtf8Printable(settingsFilePath()));
        // A close asked for from outside (a logout) waits for nobody: the trace says it.
        if (!m_closeRequested)
            prompts().message(this,
            tr("Your settings could not be saved to %1 (is the disk full or the folder read-only?). The changes "
               "you made are lost; the settings from before are kept.")
                    .arg(QDir::toNativeSeparators(settingsFilePath())),
                QMessageBox::Warning);
    }
    QDialog::done(result);
}

OutputPanelWidgets MainDialog::panelWidgets() const
{
    OutputPanelWidgets w;
    w.outputFolder = m_ui->outputFolderEdit;
    w.browseFolder = m_ui->browseFolderButton;
    w.profiles = m_ui->profileCombo;
    w.profileMenu = m_ui->profileMenuButton;
    w.description = m_ui->descriptionEdit;
    w.resolution = m_ui->resolutionCombo;
    w.widthEdit = m_ui->widthEdit;
    w.widthSpin = m_ui->widthSpin;
    w.heightEdit = m_ui->heightEdit;
    w.heightSpin = m_ui->heightSpin;
    w.videoQuality = m_ui->videoQualityEdit;
    w.videoQualitySpin = m_ui->videoQualitySpin;
    w.audioQuality = m_ui->audioQualityCombo;
    w.frameRate = m_ui->frameRateCombo;
    w.channels = m_ui->channelsCombo;
    w.letterbox = m_ui->letterboxCheck;
    w.sampleRate = m_ui->sampleRateCombo;
    w.videoCodec = m_ui->videoCodecCombo;
    w.soundCodec = m_ui->soundCodecCombo;
    w.outputType = m_ui->outputTypeCombo;
    w.subtitles = m_ui->subtitlesCombo;
    w.phoneLoudness = m_ui->phoneLoudnessCheck;
    w.aspectRatio = m_ui->aspectRatioCombo;
    w.audioNumber = m_ui->audioNumberEdit;
    w.audioNumberSpin = m_ui->audioNumberSpin;
    w.volume = m_ui->volumeSlider;
    w.volumeText = m_ui->volumeText;
    return w;
}

// Works from tables, so a new button needs a row in an image table and one in the tips table.
void MainDialog::setUpButtons()
{
    const struct {
        CImageButton* button;
        const char* art;
    } iconButtons[] = {
        {m_ui->addFilesButton, "add"},
        {m_ui->deleteFileButton, "delete"},
        {m_ui->moveUpButton, "up"},
        {m_ui->moveDownButton, "down"},
        {m_ui->editMovieButton, "edit"},
        {m_ui->browseFolderButton, "folder"},
    };
    for (const auto& b : iconButtons) {
        setIconArt(b.button, b.art);
        b.button->SetTransparent();
    }

    // Each row gives the drawing's name, its side in logical pixels and the key colour passed
    // along with its images.
    const struct {
        CImageButton* button;
        const char* art;
        int side;
        QColor key;
    } bitmapButtons[] = {
        {m_ui->aboutButton, "about", 42, kPureBlue},
        {m_ui->helpButton, "help", 42, kPureBlue},
        {m_ui->homeButton, "home", 42, kPureBlue},
        {m_ui->playButton, "play", 22, kMagenta},
        {m_ui->stopButton, "stop", 22, kMagenta},
        {m_ui->startButton, "start", 96, kMagenta},
    };
    for (const auto& b : bitmapButtons) {
        setStateArt(b.button, b.art, b.side, b.key);
        b.button->SetTransparent();
        b.button->SetHandCursor();
        // The stop button alone shows a frame under the mouse and while pressed.
        b.button->SetBorder(b.button == m_ui->stopButton);
    }
    // The play button shows one look in every state; it turns into the pause look while a
    // preview plays.
    const QImage play = renderArt(QStringLiteral("play"), QSize(22, 22));
    m_ui->playButton->SetStateBitmaps(play, kMagenta, play, kMagenta, play, kMagenta);
    // The stop button also has one drawing for all its states, so only the frame set above changes
    // under the mouse.
    const QImage stop = renderArt(QStringLiteral("stop"), QSize(22, 22));
    m_ui->stopButton->SetStateBitmaps(stop, kMagenta, stop, kMagenta, stop, kMagenta);

    // QT_TR_NOOP only marks the texts for the translation tools; the loop below translates them,
    // so a translation has to be installed before the window is built.
    const struct {
        CImageButton* button;
        const char* tip;
    } tips[] = {
        {m_ui->addFilesButton, QT_TR_NOOP("Add Video files")},
        {m_ui->deleteFileButton, QT_TR_NOOP("Delete")},
        {m_ui->moveUpButton, QT_TR_NOOP("Move Up")},
        {m_ui->moveDownButton, QT_TR_NOOP("Move Down")},
        {m_ui->editMovieButton, QT_TR_NOOP("Edit Movie")},
        {m_ui->browseFolderButton, QT_TR_NOOP("Select output folder")},
        {m_ui->aboutButton, QT_TR_NOOP("About")},
        {m_ui->helpButton, QT_TR_NOOP("Help")},
        {m_ui->homeButton, QT_TR_NOOP("Home")},
        {m_ui->playButton, QT_TR_NOOP("Play")},
        {m_ui->stopButton, QT_TR_NOOP("Stop")},
        {m_ui->startButton, QT_TR_NOOP("Start now")},
    };
    for (const auto& t : tips)
        t.button->SetTip(tr(t.tip), true);
}

void MainDialog::setUpControls()
{
    m_outputPanel->initControls();

    // Source list: one column as wide as the list (its font and rows are the list's own).
    m_ui->sourceList->header()->setStretchLastSection(true);
}

void MainDialog::setUpSourcesAndBatch()
{
    m_job = std::make_unique<ConversionJob>();
    m_progressWindow = std::make_unique<ProgressWindow>(this);
    m_sourceList = std::make_unique<SourceList>(m_ui->sourceList, this, m_settings, *m_job);
    SourceListHooks hooks;
    hooks.showLoading = [this] { m_loadingWindow->show(); };
    hooks.hideLoading = [this] { m_loadingWindow->hide(); };
    hooks.addingProgress = [this](int done, int total) {
        m_loadingWindow->setProgress(done, total);
        return !m_loadingWindow->cancelled();
    };
    hooks.previewStatus = [this] { return m_preview->Status(); };
    hooks.previewIndex = [this] { return m_preview->PreviewIndex(); };
    hooks.setPreviewIndex = [this](int index) { m_preview->SetPreviewIndex(index); };
    hooks.closePreview = [this] { m_preview->ClosePreview(); };
    m_sourceList->setHooks(std::move(hooks));
    m_sourceList->setAddFolder(m_settings.addFilesFolder);
    m_batchRun = std::make_unique<BatchRun>(this, *m_sourceList, m_settings, *m_job, *m_progressWindow);
    m_batchRun->setClosePreview([this] { m_preview->ClosePreview(); });
    m_notifier = std::make_unique<DesktopNotifier>();
    m_batchRun->setDesktopNotifier(m_notifier.get());

    SourceList* list = m_sourceList.get();
    connect(m_ui->addFilesButton, &QPushButton::clicked, list, &SourceList::OnButtonaddfile);
    connect(m_ui->deleteFileButton, &QPushButton::clicked, list, &SourceList::DeleteSelected);
    connect(m_ui->moveUpButton, &QPushButton::clicked, list, &SourceList::MoveUp);
    connect(m_ui->moveDownButton, &QPushButton::clicked, list, &SourceList::MoveDown);
    // The keys people expect: Delete in the list removes the selected row as the delete button
    // does; Ctrl+O anywhere in the window opens the add-files dialog.
    auto* deleteKey = new QShortcut(QKeySequence::Delete, m_ui->sourceList);
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, list, &SourceList::DeleteSelected);
    auto* openKey = new QShortcut(QKeySequence::Open, this);
    openKey->setContext(Qt::WindowShortcut);
    connect(openKey, &QShortcut::activated, list, &SourceList::OnButtonaddfile);
    connect(m_outputPanel.get(), &OutputPanel::listTextNeedsRefresh, list, &SourceList::RefreshListText);
    connect(list, &SourceList::rowsChanged, this,
        [this, list] { m_outputPanel->setSubtitleLanguages(list->subtitleLanguages()); });
    connect(m_ui->startButton, &QPushButton::clicked, m_batchRun.get(), &BatchRun::OnBtnStartconvert);
    connect(m_batchRun.get(), &BatchRun::runFinished, this, [this] {
        if (m_closeRequested)
            reject();
    });
}

// Hands the preview its controls and a set of callbacks into the source list, so that it reads the
// current rows at each call and needs no copy of them.
void MainDialog::setUpPreview()
{
    PreviewControls controls;
    controls.mainWindow = this;
    controls.screen = m_ui->previewScreen;
    controls.playButton = m_ui->playButton;
    controls.stopButton = m_ui->stopButton;
    controls.timeLabel = m_ui->positionText;
    controls.slider = m_ui->positionSlider;
    PreviewListAccess list;
    list.firstSelectedRow = [this] { return m_sourceList->selectedRow(); };
    list.rowCount = [this] { return m_sourceList->count(); };
    // Returns an empty path for a row outside the list, such as -1 for no selection or a row that
    // has since been deleted.
    list.sourcePath = [this](int row) {
        const auto& items = m_sourceList->items();
        return row >= 0 && row < static_cast<int>(items.size()) ? items[row].sourcePath : QString();
    };
    // Picks from the current settings at each call, so a changed subtitle choice counts the next
    // time the preview asks. Rows outside the list give an empty string, as above.
    list.burnedSubtitles = [this](int row) {
        const auto& items = m_sourceList->items();
        return row >= 0 && row < static_cast<int>(items.size()) ? pickSubtitles(m_settings, items[row]).argument
                                                                : QString();
    };
    m_preview = std::make_unique<PreviewPlayer>(controls, std::move(list));
    const QSize side(22, 22);
    // Both images have the side setUpButtons gave the play button, so the button keeps its size
    // when it switches between them.
    m_preview->SetButtonImages(
        renderArt(QStringLiteral("play"), side), renderArt(QStringLiteral("pause"), side), kMagenta);
    m_preview->SetUpControls();

    connect(m_ui->editMovieButton, &QPushButton::clicked, this, &MainDialog::OnEditMovie);
}

// Opens the editor for the selected row; without a selection it does nothing.
void MainDialog::OnEditMovie()
{
    const int row = m_sourceList->selectedRow();
    SourceEntry* entry = row >= 0 ? m_sourceList->entryAt(row) : nullptr;
    if (!entry)
        return;
    // A true result means the entry may have changed, so its information is gathered again before
    // the list text is redrawn from it.
    if (EditMovie(this, row, entry)) {
        m_sourceList->GetSourceInformation();
        m_sourceList->RefreshListText();
    }
}

void MainDialog::OnAbout()
{
    AboutDialog about(this);
    about.exec();
}

// Tries the desktop first and falls back to the built-in viewer; whether the page exists is
// checked only after the desktop has failed to open it.
void MainDialog::OnHelp()
{
    const QString page = programFile(QStringLiteral("help/overview.htm"));
    // Results above 32 count as success, the convention of the Windows ShellExecute call; OnHome
    // tests the same limit.
    if (OpenLink(QUrl::fromLocalFile(page).toString()) > 32)
        return;  // whatever the browser makes of the page is what the user sees
    // No program on this desktop opens the pages: they open here.
    if (!QFileInfo::exists(page)) {
        prompts().message(
            this, tr("The help pages are missing:\n\n%1").arg(QDir::toNativeSeparators(page)), QMessageBox::Warning);
        return;
    }
    // Lives on the stack, and exec returns only when the viewer is closed.
    HelpViewer viewer(QUrl::fromLocalFile(page), this);
    viewer.exec();
}

void MainDialog::OnHome()
{
    QString address;
    // Without an address for the home page the button does nothing and shows no message.
    if (ReadLink(QStringLiteral("Home page"), address) != 0)
        return;
    if (OpenLink(address) <= 32)
        prompts().message(this,
            tr("Unable to open the home page %1: no program on this desktop opens web pages.").arg(address),
            QMessageBox::Warning);
}

// The dialog works on copies, so leaving it with Cancel changes neither the settings nor the list.
void MainDialog::OnAdvancedSettings()
{
    AdvancedSettingsDialog dialog(m_settings.twoPass, m_settings.fileNumber, m_settings.shutDown, this);
    // The size limit is not a constructor argument, and without this call the dialog would start
    // at no limit and OK would store that.
    dialog.setSizeLimitKb(m_settings.sizeLimitKb);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_settings.twoPass = dialog.twoPass();
    m_settings.fileNumber = dialog.fileNumber();
    m_settings.shutDown = dialog.shutDown();
    // Shows or hides the notice at once, so it matches the setting before the next run can start.
    ShowPowerOffNotice();
    // Compared before the old value is overwritten; the rows are redrawn only when the limit
    // really changed.
    if (m_settings.sizeLimitKb != dialog.sizeLimitKb()) {
        m_settings.sizeLimitKb = dialog.sizeLimitKb();
        // The rows show the limit and each file's plan instead of the estimate.
        m_sourceList->RefreshListText();
    }
}

void MainDialog::RestoreWindowSize()
{
    // As the controls ask (the size it always had), or as the user left it; never larger than the
    // screen.
    QSize size = m_ui->content->minimumSizeHint();
    m_naturalSize = size;
    const int width = ini::readInt(settingsFilePath(), QStringLiteral("Window Size"), QStringLiteral("Width"), 0);
    const int height = ini::readInt(settingsFilePath(), QStringLiteral("Window Size"), QStringLiteral("Height"), 0);
    // A kept size far smaller than the controls (a hand-edited Width=1) would leave nothing to
    // use: the window then opens at its own size.
    if (width >= size.width() / 2 && height >= size.height() / 2) {
        size = QSize(width, height);
        m_keptSize = size;
    }
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    m_openedSize = size;
}

void MainDialog::PlaceStartRow(bool atFoot)
{
    if (atFoot == m_startRowAtFoot)
        return;
    m_startRowAtFoot = atFoot;
    // Taking the row out of one layout and into another moves its controls to the new
    // layout's widget; the tab order stays (Start is the last stop either way).
    QHBoxLayout* row = m_ui->startRow;
    if (atFoot) {
        m_ui->settingsColumn->removeItem(row);
        m_ui->windowLayout->addLayout(row);
        row->setContentsMargins(18, 2, 2, 2);
    } else {
        m_ui->windowLayout->removeItem(row);
        row->setContentsMargins(0, 0, 0, 0);
        m_ui->settingsColumn->addLayout(row);
    }
}

void MainDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_naturalSize.isEmpty())
        return;
    PlaceStartRow(height() < m_naturalSize.height());
    // The screen keeps its shape: it takes all the extra width or half the extra height (the
    // list takes the rest), whichever is less; at the natural size it is as it always was.
    constexpr int kScreenWidth = 286, kScreenHeight = 200;
    const double wider = std::max(0, width() - m_naturalSize.width()) / static_cast<double>(kScreenWidth);
    const double taller = std::max(0, height() - m_naturalSize.height()) / 2.0 / kScreenHeight;
    const double grow = 1.0 + std::min(wider, taller);
    const QSize screen(static_cast<int>(kScreenWidth * grow), static_cast<int>(kScreenHeight * grow));
    if (m_ui->previewScreen->size() != screen)
        m_ui->previewScreen->setFixedSize(screen);
}

// Called at start-up and after the advanced settings are accepted, the two places here where the
// setting may have changed.
void MainDialog::ShowPowerOffNotice()
{
    // Beside the start button, so that nobody starts a run without seeing it.
    m_ui->powerOffNotice->setVisible(m_settings.shutDown);
}

void MainDialog::CloseByRequest()
{
    DebugLog(kLogInfo, "Closing the window on request");
    m_closeRequested = true;
    // Whoever asked may not be there to answer a box; cancelling each one lets the handler that
    // opened it return, down to the window's own loop.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog != this && dialog != m_progressWindow.get() && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
    m_batchRun->StopRun();
    if (!m_batchRun->isActive())
        reject();
    // Otherwise the end of the run closes the window.
}

void MainDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F1:
        event->accept();
        OnHelp();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

}  // namespace velmora
