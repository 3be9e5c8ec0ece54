// The desktop's requests to end the program (SIGTERM at logout, SIGINT, SIGHUP) close the
// window as its close box does: open boxes are cancelled, a running batch stops with its
// current file finished, and the settings are saved.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <csignal>

#include "app/main_dialog.h"
#include "batch/batch_run.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "platform/quit_signals.h"
#include "settings/settings_file.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/clips/test_clip.h"
#include "ui_main_dialog.h"

namespace velmora {
namespace {

struct QuitRequestTest : ::testing::Test {
    QuitRequestTest() { setDataFolder(data.filePath("data")); }
    ~QuitRequestTest() override { setDataFolder(QString()); }

    QTemporaryDir data;
    test::AnsweringPrompts answers;
};

TEST_F(QuitRequestTest, SignalDuringABatchStopsItAndClosesTheWindowWithTheSettingsSaved)
{
    QStringList clips;
    for (const char* name : {"long.avi", "next.avi"}) {
        test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
        clipSpec.durationSec = std::string(name) == "long.avi" ? 4.0 : 0.3;
        clips << data.filePath(name);
        ASSERT_EQ(test::makeClip(clipSpec, clips.back().toStdString()), 0);
    }
    QuitSignals quit;
    ASSERT_TRUE(quit.isActive());
    int fileNumber = 0;
    {
        MainDialog window;
        QObject::connect(&quit, &QuitSignals::received, &window, &MainDialog::CloseByRequest);
        window.show();
        window.settings().outputFolder = data.filePath("out");
        fileNumber = window.settings().fileNumber;
        answers.files = clips;
        window.ui().addFilesButton->click();
        // One file at a time: the second waits its turn. A few packets into the first the signal
        // comes, and the first file's conversion waits until the window has taken it.
        window.batchRun().setMostFilesAtOnce(1);
        std::atomic<bool> taken{false};
        QObject::connect(&quit, &QuitSignals::received, &window, [&taken] { taken = true; });
        window.batchRun().setPacketHook([&taken](int index, int64_t packets) {
            if (index != 0 || packets != 20)
                return;
            std::raise(SIGTERM);
            while (!taken)
                std::this_thread::yield();
        });

        testing::internal::CaptureStderr();
        window.ui().startButton->click();
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_EQ(window.batchRun().lastResults(), (std::vector<int>{1, -1}));
        // The log says what happened to each file, and that the kept file is only a part.
        EXPECT_NE(log.find("Run stopped: 0 converted, 0 ended early (source damaged?), 1 stopped by the user, 0 skipped, 0 failed, 1 not started"),
            std::string::npos)
            << log;
        EXPECT_NE(log.find("stopped by you; " + data.filePath("out/long.3gp").toStdString() +
                      " holds only the part converted"),
            std::string::npos)
            << log;
        EXPECT_EQ(answers.messages, QStringList{}) << "no box waits for an answer";
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.result(), QDialog::Rejected);
        EXPECT_GT(QFileInfo(data.filePath("out/long.3gp")).size(), 0);
        EXPECT_FALSE(QFileInfo::exists(data.filePath("out/next.3gp")));
    }
    EXPECT_EQ(ini::readInt(settingsFilePath(), "Video File Number", "Video File Number", 0), fileNumber + 2);
}

TEST_F(QuitRequestTest, SignalWhileADialogIsOpenClosesItAndTheWindow)
{
    QuitSignals quit;
    MainDialog window;
    QObject::connect(&quit, &QuitSignals::received, &window, &MainDialog::CloseByRequest);
    QString openDialog;
    QTimer::singleShot(0, &window, [&] { window.ui().aboutButton->click(); });
    // The signal comes once the box is open.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            openDialog = modal->metaObject()->className();
            watch.stop();
            std::raise(SIGHUP);
        }
    });
    watch.start();
    QTimer safety;
    safety.setSingleShot(true);
    safety.start(20000);
    QObject::connect(&safety, &QTimer::timeout, [] {
        ADD_FAILURE() << "the window did not close";
        QApplication::closeAllWindows();
        QApplication::exit();
    });

    EXPECT_EQ(window.exec(), QDialog::Rejected);
    EXPECT_EQ(openDialog, "velmora::AboutDialog");
    EXPECT_TRUE(safety.isActive());
}

// The real program, started as the desktop starts it, ended by a signal.
class ProgramQuitTest : public ::testing::TestWithParam<int> {};

TEST_P(ProgramQuitTest, SignalToTheProgramSavesTheChangedSettings)
{
    QTemporaryDir config;
    const QString dataDir = config.filePath("Velmora3GP");
    ASSERT_TRUE(QDir().mkpath(dataDir));
    // A size beyond CIF needs MPEG-4: the program changes the codec to 1 at start-up, a change
    // that reaches the file only when the window closes.
    const QString settings = dataDir + "/Settings.ini";
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Resolution Index]\nResolution Index=10\n[Resolution Width]\nResolution Width=720\n"
                "[Resolution Height]\nResolution Height=480\n[Video Codec Index]\nVideo Codec Index=0\n");
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    // A runtime folder of its own: the three signals run side by side, and with a shared one
    // each later start would hand itself to the first program's window and leave.
    const QString runtime = config.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(VELMORA3GP_PATH), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // The shipped profiles are copied into the data folder while the window is built, after the
    // signal handlers are in place.
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(dataDir + "/profiles.ini") && waited.elapsed() < 30000)
        program.waitForFinished(50);
    ASSERT_TRUE(QFile::exists(dataDir + "/profiles.ini"));
    ASSERT_EQ(program.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(program.processId()), GetParam());
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(ini::readInt(settings, "Video Codec Index", "Video Codec Index", -1), 1);
    EXPECT_EQ(ini::readInt(settings, "Video File Number", "Video File Number", -1), 20005);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramQuitTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
    [](const ::testing::TestParamInfo<int>& testInfo) {
        return std::string(testInfo.param == SIGTERM ? "SIGTERM" : testInfo.param == SIGINT ? "SIGINT" : "SIGHUP");
    });

}  // namespace
}  // namespace velmora
