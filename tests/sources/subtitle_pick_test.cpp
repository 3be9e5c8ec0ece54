// What a source's row says of its subtitles and which ones a run draws, for each "Subtitles"
// choice; the streams and the file beside come from real files.
#include "sources/subtitle_pick.h"

#include "settings/output_settings.h"
#include "sources/video_item_data.h"
#include "tests/support/clips/subtitled_clip.h"
#include "tests/support/clips/test_clip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// One SubRip cue, shown from 0.5 s to 1.5 s and ended by the blank line. The second test joins it
// into a film as a stream and also writes it beside the film, even under an .ASS name, where the
// contents stay SubRip.
const char* const kCue = "1\n00:00:00,500 --> 00:00:01,500\nHELLO\n\n";

// A record filled by hand, so the first test needs no files. The stream order matters: a picture
// format comes first, which makes the first-stream choice fail although text streams follow, and
// Spanish sits at index 2, the number that 0:s:2 counts from 0.
VideoItemData FilmRecord()
{
    VideoItemData record;
    record.sourcePath = QStringLiteral("/films/film.mkv");
    record.subtitleStreams = {{"fre", "dvd_subtitle", false}, {"eng", "subrip", true}, {"spa", "ass", true}};
    record.subtitleFile = QStringLiteral("/films/film.srt");
    return record;
}

TEST(SubtitlePickTest, EachChoiceFindsItsSubtitlesOrSaysWhyNone)
{
    struct Case {
        const char* name;
        int choice;
        const char* language;
        // False empties that part of the FilmRecord copy before the pick.
        bool withStreams, withFile;
        const char* argument;  // "" when none is drawn
        const char* rowEnd;    // how the row's subtitle line ends
    };
    const Case cases[] = {
        {"off", kSubtitlesOff, "", true, true, "", "beside it: film.srt"},
        {"first stream is a picture", kFirstSubtitleStream, "", true, true, "",
            "None drawn: its subtitles are pictures (dvd_subtitle), only text subtitles can be drawn"},
        {"no stream", kFirstSubtitleStream, "", false, true, "", "None drawn: it has no subtitle stream"},
        {"file beside", kSubtitleFileBeside, "", true, true, "/films/film.srt", "Drawn: film.srt"},
        {"no file beside", kSubtitleFileBeside, "", true, false, "",
            "None drawn: no subtitle file of its name is beside it"},
        {"language", kSubtitleLanguage, "spa", true, true, "0:s:2", "Drawn: Spanish (ass)"},
        {"language not there", kSubtitleLanguage, "ger", true, true, "", "None drawn: it has no subtitles in ger"},
    };
    for (const Case& c : cases) {
        OutputSettings settings;
        settings.subtitleChoice = c.choice;
        settings.subtitleLanguage = QString::fromLatin1(c.language);
        VideoItemData record = FilmRecord();
        if (!c.withStreams)
            record.subtitleStreams.clear();
        if (!c.withFile)
            record.subtitleFile.clear();
        // The pick and the row's line are built from the same record and settings, so for each
        // case both must tell the same story.
        const SubtitlePick pick = pickSubtitles(settings, record);
        EXPECT_EQ(pick.argument.toStdString(), c.argument) << c.name;
        // Off draws nothing because nothing was asked for, so it gives no reason. For the other
        // choices there is either an argument or a reason, not both and not neither.
        EXPECT_EQ(pick.whyNone.isEmpty(), c.choice == kSubtitlesOff || *c.argument != '\0') << c.name;
        const QString line = SubtitleRowLine(record, settings);
        EXPECT_TRUE(line.startsWith(QStringLiteral("Subtitles: "))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QString::fromUtf8(c.rowEnd))) << c.name << ": " << line.toStdString();
    }
    // Every stream is listed with its language and format.
    const QString line = SubtitleRowLine(FilmRecord(), OutputSettings());
    EXPECT_EQ(
        line.toStdString(), "Subtitles: French (dvd_subtitle), English (subrip), Spanish (ass); beside it: film.srt");
    // A file without subtitles, with the choice off, gets no line at all.
    VideoItemData plain;
    EXPECT_TRUE(SubtitleRowLine(plain, OutputSettings()).isEmpty());
}

TEST(SubtitlePickTest, StreamsAndTheFileBesideAreFoundInRealFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    test::ClipSpec clip;
    clip.container = "avi";
    clip.durationSec = 2;
    // An empty codec name makes makeClip leave the sound out.
    clip.audioCodec = "";
    const std::string avi = folder + "/film.avi", srt = folder + "/cues.srt", mkv = folder + "/film.mkv";
    ASSERT_EQ(test::makeClip(clip, avi), 0);
    ASSERT_TRUE(test::writeTextFile(srt, kCue));
    // The same cues go in twice, once tagged eng and once untagged, to get a known and an absent
    // language from one film.
    ASSERT_EQ(test::joinSubtitles(avi, {srt, srt}, {"eng", ""}, mkv), 0);

    const std::vector<SubtitleStreamInfo> streams = ListSubtitleStreams(mkv);
    // Stops the test on a wrong count, since the next lines index both streams.
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].language, "eng");
    EXPECT_EQ(streams[0].format, "subrip");
    EXPECT_TRUE(streams[0].text);
    EXPECT_EQ(streams[1].language, "");  // "und" is no language
    EXPECT_TRUE(ListSubtitleStreams(avi).empty());
    EXPECT_TRUE(ListSubtitleStreams(folder + "/missing.mkv").empty());

    // Any letter case; .srt before .ass; another name is not the film's.
    EXPECT_EQ(SubtitleFileBeside(mkv), "");
    // cues.srt already lies in this folder, so the empty answer above shows that a subtitle file
    // of another name is not taken.
    ASSERT_TRUE(test::writeTextFile(folder + "/film.ASS", kCue));
    EXPECT_EQ(SubtitleFileBeside(mkv), folder + "/film.ASS");
    // film.ASS stays in place, so the changed answer comes from .srt going before .ass.
    ASSERT_TRUE(test::writeTextFile(folder + "/film.Srt", kCue));
    EXPECT_EQ(SubtitleFileBeside(mkv), folder + "/film.Srt");
    EXPECT_EQ(SubtitleFileBeside(folder + "/other.avi"), "");
}

}  // namespace
}  // namespace velmora
