/*
 * Checks the reading of link addresses from a file in a temporary directory, and the message shown
 * when that fails. Each test gets its own directory and its own message list.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "widgets/link_file.h"
#include "tests/support/answering_prompts.h"

namespace velmora {
namespace {

struct LinkFileFixture : ::testing::Test {
    void write(const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir dir;
    QString path = dir.filePath("link.ini");
    test::AnsweringPrompts answers;
};

TEST_F(LinkFileFixture, FoundKeyGivesItsAddress)
{
    // Section and key differ in case from what is asked for, and one entry has spaces around the
    // equals sign.
    write("[link]\r\nhome PAGE = https://example.org/velmora\r\nSupport=https://example.org/s\r\n");
    QString text;
    EXPECT_EQ(ReadLinkFrom(path, "Home page", text), 0);
    EXPECT_EQ(text, "https://example.org/velmora");
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(LinkFileFixture, MissingFileOrKeyIsReportedOnce)
{
    // The old text must be gone after a failure. No file has been written yet, so this is the
    // missing file case.
    QString text = "stale";
    EXPECT_EQ(ReadLinkFrom(path, "Home page", text), 1);
    EXPECT_TRUE(text.isEmpty());
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0], QString("Could not find file %1!").arg(path));

    // "Home page" is absent and "Download decoder" is present but empty; both count as a lacking
    // key.
    write("[Link]\nSupport=https://example.org/s\nDownload decoder=\n");
    for (const char* key : {"Home page", "Download decoder"}) {
        answers.messages.clear();
        EXPECT_EQ(ReadLinkFrom(path, key, text), 1) << key;
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_EQ(answers.messages[0], QString("File %1 is incorrect!").arg(path));
    }
}

TEST_F(LinkFileFixture, ShippedLinksFileHasEveryKey)
{
    // The program's own links file, copied beside the test programs by the build.
    for (const char* key : {"Home page", "Support", "Download decoder"}) {
        QString text;
        EXPECT_EQ(ReadLink(key, text), 0) << key;
        EXPECT_TRUE(text.startsWith("https://")) << key;
    }
    EXPECT_TRUE(answers.messages.isEmpty());
}

}  // namespace
}  // namespace velmora
