// Files from the command line or a later start wait while the window is busy and are added
// through the add path once it is free.
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/external_files.h"
#include "app/main_dialog.h"
#include "platform/app_paths.h"
#include "sources/source_list.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

struct ExternalFilesFixture : ::testing::Test {
    void SetUp() override
    {
        setDataFolder(data.filePath("data"));
        for (const char* name : {"a.avi", "b.avi"}) {
            test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
            clipSpec.durationSec = 0.5;
            const QString path = data.filePath(name);
            ASSERT_EQ(test::makeClip(clipSpec, path.toStdString()), 0);
            clips << path;
        }
    }
    void TearDown() override { setDataFolder(QString()); }

    QTemporaryDir data;
    QStringList clips;
    test::AnsweringPrompts answers;
};

TEST_F(ExternalFilesFixture, FilesAreAddedAsTheAddButtonAddsThem)
{
    MainDialog window;
    ExternalFiles external(window);
    QSignalSpy added(&external, &ExternalFiles::added);
    external.add(clips);
    ASSERT_EQ(added.count(), 1);
    ASSERT_EQ(window.sourceList().count(), 2);
    EXPECT_EQ(window.sourceList().entries()[0].path, clips[0]);
    EXPECT_EQ(window.sourceList().entries()[1].path, clips[1]);
    // The per-file records the batch run uses are rebuilt too.
    EXPECT_EQ(window.sourceList().items().size(), 2u);
}

TEST_F(ExternalFilesFixture, AnUnplayableFileIsLeftOutAsByTheAddButton)
{
    const QString junk = data.filePath("junk.avi");
    ASSERT_TRUE(test::writeRandomFile(junk.toStdString(), 4096));
    const QString missing = data.filePath("missing.avi");
    MainDialog window;
    ExternalFiles external(window);
    external.add({junk, clips[0], missing});
    ASSERT_EQ(window.sourceList().count(), 1);
    EXPECT_EQ(window.sourceList().entries()[0].path, clips[0]);
    // One message for both, each named with its reason; no decoder is missing.
    EXPECT_EQ(answers.decoderDialogs, 0);
    EXPECT_EQ(answers.messages, QStringList{"These files cannot be added:\n\n" + junk + " (not a video or sound file)\n" +
                                    missing + " (no such file)"});
}

// A named pipe given to the window (velmora3gp /path/f.avi) is told apart without opening it:
// opening one blocks until someone writes to it, and the window's thread must not wait.
TEST_F(ExternalFilesFixture, ANamedPipeOrADeviceIsRefusedWithoutOpeningIt)
{
    const QString fifo = data.filePath("pipe.avi");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    MainDialog window;
    ExternalFiles external(window);
    external.add({fifo, QStringLiteral("/dev/zero"), clips[0]});
    ASSERT_EQ(window.sourceList().count(), 1);
    EXPECT_EQ(window.sourceList().entries()[0].path, clips[0]);
    EXPECT_EQ(answers.messages, QStringList{"These files cannot be added:\n\n" + fifo + " (a named pipe, not a file)\n" +
                                    "/dev/zero (a device, not a file)"});
}

TEST_F(ExternalFilesFixture, FilesWaitWhileTheWindowIsBusy)
{
    MainDialog window;
    ExternalFiles external(window);
    QSignalSpy added(&external, &ExternalFiles::added);
    // A batch run disables the main window for as long as it runs.
    window.setEnabled(false);
    QTimer* retry = external.findChild<QTimer*>();
    ASSERT_NE(retry, nullptr);
    QSignalSpy retries(retry, &QTimer::timeout);
    external.add({clips[0]});
    external.add({clips[1]});
    // It looks again now and then, and keeps them while the window stays busy.
    EXPECT_TRUE(QTest::qWaitFor([&] { return retries.count() >= 2; }, 10000));
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(window.sourceList().count(), 0);
    EXPECT_EQ(external.pendingCount(), 2);

    window.setEnabled(true);
    ASSERT_TRUE(added.wait(5000));
    ASSERT_EQ(window.sourceList().count(), 2);
    EXPECT_EQ(window.sourceList().entries()[0].path, clips[0]);
    EXPECT_EQ(window.sourceList().entries()[1].path, clips[1]);
    EXPECT_EQ(external.pendingCount(), 0);
}

}  // namespace
}  // namespace velmora
