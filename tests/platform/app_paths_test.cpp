#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/app_paths.h"

namespace velmora {
namespace {

// An installed tree (bin/ beside share/velmora3gp/) and a build tree (assets beside the program).
TEST(AssetFolder, InstalledTreeUsesShareBesideTheProgramsFolder)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkpath("bin"));
    ASSERT_TRUE(QDir(prefix.path()).mkpath("share/velmora3gp"));
    const QString expected = QDir(prefix.filePath("share/velmora3gp")).canonicalPath() + "/";
    EXPECT_EQ(assetFolderFor(prefix.filePath("bin")), expected);
}

TEST(AssetFolder, BuildTreeUsesTheProgramsOwnFolder)
{
    QTemporaryDir build;
    ASSERT_TRUE(QDir(build.path()).mkpath("bin"));
    // A share folder of some other program does not count.
    ASSERT_TRUE(QDir(build.path()).mkpath("share/other"));
    EXPECT_EQ(assetFolderFor(build.filePath("bin")), build.filePath("bin") + "/");
}

TEST(AssetFolder, ProgramFileNamesAFileInTheAssetFolder)
{
    EXPECT_TRUE(programFile("profiles.ini").startsWith(programFolder()));
    EXPECT_TRUE(programFolder().endsWith('/'));
}

}  // namespace
}  // namespace velmora
