// The private temporary folder: made for this user only, never through someone else's link.
#include "platform/private_temp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

class PrivateTempTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        // Points TMPDIR at a fresh folder for each test, so a folder the user already has is
        // neither used nor changed.
        saved = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(base.path()));
        usual = base.path() + QStringLiteral("/velmora-%1").arg(getuid());
    }
    void TearDown() override { qputenv("TMPDIR", saved); }

    static mode_t modeOf(const QString& path)
    {
        struct stat st;
        // lstat describes the link itself and not its target, so a link to a folder would fail the
        // S_ISDIR checks.
        EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &st), 0);
        return st.st_mode;
    }

    QTemporaryDir base;
    QByteArray saved;
    QString usual;
};

TEST_F(PrivateTempTest, MakesAFolderOnlyTheUserCanEnter)
{
    EXPECT_EQ(privateTempFolder(), usual + "/");
    const mode_t mode = modeOf(usual);
    EXPECT_TRUE(S_ISDIR(mode));
    EXPECT_EQ(mode & 0777, 0700u);
    EXPECT_EQ(privateTempFile("pause.bmp"), usual + "/pause.bmp");
}

TEST_F(PrivateTempTest, ClosesAnOpenFolderOfTheUser)
{
    ASSERT_EQ(mkdir(QFile::encodeName(usual).constData(), 0777), 0);
    // The umask takes bits away from the mode given to mkdir, so 022 would leave 0755; chmod sets
    // the full 0777.
    chmod(QFile::encodeName(usual).constData(), 0777);
    EXPECT_EQ(privateTempFolder(), usual + "/");
    EXPECT_EQ(modeOf(usual) & 0777, 0700u);
}

TEST_F(PrivateTempTest, NeverGoesThroughALinkOrAFileAtItsName)
{
    QTemporaryDir elsewhere;
    for (bool link : {true, false}) {
        SCOPED_TRACE(link ? "link" : "file");
        // The second pass must clear the link left by the first; remove deletes the link and not
        // the folder behind it.
        QFile::remove(usual);
        if (link) {
            ASSERT_TRUE(QFile::link(elsewhere.path(), usual));
        } else {
            QFile f(usual);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const QString folder = privateTempFolder();
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_NE(folder, usual + "/");
        EXPECT_TRUE(folder.startsWith(base.path() + "/velmora-"));
        // Without its final slash the path names the entry itself; with it, lstat would follow a
        // link.
        const mode_t mode = modeOf(folder.chopped(1));
        EXPECT_TRUE(S_ISDIR(mode));
        EXPECT_EQ(mode & 0777, 0700u);
        // Anything found here would have been created through the link.
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    }
}

}  // namespace
}  // namespace velmora
