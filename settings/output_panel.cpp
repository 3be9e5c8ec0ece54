/*
 * Connects the output controls to one shared settings record. A user's choice runs a handler that
 * checks the value, writes the record, corrects dependent controls, and often signals that the
 * size estimates and phone tooltip are out of date. Frame size takes a longer path: a position set
 * on an up-down rewrites its edit, the text change stores the number and may switch the codec, and
 * a final step moves the size to one that codec can encode. Profiles pass through the same
 * setters, so loaded values meet the same rules. The profile count must be known before the
 * settings are read.
 */
#include "settings/output_panel.h"

#include "settings/phone_reach.h"
#include "settings/sound_choice.h"
#include "engine/plan/output_codecs.h"
#include "settings/language_name.h"

#include "base/debug_log.h"
#include "engine/plan/frame_size_rules.h"
#include "settings/unreadable_file.h"
#include "widgets/image_button.h"
#include "widgets/num_edit.h"
#include "widgets/num_spin_ctrl.h"
#include "widgets/up_down_ctrl.h"
#include "platform/prompts.h"
#include "settings/output_tables.h"
#include "settings/profiles_file.h"
#include "settings/settings_file.h"
#include "settings/shipped_profiles.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace velmora {

namespace {

// The limits below bound the spin controls; the video pair also clamps bit rates that come from a
// profile or the settings file.
constexpr int kVideoBitrateMin = 32;
constexpr int kVideoBitrateMax = 1500;
constexpr int kAudioNumberMin = 12;
constexpr int kAudioNumberMax = 448;
constexpr int kWidthMin = kMinFrameWidth;
constexpr int kWidthMax = kMaxFrameWidth;
constexpr int kHeightMin = kMinFrameHeight;
constexpr int kHeightMax = kMaxFrameHeight;
// In percent, so the slider reaches twice the normal volume.
constexpr int kVolumeMax = 200;
constexpr int kProfileDropDownWidth = 380;
// Longest start path, in characters, handed to the folder browser.
constexpr int kFolderTextChars = 256;

// Shows index in the box; an index without an item shows no selection.
void select(QComboBox* box, int index)
{
    // Controls are optional, so callers may pass a null box without testing it first.
    if (!box)
        return;
    // An index of -1 clears the selection, so a row number that does not fit this box shows as
    // blank instead of as some other row. No activated signal follows, so the panel's choice
    // handlers do not run.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

QString volumeText(int percent) { return QStringLiteral("%1%").arg(percent); }

// The "Subtitles" box: its fixed rows carry their choice, the language rows their code.
constexpr int kChoiceRole = Qt::UserRole;
// addItem() files its user data under Qt::UserRole, which is the choice role; the language code
// needs a role of its own and is set separately.
constexpr int kLanguageRole = Qt::UserRole + 1;

// "Spanish (spa)": the name, and the code the files carry.
QString languageText(const QString& code)
{
    // languageName() hands back the code itself when it has no name for it. Comparing the two
    // avoids a doubled text: "spa" gives "Spanish (spa)", while an unknown "zz9" stays "zz9".
    const QString name = languageName(code);
    return name == code ? code : QStringLiteral("%1 (%2)").arg(name, code);
}

}  // namespace

// Keeps a reference to the record and a copy of the widget pointers, so the record and the widgets
// must outlive the panel's use of them. No value is read from or shown in the widgets yet; that
// waits for initControls().
OutputPanel::OutputPanel(OutputSettings& settings, const OutputPanelWidgets& widgets, QWidget* dialog, QObject* parent)
    : QObject(parent), settings_(settings), w_(widgets), dialog_(dialog)
{
    menu_ = new QMenu(QStringLiteral("Profile Menu"), dialog_);
    // QT_TR_NOOP only marks the texts for translation; tr() looks them up when the actions are
    // made.
    const struct {
        int command;
        const char* text;
    } items[] = {
        {kCmdSaveProfile, QT_TR_NOOP("Save to the current profiles")},
        {kCmdAddProfile, QT_TR_NOOP("Add as a new profiles")},
        {kCmdDeleteProfile, QT_TR_NOOP("Delete the current profiles")},
        {kCmdReloadProfiles, QT_TR_NOOP("Reload profiles")},
    };
    for (const auto& item : items) {
        QAction* action = menu_->addAction(tr(item.text));
        // The command number travels with the action, so the dispatcher does not depend on the
        // menu's order or its translated texts.
        action->setData(item.command);
    }
    // With a button, commands arrive through its menuCommand signal; without one, straight from
    // the menu. Both routes end in runProfileCommand().
    if (w_.profileMenu) {
        w_.profileMenu->AttachMenu(menu_);
        connect(w_.profileMenu, &CImageButton::menuCommand, this, &OutputPanel::runProfileCommand);
    } else {
        connect(menu_, &QMenu::triggered, this, [this](QAction* action) { runProfileCommand(action->data().toInt()); });
    }
    connectHandlers();
}

OutputPanel::~OutputPanel()
{
    // A dialog, as the menu's parent, deletes it; without a parent the menu has no other owner.
    if (!dialog_)
        delete menu_;
}

QString OutputPanel::profilesPath() const { return profilesFilePath(); }

QString OutputPanel::settingsPath() const { return settingsFilePath(); }

// Connects only the controls that exist. Handlers may therefore use their own control without a
// null test, but must test any other control they touch.
void OutputPanel::connectHandlers()
{
    // Selection handlers run on the user's choice only (activated), not when the program
    // selects an item: the settings and profiles select items without re-running the rules.
    if (w_.profiles)
        connect(w_.profiles, &QComboBox::activated, this, [this] { applyProfile(); });
    if (w_.description)
        connect(w_.description, &QLineEdit::textChanged, this, &OutputPanel::onDescriptionEdited);
    if (w_.resolution)
        connect(w_.resolution, &QComboBox::activated, this, &OutputPanel::onResolutionChanged);
    if (w_.frameRate)
        connect(w_.frameRate, &QComboBox::activated, this, &OutputPanel::onFrameRateChanged);
    // clicked, unlike toggled, is not sent by setChecked(), so showing the record does not write
    // it back.
    if (w_.letterbox)
        connect(w_.letterbox, &QCheckBox::clicked, this, &OutputPanel::onLetterboxClicked);
    if (w_.channels)
        connect(w_.channels, &QComboBox::activated, this, &OutputPanel::onChannelsChanged);
    if (w_.videoQuality) {
        connect(w_.videoQuality, &QLineEdit::textChanged, this, &OutputPanel::onVideoQualityTextChanged);
        // QLineEdit has no signal for losing focus alone, so the event filter watches for it.
        w_.videoQuality->installEventFilter(this);
    }
    if (w_.audioNumber)
        connect(w_.audioNumber, &QLineEdit::textChanged, this, &OutputPanel::onAudioNumberTextChanged);
    // The size edits follow their up-downs: setting a position rewrites the edit's text, and
    // the text change applies the codec rule.
    const auto digitsOnly = [this](QLineEdit* edit) {
        // A validator the edit already has is kept. The pattern also accepts empty text, so the
        // user can clear the number before typing a new one. The edit owns the new validator.
        if (edit && !edit->validator())
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    };
    digitsOnly(w_.widthEdit);
    digitsOnly(w_.heightEdit);
    if (w_.widthEdit) {
        connect(w_.widthEdit, &QLineEdit::textChanged, this, &OutputPanel::onWidthTextChanged);
        // A typed size becomes one the codec can encode once the user leaves the edit.
        connect(w_.widthEdit, &QLineEdit::editingFinished, this, [this] { finishSizeEdit(); });
    }
    if (w_.heightEdit) {
        connect(w_.heightEdit, &QLineEdit::textChanged, this, &OutputPanel::onHeightTextChanged);
        connect(w_.heightEdit, &QLineEdit::editingFinished, this, [this] { finishSizeEdit(); });
    }
    // An arrow step moves to the next size the codec can encode in the step's direction.
    if (w_.widthSpin)
        connect(
            w_.widthSpin, &CUpDownCtrl::positionChanged, this, [this](int position) { onSizeStepped(position, true); });
    if (w_.heightSpin)
        connect(w_.heightSpin, &CUpDownCtrl::positionChanged, this,
            [this](int position) { onSizeStepped(position, false); });
    if (w_.videoCodec)
        connect(w_.videoCodec, &QComboBox::activated, this, &OutputPanel::onCodecChanged);
    if (w_.audioQuality)
        connect(w_.audioQuality, &QComboBox::activated, this, &OutputPanel::onAudioQualityChanged);
    if (w_.soundCodec)
        connect(w_.soundCodec, &QComboBox::activated, this, &OutputPanel::onSoundCodecChanged);
    if (w_.sampleRate)
        connect(w_.sampleRate, &QComboBox::activated, this, [this](int row) {
            if (chooseSoundRate(settings_, row))
                emit listTextNeedsRefresh();
        });
    if (w_.outputType)
        connect(w_.outputType, &QComboBox::activated, this, &OutputPanel::onOutputTypeChanged);
    if (w_.aspectRatio)
        connect(w_.aspectRatio, &QComboBox::activated, this, &OutputPanel::onAspectChanged);
    // valueChanged also fires when the program moves the slider, so code that sets it must block
    // signals if the handler should not run.
    if (w_.volume)
        connect(w_.volume, &QSlider::valueChanged, this, &OutputPanel::onVolumeMoved);
    if (w_.subtitles)
        connect(w_.subtitles, &QComboBox::activated, this, &OutputPanel::onSubtitlesChosen);
    if (w_.phoneLoudness)
        connect(
            w_.phoneLoudness, &QCheckBox::clicked, this, [this](bool checked) { settings_.phoneLoudness = checked; });
    if (w_.browseFolder)
        connect(w_.browseFolder, &QAbstractButton::clicked, this, &OutputPanel::browseOutputFolder);
    // Connected after the handlers above, so that it reads the settings they have just written.
    for (QComboBox* box : {w_.resolution, w_.frameRate, w_.videoCodec, w_.soundCodec})
        if (box)
            connect(box, &QComboBox::activated, this, [this] { showPhoneReach(); });
    // The cast gives the list a single element type, since CNumEdit is a class derived from
    // QLineEdit.
    for (QLineEdit* edit : {w_.widthEdit, w_.heightEdit, static_cast<QLineEdit*>(w_.videoQuality)})
        if (edit)
            connect(edit, &QLineEdit::textChanged, this, [this] { showPhoneReach(); });
    // Sound and bit-rate changes reach the tooltip through this signal, so their handlers need not
    // call showPhoneReach() themselves.
    connect(this, &OutputPanel::listTextNeedsRefresh, this, [this] { showPhoneReach(); });
}

void OutputPanel::showPhoneReach()
{
    // The text is worked out from the record, not from the controls, so a handler has to store its
    // value before this runs.
    const QString reach = phoneReachText(settings_);
    for (QWidget* control : std::initializer_list<QWidget*>{w_.resolution, w_.widthEdit, w_.heightEdit, w_.videoCodec,
             w_.frameRate, w_.videoQuality, w_.soundCodec, w_.audioQuality})
        if (control)
            control->setToolTip(reach);
}

// ---------------------------------------------------------------------------------------------
// Start-up and shut-down

void OutputPanel::loadProfiles()
{
    // Must come before the list is loaded, so that an unreadable file is already out of the way
    // when loadProfileList() looks for it.
    const QString unreadable = SetAsideIfUnreadable(profilesPath());
    if (!unreadable.isEmpty()) {
        prompts().message(dialog_,
            SetAsideMessage(profilesPath(), unreadable, tr("the profiles that come with the program are used")),
            QMessageBox::Warning);
    }
    // A file set aside is replaced by the shipped profiles here.
    QStringList descriptions = loadProfileList(profilesPath());
    for (QString& description : descriptions)
        description = shownProfileDescription(description);
    if (w_.profiles) {
        // Refilling drops the former selection. The caller has to select the current profile
        // afterwards, as initControls() and reloadProfiles() do.
        w_.profiles->clear();
        w_.profiles->addItems(descriptions);
    }
    // Set even without a profile box, because the settings reader and the index checks rely on it.
    profileCount_ = static_cast<int>(descriptions.size());
}

void OutputPanel::readSettings()
{
    const QString unreadable = SetAsideIfUnreadable(settingsPath());
    if (!unreadable.isEmpty()) {
        prompts().message(dialog_, SetAsideMessage(settingsPath(), unreadable, tr("the default settings are used")),
            QMessageBox::Warning);
    }
    // Assigns through the reference, so the window's own record is replaced as a whole. The
    // profile count goes along, which is why loadProfiles() has to run first.
    settings_ = readSettingsFile(settingsPath(), profileCount_);
}

void OutputPanel::showLegalSize()
{
    // A false result means the size was already one the codec can encode, and the edits are left
    // alone.
    if (!legalizeFrameSize(settings_, "Output panel"))
        return;
    // The pair is copied first because each position set runs a handler that writes the record
    // again.
    const int width = settings_.frameWidth;
    const int height = settings_.frameHeight;
    setWidthPosition(width);
    setHeightPosition(height);
}

void OutputPanel::finishSizeEdit()
{
    // Runs when editing ends and not on each keystroke, since half-typed numbers would otherwise
    // be corrected under the user's hands.
    showLegalSize();
    // A number the up-downs refused leaves the size in force: the edits show it again.
    if (w_.widthEdit && w_.widthEdit->text() != QString::number(settings_.frameWidth))
        setWidthPosition(settings_.frameWidth);
    if (w_.heightEdit && w_.heightEdit->text() != QString::number(settings_.frameHeight))
        setHeightPosition(settings_.frameHeight);
}

// Called after an arrow has moved the up-down by its own amount. The start values were saved by
// the text handlers just before they stored the new size, so comparing against them tells whether
// the user went up or down.
void OutputPanel::onSizeStepped(int position, bool width)
{
    const int before = width ? stepStartWidth_ : stepStartHeight_;
    // H.263 has its own step; the other codecs share one.
    const int step = FrameSizeStep(settings_.videoCodecIndex != kCodecH263);
    int value = position;
    // Rounds in the direction of travel; rounding to the nearest multiple could return to the old
    // size and leave the arrow stuck. With a step of 4 and 176 before, position 177 becomes 180
    // and position 175 becomes 172. A position already on a multiple is kept.
    if (value % step != 0)
        value = value > before ? (value / step + 1) * step : value / step * step;
    if (width)
        setWidthPosition(value);
    else
        setHeightPosition(value);
    // The rounding looked at one dimension only; this checks the width and height together.
    showLegalSize();
}

void OutputPanel::initControls()
{
    if (w_.profiles) {
        // Selecting the row does not apply the profile: the values from the settings file stay in
        // force, even where they differ from the profile of that name.
        select(w_.profiles, settings_.profileIndex);
        w_.profiles->view()->setMinimumWidth(kProfileDropDownWidth);
        description_ = w_.profiles->currentText();
    }
    if (w_.description)
        w_.description->setText(description_);

    select(w_.resolution, settings_.resolutionIndex);
    select(w_.videoCodec, settings_.videoCodecIndex);
    select(w_.frameRate, settings_.frameRateIndex);

    if (w_.videoQualitySpin && w_.videoQuality) {
        w_.videoQualitySpin->SetBuddyEdit(w_.videoQuality);
        // Limits are set before the number is shown, so that the spin works with the panel's range
        // from its first value on. The same order is used for the other spins below.
        w_.videoQualitySpin->SetLimits(kVideoBitrateMin, kVideoBitrateMax);
    }
    showVideoBitrate(settings_.videoBitrate);

    if (w_.audioNumberSpin && w_.audioNumber) {
        w_.audioNumberSpin->SetBuddyEdit(w_.audioNumber);
        w_.audioNumberSpin->SetLimits(kAudioNumberMin, kAudioNumberMax);
    }
    showAudioNumber();

    if (w_.widthSpin && w_.widthEdit) {
        w_.widthSpin->SetBuddy(w_.widthEdit);
        w_.widthSpin->SetRange(kWidthMin, kWidthMax);
    }
    // The width handler that this runs tests the new width with the height already in the record,
    // so the record must be filled before this point.
    setWidthPosition(settings_.frameWidth);
    if (w_.heightSpin && w_.heightEdit) {
        w_.heightSpin->SetBuddy(w_.heightEdit);
        w_.heightSpin->SetRange(kHeightMin, kHeightMax);
    }
    setHeightPosition(settings_.frameHeight);

    if (w_.soundCodec) {
        // Rows are added in the order of SoundCodecs(), because the row number is used as the
        // codec index.
        const QSignalBlocker quiet(w_.soundCodec);
        w_.soundCodec->clear();
        for (const SoundCodecRow& row : SoundCodecs())
            w_.soundCodec->addItem(QString::fromLatin1(row.panelText));
    }
    showSoundChoice();
    if (w_.letterbox)
        w_.letterbox->setChecked(settings_.keepAspect);
    select(w_.outputType, settings_.outputTypeIndex);

    if (w_.volume) {
        // Without the blocker, setRange() could move the slider and onVolumeMoved() would
        // overwrite the stored volume before setValue() reads it. The label is therefore filled by
        // hand below.
        const QSignalBlocker quiet(w_.volume);
        w_.volume->setRange(0, kVolumeMax);
        w_.volume->setTickInterval(10);
        w_.volume->setPageStep(10);
        w_.volume->setValue(settings_.volume);
    }
    if (w_.volumeText)
        w_.volumeText->setText(volumeText(settings_.volume));

    select(w_.aspectRatio, settings_.aspectRatio);
    // No sources are known yet, so the box gets its fixed rows and, if there is one, the saved
    // language.
    setSubtitleLanguages({});
    if (w_.phoneLoudness)
        w_.phoneLoudness->setChecked(settings_.phoneLoudness);
    if (w_.outputFolder)
        w_.outputFolder->setText(settings_.outputFolder);
    // The height handler's size rule may have chosen H.263 for a size only MPEG-4 steps reach.
    showLegalSize();
    // Comes last so that the tooltip describes the size and codec as finally corrected.
    showPhoneReach();
}

bool OutputPanel::writeSettings()
{
    if (w_.videoQuality)
        settings_.videoBitrate = static_cast<int>(w_.videoQuality->GetNumber());
    return writeSettingsFile(settingsPath(), settings_);
}

// ---------------------------------------------------------------------------------------------
// Panel handlers

void OutputPanel::showCodec() { select(w_.videoCodec, settings_.videoCodecIndex); }

// Stores the clamped rate before touching a control, so the record is right even without an edit:
// 2000 becomes 1500 and 0 becomes 32. The resulting text change then stores the shown number and
// asks for a list refresh.
void OutputPanel::showVideoBitrate(int kbps)
{
    // The spin's range limits what a profile or the settings file can bring in.
    settings_.videoBitrate = std::clamp(kbps, kVideoBitrateMin, kVideoBitrateMax);
    if (w_.videoQualitySpin && w_.videoQuality)
        w_.videoQualitySpin->SetNumber(static_cast<float>(settings_.videoBitrate));
    else if (w_.videoQuality)
        w_.videoQuality->SetNumber(static_cast<float>(settings_.videoBitrate));
}

void OutputPanel::showAudioNumber()
{
    // The record's rate is passed on unclamped here; the spin has its own limits.
    const float kbps = static_cast<float>(settings_.audioBitrate);
    if (w_.audioNumberSpin && w_.audioNumber)
        w_.audioNumberSpin->SetNumber(kbps);
    else if (w_.audioNumber)
        w_.audioNumber->SetNumber(kbps);
}

// Setting a position rewrites the edit, whose text change runs the size handler. When the text
// stays the same the edit reports no change, so the handler runs here: the codec rule applies
// on every size that is set.
void OutputPanel::setWidthPosition(int value)
{
    // Without the pair of controls no text change can happen, so the value goes straight into the
    // record and the codec rule is not run.
    if (!w_.widthSpin || !w_.widthEdit) {
        settings_.frameWidth = value;
        return;
    }
    // The old text is kept to tell whether SetPos() changed it. Setting 176 over "176" sends no
    // textChanged, and the handler is then called directly; if the text differs, the signal has
    // already run it.
    const QString before = w_.widthEdit->text();
    w_.widthSpin->SetPos(value);
    if (w_.widthEdit->text() == before)
        onWidthTextChanged();
}

void OutputPanel::setHeightPosition(int value)
{
    if (!w_.heightSpin || !w_.heightEdit) {
        settings_.frameHeight = value;
        return;
    }
    // Same scheme as for the width, but the handler behind it picks the codec for the whole size,
    // so callers that set both dimensions set the height last.
    const QString before = w_.heightEdit->text();
    w_.heightSpin->SetPos(value);
    if (w_.heightEdit->text() == before)
        onHeightTextChanged();
}

void OutputPanel::onResolutionChanged(int index)
{
    // Rejects -1, which a box without a selection reports, before it is used as an array index.
    if (!inTable(kFrameSizes, index))
        return;
    settings_.resolutionIndex = index;
    // Both dimensions are stored before either position is set. Otherwise the width handler would
    // test the new width against the old height and could switch the codec for a size nobody
    // chose.
    settings_.frameWidth = kFrameSizes[index].width;
    settings_.frameHeight = kFrameSizes[index].height;
    settings_.videoCodecIndex = codecForSize(settings_.videoCodecIndex, settings_.frameWidth, settings_.frameHeight);
    showCodec();
    setWidthPosition(settings_.frameWidth);
    setHeightPosition(settings_.frameHeight);
}

void OutputPanel::onFrameRateChanged(int index)
{
    if (!inTable(kFrameRates, index))
        return;
    settings_.frameRateIndex = index;
    settings_.frameRate = kFrameRates[index];
}

void OutputPanel::onLetterboxClicked(bool checked) { settings_.keepAspect = checked; }

void OutputPanel::onChannelsChanged(int index)
{
    // The list is refreshed only when the chooser reports true.
    if (chooseSoundChannels(settings_, index))
        emit listTextNeedsRefresh();
}

void OutputPanel::onVideoQualityTextChanged()
{
    // While the user types, an empty or unfinished text leaves the bit rate alone.
    const int value = static_cast<int>(w_.videoQuality->GetNumber());
    if (value != 0) {
        settings_.videoBitrate = value;
        emit listTextNeedsRefresh();
    }
}

void OutputPanel::onVideoQualityFocusLost()
{
    settings_.videoBitrate = static_cast<int>(w_.videoQuality->GetNumber());
    emit listTextNeedsRefresh();
}

void OutputPanel::onAudioNumberTextChanged()
{
    const int value = static_cast<int>(w_.audioNumber->GetNumber());
    // Zero is treated as no number, so clearing the edit keeps the last audio bit rate.
    if (value != 0) {
        settings_.audioBitrate = value;
        emit listTextNeedsRefresh();
    }
}

void OutputPanel::onWidthTextChanged()
{
    // Must be saved before the next line overwrites it: onSizeStepped() needs the old width to
    // know the arrow's direction.
    stepStartWidth_ = settings_.frameWidth;
    settings_.frameWidth = w_.widthSpin ? w_.widthSpin->GetPos() : settings_.frameWidth;
    // Only ever moves from H.263 to MPEG-4; MPEG-4 and H.264 stay as chosen. Going back to H.263
    // is left to the height handler.
    if (needsMpeg4(settings_.frameWidth, settings_.frameHeight) && settings_.videoCodecIndex == kCodecH263)
        settings_.videoCodecIndex = kCodecMpeg4;
    showCodec();
}

void OutputPanel::onHeightTextChanged()
{
    stepStartHeight_ = settings_.frameHeight;
    settings_.frameHeight = w_.heightSpin ? w_.heightSpin->GetPos() : settings_.frameHeight;
    // Unlike the width handler, this lets codecForSize() decide afresh from the complete size, so
    // it can also change the codec in the other direction.
    settings_.videoCodecIndex = codecForSize(settings_.videoCodecIndex, settings_.frameWidth, settings_.frameHeight);
    showCodec();
}

void OutputPanel::onCodecChanged(int index)
{
    if (!inTable(kVideoCodecNames, index))
        return;
    settings_.videoCodecIndex = index;
    // H.263 cannot be kept for a size that needs MPEG-4. The user's choice is replaced and the box
    // is set again, because it already shows the H.263 row.
    if (index == kCodecH263 && needsMpeg4(settings_.frameWidth, settings_.frameHeight)) {
        settings_.videoCodecIndex = kCodecMpeg4;
        showCodec();
    }
    // H.263 takes coarser steps than MPEG-4.
    showLegalSize();
}

void OutputPanel::onAudioQualityChanged(int index) { chooseSoundQuality(settings_, index); }

void OutputPanel::onSoundCodecChanged(int index)
{
    // The codec is chosen first, since the rows offered for quality, channels and sample rate are
    // built from the record and depend on it.
    chooseSoundCodec(settings_, index);
    showSoundChoice();
    emit listTextNeedsRefresh();
}

void OutputPanel::showSoundChoice()
{
    // The codec box has a fixed list and needs only its row; the other three may need new rows as
    // well.
    select(w_.soundCodec, settings_.soundCodecIndex);
    const auto refill = [](QComboBox* box, const QStringList& texts, int row) {
        if (!box)
            return;
        // Clearing and refilling change the current index, which should not reach listeners as a
        // change.
        const QSignalBlocker quiet(box);
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        // An unchanged list is left in place, so the box is not rebuilt each time a profile or
        // codec is shown.
        if (shown != texts) {
            box->clear();
            box->addItems(texts);
        }
        // Selected after the refill, because clear() drops the selection.
        select(box, row);
    };
    refill(w_.audioQuality, soundQualityTexts(settings_), settings_.audioQualityIndex);
    refill(w_.channels, soundChannelTexts(settings_), settings_.channelIndex);
    refill(w_.sampleRate, soundRateTexts(settings_), settings_.sampleRateIndex);
}

void OutputPanel::onOutputTypeChanged(int index)
{
    if (inTable(kOutputExtensions, index))
        settings_.outputTypeIndex = index;
}

void OutputPanel::onAspectChanged(int index)
{
    // The ratio is stored as the row number, and only these two rows have a meaning in the record.
    if (index == 0 || index == 1)
        settings_.aspectRatio = index;
}

void OutputPanel::onVolumeMoved(int position)
{
    settings_.volume = position;
    if (w_.volumeText)
        w_.volumeText->setText(volumeText(position));
}

void OutputPanel::setSubtitleLanguages(const QStringList& codes)
{
    // showSubtitleChoice() uses the box without a test and relies on this check.
    if (!w_.subtitles)
        return;
    // Merges the streams' codes with the saved one. For "spa", "", "eng", "spa" and a saved "fre",
    // the rows become eng, fre, spa. Empty codes, from streams that name no language, are dropped
    // since they would make blank rows.
    QStringList languages = codes;
    if (!settings_.subtitleLanguage.isEmpty())
        languages << settings_.subtitleLanguage;
    languages.removeAll(QString());
    languages.sort();
    languages.removeDuplicates();

    const QSignalBlocker quiet(w_.subtitles);
    w_.subtitles->clear();
    const struct {
        int choice;
        const char* text;
    } fixedRows[] = {
        {kSubtitlesOff, QT_TR_NOOP("Off")},
        {kFirstSubtitleStream, QT_TR_NOOP("First subtitle stream")},
        {kSubtitleFileBeside, QT_TR_NOOP("File beside the video")},
    };
    for (const auto& row : fixedRows)
        w_.subtitles->addItem(tr(row.text), row.choice);
    for (const QString& code : languages) {
        // The choice is stored as a plain int, because it is read back with toInt().
        w_.subtitles->addItem(languageText(code), static_cast<int>(kSubtitleLanguage));
        // addItem() appends, so the last row is the one just added.
        w_.subtitles->setItemData(w_.subtitles->count() - 1, code, kLanguageRole);
    }
    showSubtitleChoice();
}

void OutputPanel::showSubtitleChoice()
{
    for (int i = 0; i < w_.subtitles->count(); ++i) {
        // All language rows share one choice value, so that value alone cannot pick the row; the
        // code must match too. With eng and spa offered, a saved "spa" passes the three fixed rows
        // and eng, and selects row 4.
        const bool language = w_.subtitles->itemData(i, kChoiceRole).toInt() == kSubtitleLanguage;
        if (w_.subtitles->itemData(i, kChoiceRole).toInt() == settings_.subtitleChoice &&
            (!language || w_.subtitles->itemData(i, kLanguageRole).toString() == settings_.subtitleLanguage)) {
            w_.subtitles->setCurrentIndex(i);
            return;
        }
    }
    // Nothing matched: the box shows "Off", but the record keeps its choice.
    w_.subtitles->setCurrentIndex(0);
}

void OutputPanel::onSubtitlesChosen(int index)
{
    if (index < 0 || index >= w_.subtitles->count())
        return;
    settings_.subtitleChoice = w_.subtitles->itemData(index, kChoiceRole).toInt();
    // Other rows leave the stored code alone, so after choosing "Off" the earlier language is
    // still offered the next time the box is filled.
    if (settings_.subtitleChoice == kSubtitleLanguage)
        settings_.subtitleLanguage = w_.subtitles->itemData(index, kLanguageRole).toString();
    emit listTextNeedsRefresh();
}

void OutputPanel::onDescriptionEdited(const QString& text) { description_ = text; }

bool OutputPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == w_.videoQuality && event->type() == QEvent::FocusOut)
        onVideoQualityFocusLost();
    // The event is only observed; passing it on lets the edit do its own focus handling.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Output folder

void OutputPanel::browseOutputFolder()
{
    // The shown text is preferred as the starting point; the record serves when there is no edit.
    QString start = w_.outputFolder ? w_.outputFolder->text() : settings_.outputFolder;
    start.truncate(kFolderTextChars);
    QString folder = prompts().browseFolder(dialog_, tr("Select output folder"), start);
    if (folder.isEmpty())
        return;  // cancelled: nothing changes
    folder = QDir::toNativeSeparators(folder);
    // The stored folder ends with one separator, so a file name can be appended directly. On
    // Windows "D:/Videos" becomes "D:\Videos\", while the root "D:\" already has its separator and
    // stays as it is.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    settings_.outputFolder = folder;
    if (w_.outputFolder)
        w_.outputFolder->setText(folder);
}

// ---------------------------------------------------------------------------------------------
// Profiles

void OutputPanel::runProfileCommand(int command)
{
    // Unknown numbers are ignored, including the 0 that toInt() gives for an action without data.
    switch (command) {
    case kCmdSaveProfile: saveToCurrentProfile(); break;
    case kCmdAddProfile: addNewProfile(); break;
    case kCmdDeleteProfile: deleteCurrentProfile(); break;
    case kCmdReloadProfiles: reloadProfiles(); break;
    default: break;
    }
}

// Collects the record in the form a profile stores. It reads no control, so whatever the user
// changed must already have been stored by a handler.
ProfileValues OutputPanel::panelValues() const
{
    ProfileValues v;
    v.frameWidth = settings_.frameWidth;
    v.frameHeight = settings_.frameHeight;
    v.videoBitrate = settings_.videoBitrate;
    v.audioQualityIndex = settings_.audioQualityIndex;
    v.channelIndex = settings_.channelIndex;
    v.sampleRateIndex = settings_.sampleRateIndex;
    v.frameRateIndex = settings_.frameRateIndex;
    v.sizeLimitKb = settings_.sizeLimitKb;
    // Only H.264 is stored by name. H.263 and MPEG-4 both become 0, because applyProfile() finds
    // them again from the frame size.
    v.videoCodec = settings_.videoCodecIndex == kCodecH264 ? kCodecH264 : 0;
    v.soundCodec = settings_.soundCodecIndex;
    // Sound codec 0 is described by row numbers in the three tables; any other codec by its actual
    // bit rate, channel count and sample rate.
    if (v.soundCodec != 0) {
        // The program's own sound rows stay at their first for versions that know only them.
        v.audioQualityIndex = v.channelIndex = v.sampleRateIndex = 0;
        v.soundKbps = settings_.audioBitrate;
        v.soundChannels = settings_.channels;
        v.soundRate = settings_.sampleRate;
    }
    return v;
}

bool OutputPanel::hasCurrentProfile() const
{
    // False for -1, no selection, and for an index left over from a longer list.
    return settings_.profileIndex >= 0 && settings_.profileIndex < profileCount_;
}

void OutputPanel::reportWriteFailure()
{
    DebugLog(kLogWarn, "Could not write the profiles to %s", qPrintable(profilesPath()));
    prompts().message(dialog_,
        tr("Could not write the profiles file %1!").arg(QDir::toNativeSeparators(profilesPath())),
        QMessageBox::Warning);
}

// Loads the selected profile into the record and the controls. The order matters: the video codec
// comes before the size, whose handlers may raise it, and the sound codec before its rows. Without
// a valid selection the panel's values stay as they are.
void OutputPanel::applyProfile()
{
    if (w_.profiles)
        settings_.profileIndex = w_.profiles->currentIndex();
    if (!hasCurrentProfile())
        return;
    if (w_.profiles)
        description_ = w_.profiles->currentText();
    if (w_.description)
        w_.description->setText(description_);

    const ProfileValues v = readProfile(profilesPath(), settings_.profileIndex, panelValues());
    // A profile names H.264 and its sound codec; without them, the size's codec and AMR-NB.
    settings_.videoCodecIndex = v.videoCodec == kCodecH264 ? kCodecH264 : kCodecH263;
    // A codec number outside the table falls back to 0 instead of indexing past its end.
    const int soundCodec = v.soundCodec > 0 && v.soundCodec < static_cast<int>(SoundCodecs().size()) ? v.soundCodec : 0;
    if (soundCodec != settings_.soundCodecIndex)
        chooseSoundCodec(settings_, soundCodec);
    if (soundCodec != 0) {
        // Each number must be positive to be taken; otherwise the record's present value stays.
        // fitSoundChoice() then runs on the complete set.
        settings_.audioBitrate = v.soundKbps > 0 ? v.soundKbps : settings_.audioBitrate;
        settings_.channels = v.soundChannels > 0 ? v.soundChannels : settings_.channels;
        settings_.sampleRate = v.soundRate > 0 ? v.soundRate : settings_.sampleRate;
        fitSoundChoice(settings_);
    }
    // Fills the boxes with the codec's own rows, so that the row numbers selected below refer to
    // the right lists.
    showSoundChoice();
    // A row number the tables do not have keeps the panel's present choice.
    if (soundCodec == 0 && inTable(kAudioBitrates, v.audioQualityIndex)) {
        settings_.audioQualityIndex = v.audioQualityIndex;
        settings_.audioBitrate = kAudioBitrates[v.audioQualityIndex];
        select(w_.audioQuality, settings_.audioQualityIndex);
    }
    showVideoBitrate(v.videoBitrate);
    showAudioNumber();
    if (soundCodec == 0 && inTable(kChannelCounts, v.channelIndex)) {
        settings_.channelIndex = v.channelIndex;
        settings_.channels = kChannelCounts[v.channelIndex];
        select(w_.channels, settings_.channelIndex);
    }
    if (soundCodec == 0 && inTable(kSampleRates, v.sampleRateIndex)) {
        settings_.sampleRateIndex = v.sampleRateIndex;
        settings_.sampleRate = kSampleRates[v.sampleRateIndex];
        select(w_.sampleRate, settings_.sampleRateIndex);
    }
    if (inTable(kFrameRates, v.frameRateIndex)) {
        settings_.frameRateIndex = v.frameRateIndex;
        settings_.frameRate = kFrameRates[v.frameRateIndex];
        select(w_.frameRate, settings_.frameRateIndex);
    }
    // The up-downs take 16-bit positions within their ranges.
    setWidthPosition(static_cast<quint16>(v.frameWidth));
    setHeightPosition(static_cast<quint16>(v.frameHeight));
    // The codec is settled only after both positions were set, so the legal size is worked out
    // here and not earlier.
    const FrameSize legal =
        LegalFrameSize(settings_.frameWidth, settings_.frameHeight, settings_.videoCodecIndex != kCodecH263);
    // Compared with the numbers as read from the profile, so a size cut by the up-downs' ranges is
    // logged as well as one moved to a codec step.
    if (legal.width != v.frameWidth || legal.height != v.frameHeight)
        DebugLog(kLogWarn, "Profile %d: frame size %d x %d cannot be encoded as %s, using %d x %d",
            settings_.profileIndex, v.frameWidth, v.frameHeight, videoCodecName(settings_), legal.width, legal.height);
    // Both legal values go into the record before the positions are set, so each handler tests the
    // final pair and not one new and one old dimension.
    settings_.frameWidth = legal.width;
    settings_.frameHeight = legal.height;
    setWidthPosition(legal.width);
    setHeightPosition(legal.height);
    // A negative limit becomes 0.
    settings_.sizeLimitKb = std::max(v.sizeLimitKb, 0);
    emit listTextNeedsRefresh();
}

void OutputPanel::saveToCurrentProfile()
{
    if (!hasCurrentProfile()) {
        DebugLog(kLogWarn, "No current profile to save to");
        return;
    }
    // The file is written first; if that fails, the box keeps the old name and still agrees with
    // the file.
    if (!writeProfile(profilesPath(), settings_.profileIndex, description_, panelValues())) {
        reportWriteFailure();
        return;
    }
    if (w_.profiles) {
        w_.profiles->setItemText(settings_.profileIndex, description_);
        w_.profiles->setCurrentIndex(settings_.profileIndex);
    }
}

void OutputPanel::addNewProfile()
{
    // The count before the addition is the new profile's index: with profiles 0 to 2 the new one
    // is 3. The count is therefore raised only at the end, after the box and the record have used
    // it.
    if (!addProfile(profilesPath(), profileCount_, description_, panelValues())) {
        reportWriteFailure();
        return;
    }
    if (w_.profiles) {
        w_.profiles->addItem(description_);
        w_.profiles->setCurrentIndex(profileCount_);
    }
    settings_.profileIndex = profileCount_;
    ++profileCount_;
}

void OutputPanel::deleteCurrentProfile()
{
    if (!hasCurrentProfile()) {
        DebugLog(kLogWarn, "No current profile to delete");
        return;
    }
    if (!deleteProfile(profilesPath(), profileCount_, settings_.profileIndex)) {
        reportWriteFailure();
        return;
    }
    // Deleting the last row moves the selection up, so with four profiles index 3 becomes 2. For
    // an earlier row the index stays. Deleting the only profile gives -1, which reloadProfiles()
    // handles.
    if (settings_.profileIndex == profileCount_ - 1)
        --settings_.profileIndex;
    --profileCount_;
    reloadProfiles();
}

void OutputPanel::reloadProfiles()
{
    loadProfiles();
    // The file may now hold fewer profiles than before, so the index is brought back into the
    // list; an empty list gives -1.
    if (settings_.profileIndex >= profileCount_)
        settings_.profileIndex = profileCount_ - 1;
    // A list that has profiles again gets its first one selected.
    if (settings_.profileIndex < 0 && profileCount_ > 0)
        settings_.profileIndex = 0;
    // Must precede applyProfile(), which takes the index back from the box and would otherwise use
    // whatever row the refill left selected.
    select(w_.profiles, settings_.profileIndex);
    applyProfile();
}

}  // namespace velmora
