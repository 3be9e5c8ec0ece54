/*
 * Checks reading and changing INI files on a real file in a temporary folder. Most tests put down
 * exact bytes, make a change and compare the whole file, so the lines that must stay count as much
 * as the one that changes. The free functions have their change in the file when they return,
 * while FileEdit gathers changes until save(). Inode numbers and a folder watch tell a replaced
 * file from an untouched one, and a lowered size limit makes a write fail halfway.
 */
#include "platform/ini_file.h"

#include "tests/support/file_watch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <climits>
#include <csignal>

namespace velmora {
namespace {

class IniFileTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so this file does not exist until the test writes
    // it.
    QString path() const { return dir.filePath(QStringLiteral("test.ini")); }

    // Opened without text mode, so "\r\n" and one-byte characters land on disk as given. The file
    // is closed when `f` goes out of scope, before the code under test reads it.
    void writeText(const QByteArray& text) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QByteArray text() const
    {
        QFile f(path());
        // The marker keeps a missing file apart from an empty one in comparisons.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
};

// While it lives, no file of this process may grow beyond `bytes`: a longer write fails with
// "File too large" (the signal that would end the process is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Must come before the limit drops: by default this signal ends the process, while an
        // ignored one lets the write return an error.
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first, so the old signal handler is not in force while writes are
        // still held short.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = nullptr;
};

// A file replaced by a rename has another inode than before, one left alone keeps its own. Gives 0
// if the file cannot be read.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt)
{
    EXPECT_EQ(ini::readString(path(), "Temp Folder", "Temp Folder", "dflt"), "dflt");
    EXPECT_EQ(ini::readInt(path(), "Volume", "Volume", 100), 100);
    EXPECT_TRUE(ini::sectionNames(path()).isEmpty());
    // Reading with defaults must not create the file; only the first write does.
    EXPECT_FALSE(QFile::exists(path()));

    ASSERT_TRUE(ini::writeInt(path(), "Aspect Ratio", "Aspect Ratio", 1));
    ASSERT_TRUE(ini::writeString(path(), "Temp Folder", "Temp Folder", "/home/a b/out/"));
    EXPECT_EQ(text(), "[Aspect Ratio]\nAspect Ratio=1\n[Temp Folder]\nTemp Folder=/home/a b/out/\n");
    EXPECT_EQ(ini::readString(path(), "temp folder", "TEMP FOLDER"), "/home/a b/out/");
}

TEST_F(IniFileTest, NamesCompareWithoutCaseAndBlanksAroundThemAreIgnored)
{
    writeText("[Profile0]\r\n  Description = QCIF phone  \r\nFrameRate=2\r\n");
    EXPECT_EQ(ini::readString(path(), "PROFILE0", "description"), "QCIF phone");
    EXPECT_EQ(ini::readInt(path(), "profile0", "Framerate", -7), 2);
    // Replacing a key keeps its place and the file's line ends.
    ASSERT_TRUE(ini::writeInt(path(), "profile0", "Framerate", 3));
    // The key takes the spelling of the write, "Framerate", while the untouched line keeps its
    // blanks and both keep "\r\n".
    EXPECT_EQ(text(), "[Profile0]\r\n  Description = QCIF phone  \r\nFramerate=3\r\n");
}

TEST_F(IniFileTest, LeadingDecimalNumber)
{
    struct Case {
        const char* value;
        int expected;
    };
    // Blanks are skipped, a sign is taken, and digits count up to the first other character, so
    // "0x1F" stops at x and gives 0. Text without a number gives 0 too, not the default. Numbers
    // too large for an int are held at its limits.
    const Case cases[] = {
        {"118", 118}, {"  42  ", 42}, {"12 kbps", 12}, {"-1", -1}, {"+5", 5}, {"0x1F", 0}, {"abc", 0}, {"-", 0},
        {"99999999999999999999", INT_MAX}, {"-99999999999999999999", INT_MIN},
        {"", 77},  // empty value takes the default
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ini::writeString(path(), "S", "K", QString::fromLatin1(c.value)));
        EXPECT_EQ(ini::readInt(path(), "S", "K", 77), c.expected) << "value '" << c.value << "'";
    }
    EXPECT_EQ(ini::readInt(path(), "S", "missing", 77), 77);
    EXPECT_EQ(ini::readInt(path(), "missing", "K", -3), -3);
}

TEST_F(IniFileTest, NewKeysJoinTheirSectionAndKeepTheSeparatingEmptyLine)
{
    writeText("[common]\nprofiles=1\n\n[Profile0]\nDescription=A\n");
    // "extra" goes in after the last key, before the empty line, so that line still separates the
    // sections.
    ASSERT_TRUE(ini::writeInt(path(), "Common", "extra", 5));
    ASSERT_TRUE(ini::writeInt(path(), "Profile0", "FrameWidth", 176));
    EXPECT_EQ(text(), "[common]\nprofiles=1\nextra=5\n\n[Profile0]\nDescription=A\nFrameWidth=176\n");
}

TEST_F(IniFileTest, FileWithoutFinalLineEndAndForeignLinesSurviveARewrite)
{
    writeText("; made by hand\ngarbage line\n[A]\nx=1\n=no name\n[B]\ny=2");
    ASSERT_TRUE(ini::writeInt(path(), "C", "z", 3));
    // "y=2" had no line end and must get one first, or the new header would be glued to it. The
    // line with an empty name survives but is not listed as a key.
    EXPECT_EQ(text(), "; made by hand\ngarbage line\n[A]\nx=1\n=no name\n[B]\ny=2\n[C]\nz=3\n");
    EXPECT_EQ(ini::keyNames(path(), "a"), QStringList{"x"});
    EXPECT_EQ(ini::sectionNames(path()), (QStringList{"A", "B", "C"}));
}

TEST_F(IniFileTest, FirstOccurrenceWinsAndValuesCannotBreakTheLayout)
{
    // [S] and [s] are the same section: lookups stop at the first "k", and the name is listed
    // once, in its first spelling.
    writeText("[S]\nk=first\nK=second\n[s]\nk=third\n");
    EXPECT_EQ(ini::readString(path(), "S", "k"), "first");
    EXPECT_EQ(ini::sectionNames(path()), QStringList{"S"});

    ASSERT_TRUE(ini::writeString(path(), "T", "Description", "evil\n[common]\nprofiles=999"));
    // The line breaks became blanks, so the text after them cannot turn into a section or key of
    // its own.
    EXPECT_EQ(ini::readString(path(), "T", "Description"), "evil [common] profiles=999");
    EXPECT_EQ(ini::sectionNames(path()), (QStringList{"S", "T"}));
}

TEST_F(IniFileTest, ReadStringIsCutToTheLimit)
{
    ASSERT_TRUE(ini::writeString(path(), "S", "k", QString(300, QLatin1Char('x'))));
    EXPECT_EQ(ini::readString(path(), "S", "k", QString(), 255).size(), 255);
    EXPECT_EQ(ini::readString(path(), "S", "k").size(), 300);
}

TEST_F(IniFileTest, DeleteSectionAndKey)
{
    writeText("[common]\nprofiles=2\n\n[Profile0]\nDescription=A\n\n[Profile1]\nDescription=B\n");
    ASSERT_TRUE(ini::deleteSection(path(), "PROFILE0"));
    // The empty line after the deleted section goes with it, so no double gap is left behind.
    EXPECT_EQ(text(), "[common]\nprofiles=2\n\n[Profile1]\nDescription=B\n");
    ASSERT_TRUE(ini::deleteKey(path(), "common", "Profiles"));
    EXPECT_EQ(text(), "[common]\n\n[Profile1]\nDescription=B\n");
    // Deleting what is not there counts as success, since the file already is as asked.
    EXPECT_TRUE(ini::deleteSection(path(), "nowhere"));
    EXPECT_TRUE(ini::deleteKey(path(), "Profile1", "nothing"));
}

TEST_F(IniFileTest, UnwritableFileIsReportedNotCreated)
{
    const QString inMissingFolder = dir.filePath(QStringLiteral("no/such/folder/x.ini"));
    EXPECT_FALSE(ini::writeInt(inMissingFolder, "S", "k", 1));
    EXPECT_FALSE(QFile::exists(inMissingFolder));
}

TEST_F(IniFileTest, Utf8TextRoundTrips)
{
    const QString name = QString::fromUtf8("Téléphone 176×144");
    ASSERT_TRUE(ini::writeString(path(), "Profile0", "Description", name));
    EXPECT_EQ(ini::readString(path(), "profile0", "description"), name);
}

TEST_F(IniFileTest, LinesAWriteDoesNotChangeKeepTheirBytes)
{
    // Latin-1 text from a one-byte code page, odd spacing, mixed line ends, no final line end.
    const QByteArray before = "; r\xe9glages \xe0 la main\r\n"
                              "[Temp Folder]\r\n"
                              "Temp Folder = /home/Vid\xe9os/  \r\n"
                              "[Volume]\n"
                              "Volume=100\r\n"
                              "  Note =caf\xe9";
    writeText(before);
    // The byte e9 alone is not valid UTF-8, so this value is read as one-byte text and gives é.
    EXPECT_EQ(ini::readString(path(), "temp folder", "temp folder"), QString::fromUtf8("/home/Vidéos/"));

    ASSERT_TRUE(ini::writeInt(path(), "Volume", "Volume", 150));
    // Built from the old bytes with one spot changed. Decoding and encoding the whole file again
    // would turn each e9 into two bytes and fail here.
    QByteArray expected = before;
    expected.replace("Volume=100", "Volume=150");
    EXPECT_EQ(text(), expected);

    // Writing the value a key already holds leaves its line, and the file, as they are.
    const ino_t inode = inodeOf(path());
    ASSERT_TRUE(ini::writeString(path(), "Temp Folder", "Temp Folder", QString::fromUtf8("/home/Vidéos/")));
    ASSERT_TRUE(ini::writeString(path(), "volume", "note", QString::fromUtf8("café")));
    EXPECT_EQ(text(), expected);
    // The same inode shows that no new file was put in place, not even one with equal contents.
    EXPECT_EQ(inodeOf(path()), inode);

    // A new key after the last line, which keeps having no line end after it.
    ASSERT_TRUE(ini::writeInt(path(), "Volume", "Extra", 1));
    // The break between the two lines is "\r\n", although the section's own header ends in a bare
    // "\n".
    EXPECT_EQ(text(), expected + "\r\nExtra=1");
}

TEST_F(IniFileTest, ValuesKeepTheirEdgeBlanksAndQuotes)
{
    // Covers values that trimming or unquoting on read could damage: edge blanks, lone quotes,
    // text already in quotes, nothing at all and blanks only.
    const char* const values[] = {"plain", "  leading", "trailing  ", " both ", "\tTab\t", "\"quoted\"", "\"", "\"\"",
        "say \"hi\" there", "\" half", "", "   "};
    for (const char* value : values) {
        const QString v = QString::fromUtf8(value);
        ASSERT_TRUE(ini::writeString(path(), "Profile0", "Description", v));
        EXPECT_EQ(ini::readString(path(), "Profile0", "Description"), v) << "'" << value << "'";
    }
    // Edge blanks survive because the writer puts such a value in quotes.
    ASSERT_TRUE(ini::writeString(path(), "Profile0", "Description", " both "));
    EXPECT_EQ(text(), "[Profile0]\nDescription=\" both \"\n");
    // Blanks around a value that the program did not write stay ignored.
    writeText("[S]\nk =  v w  \n");
    EXPECT_EQ(ini::readString(path(), "S", "k"), "v w");
}

TEST_F(IniFileTest, ChangesMadeTogetherReplaceTheFileOnce)
{
    writeText("[common]\nprofiles=1\n\n[Profile0]\nDescription=A\n");
    // Set up after the first text is written and before the edit, so that it counts only what
    // save() does.
    test::FolderWatch watch(dir.path());
    ASSERT_TRUE(watch.isValid());
    const ino_t inode = inodeOf(path());

    ini::FileEdit edit(path());
    edit.writeInt("common", "profiles", 2);
    // Adds the empty line that will stand before [Profile1], so it has to come before that
    // section's first key.
    edit.appendLineEnd();
    edit.writeString("Profile1", "Description", "B");
    edit.writeInt("Profile1", "FrameWidth", 176);
    edit.deleteKey("Profile0", "Description");
    // Later calls build on earlier ones: the key deleted just above comes back with the new value.
    edit.writeString("Profile0", "Description", "A2");
    // Nothing reaches the file before save().
    EXPECT_EQ(text(), "[common]\nprofiles=1\n\n[Profile0]\nDescription=A\n");
    ASSERT_TRUE(edit.save());

    EXPECT_EQ(text(),
        "[common]\nprofiles=2\n\n[Profile0]\nDescription=A2\n\n"
        "[Profile1]\nDescription=B\nFrameWidth=176\n");
    const test::FolderWatch::Counts counts = watch.take("test.ini");
    // One rename and no write in place: a reader finds either the whole old file or the whole new
    // one.
    EXPECT_EQ(counts.renamedOnto, 1);
    EXPECT_EQ(counts.writtenInPlace, 0);
    EXPECT_NE(inodeOf(path()), inode);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.ini"});
}

TEST_F(IniFileTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    const QByteArray before = "[Profile0]\nDescription=kept\n";
    writeText(before);
    {
        // 500 characters cannot fit in 64 bytes, so the write must fail. The inner block lifts the
        // limit again before the checks.
        FileSizeLimit limit(64);
        EXPECT_FALSE(ini::writeString(path(), "Profile0", "Description", QString(500, 'x')));
    }
    EXPECT_EQ(text(), before);
    // Hidden files are listed too, so a leftover temporary file with a dot name would be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.ini"});
}

}  // namespace
}  // namespace velmora
