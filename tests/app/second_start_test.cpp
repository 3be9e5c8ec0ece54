// The program itself, started as the desktop starts it: files on the command line land in the
// list, and a second start hands its files to the window already running and ends. Real
// processes of the built velmora3gp, each with its own runtime and configuration folders; the
// windows report their list on standard output (VELMORA3GP_REPORT).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>

#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

struct SecondStartFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath("runtime"));
        QFile::setPermissions(
            home.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (const char* name : {"first.avi", "second.avi", "third.avi"}) {
            test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
            clipSpec.durationSec = 0.5;
            const QString path = home.filePath(name);
            ASSERT_EQ(test::makeClip(clipSpec, path.toStdString()), 0);
            clips << path;
        }
    }

    void TearDown() override
    {
        for (QProcess* p : {&window, &later}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    void start(QProcess& process, const QStringList& arguments, const QString& report, bool quiet = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        if (quiet)
            env.remove("VELMORA3GP_DEBUG");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("HOME", home.path());
        // A quiet start keeps its whole trace (information too) for the log file.
        if (quiet)
            env.remove("MJPEG_VERBOSITY");
        else
            env.insert("MJPEG_VERBOSITY", "-1");
        if (report.isEmpty())
            env.remove("VELMORA3GP_REPORT");
        else
            env.insert("VELMORA3GP_REPORT", report);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        process.start(QCoreApplication::applicationDirPath() + "/velmora3gp", arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // The next whole report ("assets ..." up to "end") the window prints; empty on time-out.
    QStringList nextReport(QProcess& process, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        QStringList lines;
        while (clock.elapsed() < timeoutMs) {
            while (process.canReadLine()) {
                QString line = QString::fromUtf8(process.readLine());
                if (line.endsWith('\n'))
                    line.chop(1);
                if (line == "end")
                    return lines;
                lines << line;
            }
            if (!process.waitForReadyRead(500) && process.state() == QProcess::NotRunning)
                break;
        }
        return {};
    }

    static QStringList rows(const QStringList& report)
    {
        QStringList paths;
        for (const QString& line : report) {
            if (line.startsWith("row "))
                paths << line.mid(4);
        }
        return paths;
    }

    QTemporaryDir home;
    QStringList clips;
    QProcess window;
    QProcess later;
};

TEST_F(SecondStartFixture, FilesOnTheCommandLineAreAddedAfterStartUp)
{
    // A name relative to the folder the program starts in.
    start(window, {"first.avi", clips[1]}, "quit");
    const QStringList report = nextReport(window);
    ASSERT_FALSE(report.isEmpty()) << window.readAllStandardError().toStdString();
    EXPECT_EQ(rows(report), (QStringList{clips[0], clips[1]}));
    EXPECT_TRUE(report.contains("skin loaded"));
    // "quit" closes the window through its close box: settings written, program ended.
    ASSERT_TRUE(window.waitForFinished(30000));
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(home.filePath("config/Velmora3GP/Settings.ini")));
}

TEST_F(SecondStartFixture, AStartIsQuietAndItsTraceGoesToTheLogFile)
{
    start(window, {clips[0]}, "quit", true);
    ASSERT_FALSE(nextReport(window).isEmpty());
    ASSERT_TRUE(window.waitForFinished(30000));
    const QString err = QString::fromUtf8(window.readAllStandardError());
    EXPECT_FALSE(err.contains("++ WARN")) << err.toStdString();
    EXPECT_FALSE(err.contains("INFO:")) << err.toStdString();
    QFile log(home.filePath("cache/velmora3gp/velmora3gp.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray trace = log.readAll();
    EXPECT_TRUE(trace.contains("   INFO: ")) << "the trace is in the log file";
    // A start that went well warns of nothing.
    EXPECT_FALSE(trace.contains("++ WARN: ")) << trace.toStdString();
}

TEST_F(SecondStartFixture, ASecondStartHandsItsFilesToTheRunningWindow)
{
    start(window, {clips[0]}, "1");
    ASSERT_EQ(rows(nextReport(window)), QStringList{clips[0]}) << window.readAllStandardError().toStdString();

    start(later, {"second.avi", clips[2]}, QString());
    ASSERT_TRUE(later.waitForFinished(30000)) << "the second start opened a window of its own";
    EXPECT_EQ(later.exitCode(), 0);

    EXPECT_EQ(rows(nextReport(window)), (QStringList{clips[0], clips[1], clips[2]}));
    EXPECT_EQ(window.state(), QProcess::Running);
}

// A window that took files keeps running, and a polite request still closes it normally.
void ExpectClosesNormally(QProcess& window)
{
    ASSERT_EQ(window.state(), QProcess::Running) << "the window died after the hand-over";
    ::kill(static_cast<pid_t>(window.processId()), SIGTERM);
    ASSERT_TRUE(window.waitForFinished(30000));
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit) << window.readAllStandardError().toStdString();
    EXPECT_EQ(window.exitCode(), 0);
}

TEST_F(SecondStartFixture, TheWindowLivesOnAfterAHandOver)
{
    start(window, {}, "1");
    ASSERT_TRUE(rows(nextReport(window)).isEmpty()) << window.readAllStandardError().toStdString();
    for (int i = 0; i < 3; ++i) {
        start(later, {clips[static_cast<qsizetype>(i)]}, QString());
        ASSERT_TRUE(later.waitForFinished(30000));
        EXPECT_EQ(later.exitCode(), 0);
        EXPECT_EQ(rows(nextReport(window)).size(), i + 1);
    }
    // Long enough for whatever the hand-over left behind to be cleaned up.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500 && window.state() == QProcess::Running)
        window.waitForFinished(100);
    ExpectClosesNormally(window);
}

TEST_F(SecondStartFixture, AStartThatGaveUpOnAStoppedWindowIsTheOnlyOwnerOfItsFiles)
{
    start(window, {clips[0]}, "1");
    ASSERT_EQ(rows(nextReport(window)), QStringList{clips[0]}) << window.readAllStandardError().toStdString();
    const pid_t stopped = static_cast<pid_t>(window.processId());
    ::kill(stopped, SIGSTOP);
    // The later start waits for an answer, gives up and opens a window of its own.
    start(later, {clips[1]}, "1");
    const QStringList own = rows(nextReport(later));
    ::kill(stopped, SIGCONT);
    EXPECT_EQ(own, QStringList{clips[1]});
    // The first window, running again, must not take the files as well.
    EXPECT_TRUE(nextReport(window, 3000).isEmpty()) << "the files were added to both windows";
    ExpectClosesNormally(window);
}

}  // namespace
}  // namespace velmora
