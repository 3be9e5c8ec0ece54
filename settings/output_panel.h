#pragma once
// The "Output Settings" group of the main window: the profile box and its menu, the frame size,
// codec, frame rate, bit rates, audio choices, letterbox, output type and the output folder.
// The main window owns the widgets (its .ui places them) and the OutputSettings record; this
// controller fills the widgets, runs their handlers and keeps the record and the profiles file
// up to date.
//
// Start-up, in this order: construct (handlers connected), loadProfiles(), readSettings(),
// initControls(). Destruction: writeSettings() first.
#include "settings/output_settings.h"
#include "settings/profiles_file.h"

#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QWidget;

namespace velmora {

class CImageButton;  // widgets/image_button.h
class CUpDownCtrl;   // widgets/up_down_ctrl.h
class CNumEdit;      // widgets/num_edit.h
class CNumSpinCtrl;  // widgets/num_spin_ctrl.h

// The panel's controls, named by their role; the number is the control's controlId.
// Any pointer may be null (the controller then skips that control), so tests can hand over
// only what they drive; the main window hands over all of them.
struct OutputPanelWidgets {
    QLineEdit* outputFolder = nullptr;     // 1025, shows the folder only; typing is not read
    CImageButton* browseFolder = nullptr;  // 1026, "Select output folder"

    QComboBox* profiles = nullptr;        // 1029, profile descriptions
    CImageButton* profileMenu = nullptr;  // 1079, "...": the controller attaches its menu
    QLineEdit* description = nullptr;     // 1084, the current profile's name

    QComboBox* resolution = nullptr;    // 1002, kFrameSizes texts
    QLineEdit* widthEdit = nullptr;     // 1075, digits only
    CUpDownCtrl* widthSpin = nullptr;   // 1076, up-down of 1075
    QLineEdit* heightEdit = nullptr;    // 1074, digits only
    CUpDownCtrl* heightSpin = nullptr;  // 1077, up-down of 1074

    CNumEdit* videoQuality = nullptr;          // 1033, video bit rate, kbit/s
    CNumSpinCtrl* videoQualitySpin = nullptr;  // 1027
    QComboBox* audioQuality = nullptr;         // 1080, kAudioQualityTexts
    QComboBox* frameRate = nullptr;            // 1003, kFrameRateTexts
    QComboBox* channels = nullptr;             // 1006, kChannelTexts
    QCheckBox* letterbox = nullptr;            // 1000, "Add Letterbox to Keep Aspect"
    QComboBox* sampleRate = nullptr;           // 1081, kSampleRateTexts (no handler)
    QComboBox* videoCodec = nullptr;           // 1085, kVideoCodecTexts
    QComboBox* soundCodec = nullptr;           // 1092, the sound codecs' panel texts
    QComboBox* outputType = nullptr;           // 1078, kOutputTypeTexts
    QComboBox* subtitles = nullptr;            // 1090, "Off", the two ways, then the languages
    QCheckBox* phoneLoudness = nullptr;        // 1091, "Phone loudness"

    // Created hidden and never shown; kept because the settings file stores their values.
    QComboBox* aspectRatio = nullptr;         // 1024, kAspectRatioTexts
    CNumEdit* audioNumber = nullptr;          // 1034, audio bit rate, kbit/s
    CNumSpinCtrl* audioNumberSpin = nullptr;  // 1028
    QSlider* volume = nullptr;                // 1038, percent
    QLabel* volumeText = nullptr;             // 1039, "%d%%"
};

// Profile menu commands (menu 167, "Profile Menu").
enum ProfileMenuCommand {
    kCmdSaveProfile = 32772,     // "Save to the current profiles"
    kCmdAddProfile = 32773,      // "Add as a new profiles"
    kCmdDeleteProfile = 32774,   // "Delete the current profiles"
    kCmdReloadProfiles = 32775,  // "Reload profiles"
};

class OutputPanel : public QObject {
    Q_OBJECT
public:
    // dialog owns the folder browser. The widgets' lists must already hold their items (the .ui
    // creates them); the handlers are connected here.
    OutputPanel(
        OutputSettings& settings, const OutputPanelWidgets& widgets, QWidget* dialog, QObject* parent = nullptr);
    ~OutputPanel() override;

    // profiles.ini in the data folder (copied from the program folder on first use).
    QString profilesPath() const;
    // Settings.ini in the data folder.
    QString settingsPath() const;

    // Start-up steps.
    void loadProfiles();  // fills the profile box from profiles.ini
    void readSettings();  // fills the record from Settings.ini (after loadProfiles)
    void initControls();  // shows the record in the widgets
    // Destruction: takes the video bit rate from its edit, then writes Settings.ini.
    // False when Settings.ini could not be written.
    bool writeSettings();

    // The languages of the sources' subtitle streams (ISO 639 codes), offered in the "Subtitles"
    // box after its fixed rows; the chosen language stays offered even when no row has it.
    void setSubtitleLanguages(const QStringList& codes);

    // The profile menu with its four commands; owned by the controller, parented to the dialog.
    QMenu* profileMenu() const { return menu_; }

    int profileCount() const { return profileCount_; }
    QString descriptionText() const { return description_; }

    // Handlers, public so the window and tests can run them as the controls would.
    void runProfileCommand(int command);
    void applyProfile();
    void saveToCurrentProfile();
    void addNewProfile();
    void deleteCurrentProfile();
    void reloadProfiles();
    void browseOutputFolder();

signals:
    // The estimated output sizes in the source list depend on the bit rates and channels:
    // the main window answers with RefreshListText.
    void listTextNeedsRefresh();

private:
    void connectHandlers();
    void onResolutionChanged(int index);
    void onFrameRateChanged(int index);
    void onLetterboxClicked(bool checked);
    void onChannelsChanged(int index);
    void onVideoQualityTextChanged();
    void onVideoQualityFocusLost();
    void onAudioNumberTextChanged();
    void onWidthTextChanged();
    void onHeightTextChanged();
    void onCodecChanged(int index);
    void onAudioQualityChanged(int index);
    void onSoundCodecChanged(int index);
    // The sound codec box, and the quality, channel and sample-rate boxes filled for its codec.
    void showSoundChoice();
    void onOutputTypeChanged(int index);
    void onAspectChanged(int index);
    void onVolumeMoved(int position);
    void onSubtitlesChosen(int index);
    void showSubtitleChoice();
    void onDescriptionEdited(const QString& text);
    bool eventFilter(QObject* watched, QEvent* event) override;

    void showCodec();
    // Moves the size to one the codec can encode and shows it (nothing when it already is).
    void showLegalSize();
    void onSizeStepped(int position, bool width);
    void finishSizeEdit();
    // The tooltip of the size, codec, rate and bit-rate controls: which phones play the file.
    void showPhoneReach();
    void showVideoBitrate(int kbps);
    void showAudioNumber();
    void setWidthPosition(int value);
    void setHeightPosition(int value);
    ProfileValues panelValues() const;
    bool hasCurrentProfile() const;
    void reportWriteFailure();

    OutputSettings& settings_;
    OutputPanelWidgets w_;
    QWidget* dialog_;
    QMenu* menu_ = nullptr;
    int profileCount_ = 0;
    QString description_;
    int stepStartWidth_ = 0;  // the size before the latest change, for the arrows' direction
    int stepStartHeight_ = 0;
};

}  // namespace velmora
