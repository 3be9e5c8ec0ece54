/*
 * Checks when two paths count as one output file: after links and dot segments are resolved,
 * through a shared inode, and by names that differ only in case where the folder ignores case.
 * Each fixture test gets a fresh folder tree with two symbolic links to the same folder, and puts
 * pairs of paths to a SameFileJudge. A function handed to the judge's constructor replaces its own
 * finding about a folder's case rule.
 */
#include "batch/output_identity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/inode_twins.h"

#include <unistd.h>

namespace velmora {
namespace {

class OutputIdentityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("real/sub"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("other"));
        ASSERT_TRUE(QFile::link(at("real"), at("link")));
        // A relative target is resolved from the folder that holds the link, not from the working
        // directory.
        ASSERT_TRUE(QFile::link("real", at("relative link")));
    }
    QString at(const QString& name) const { return dir.filePath(name); }
    void touch(const QString& name) const
    {
        QFile f(at(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
};

TEST_F(OutputIdentityTest, SpellingsOfOneFileAreOneFile)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"real/clip.3gp", "real/clip.3gp", true}, {"real/clip.3gp", "link/clip.3gp", true},
        {"real/clip.3gp", "relative link/clip.3gp", true}, {"real/clip.3gp", "real/sub/../clip.3gp", true},
        {"link/sub/../clip.3gp", "real/./clip.3gp", true}, {"real/clip.3gp", "other/clip.3gp", false},
        {"real/clip.3gp", "real/sub/clip.3gp", false}, {"real/clip.3gp", "real/clip.3g2", false},
        {"real/clip.3gp", "link/Clip.3gp", false},  // this folder tells the cases apart
    };
    // The missing file has to come first, because a touched file stays for the rest of the test.
    for (bool exists : {false, true}) {
        if (exists)
            touch("real/clip.3gp");
        for (const Case& c : cases) {
            // A fresh judge per pair, so no folder answer kept from an earlier pair can decide
            // this one.
            SameFileJudge judge;
            EXPECT_EQ(judge.same(at(c.a), at(c.b)), c.same)
                << c.a << " / " << c.b << (exists ? " (existing)" : " (not yet written)");
        }
    }
}

TEST_F(OutputIdentityTest, HardLinkedFilesAreOneFile)
{
    touch("real/source.avi");
    // Folder and name both differ here, so only the inode can show that this is one file.
    ASSERT_EQ(::link(QFile::encodeName(at("real/source.avi")).constData(),
                  QFile::encodeName(at("other/clip.3gp")).constData()),
        0);
    SameFileJudge judge;
    EXPECT_TRUE(judge.same(at("real/source.avi"), at("other/clip.3gp")));
}

TEST_F(OutputIdentityTest, NamesDifferingInCaseAreOneFileWhereTheFolderIgnoresCase)
{
    // The file systems that ignore case (FAT, NTFS, casefolded folders) cannot be mounted here;
    // the folder's answer is given, everything else is the real judgement.
    QStringList asked;
    SameFileJudge judge([&asked](const QString& folder) {
        asked << folder;
        return true;
    });
    EXPECT_TRUE(judge.same(at("real/clip.3gp"), at("link/CLIP.3gp")));
    EXPECT_TRUE(judge.same(at("real/Clip.3gp"), at("real/cLIP.3GP")));
    EXPECT_FALSE(judge.same(at("real/clip.3gp"), at("other/CLIP.3gp")));
    EXPECT_FALSE(judge.same(at("real/clip.3gp"), at("real/clip2.3gp")));
    // "real" and "link" lead to one folder, which is asked about once; the pair across "real" and
    // "other" must be settled without a question about "other".
    EXPECT_EQ(asked.size(), 1) << "one question per folder";
}

TEST_F(OutputIdentityTest, ProbeOfACaseSensitiveFolderLeavesNothingBehind)
{
    EXPECT_FALSE(FolderIgnoresCase(at("real")));
    // Hidden files are listed too, so a leftover probe file with a leading dot would be noticed.
    EXPECT_EQ(QDir(at("real")).entryList(QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_FALSE(FolderIgnoresCase(at("missing")));
}

TEST(SameFileJudgeDevices, TheSameInodeOnAnotherFileSystemIsAnotherFile)
{
    const auto [first, second] = test::InodeTwins();
    if (first.empty())
        GTEST_SKIP() << "no two file systems here share an inode number";
    SameFileJudge judge([](const QString&) { return false; });
    EXPECT_FALSE(judge.same(QString::fromStdString(first), QString::fromStdString(second))) << first << " and " << second;
}

}  // namespace
}  // namespace velmora
