/*
 * Checks what the source list shows for a video and that it agrees with what a conversion would
 * use. The first tests cover output paths, row texts with their size estimate, the file dialog's
 * filter, thumbnails and row colours. SettingsFor supplies the same bit rates to the path and text
 * tests, so the expected sizes can be worked out by hand. The last test runs a ConversionJob and
 * compares the audio rate in its argument list with the rate inside the estimate.
 */
#include "sources/image_loading.h"
#include "sources/row_text.h"
#include "sources/source_row_delegate.h"

#include "engine/job/conversion_job.h"
#include "settings/job_settings.h"
#include "settings/output_settings.h"

#include <QDir>
#include <QPalette>
#include <QTemporaryDir>
#include <cstring>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// One channel at 12 plus video at 118 makes 130 kbit/s, the rate behind the megabyte figures
// below.
OutputSettings SettingsFor(const QString& folder, int outputType)
{
    OutputSettings s;
    s.outputFolder = folder;
    s.outputTypeIndex = outputType;
    s.channels = 1;
    s.audioBitrate = 12;
    s.videoBitrate = 118;
    return s;
}

TEST(OutputPathTest, FolderTextPlusBaseNamePlusExtension)
{
    struct Case {
        const char* source;
        const char* folder;
        int type;
        const char* output;
    };
    // The base name runs from the last slash to the last dot. Type 0 gives .3gp and type 1 gives
    // .3g2. No separator is added after the folder, so the caller has to supply it.
    const Case cases[] = {
        {"/clips/holiday.avi", "/out/", 0, "/out/holiday.3gp"}, {"/clips/holiday.avi", "/out/", 1, "/out/holiday.3g2"},
        {"/clips/a.b.avi", "/out/", 0, "/out/a.b.3gp"},  // only the last dot ends the name
        {"/clips/noext", "/out/", 0, "/out/.3gp"},       // no dot: empty base name
        {"/clips.d/noext", "/out/", 0, "/out/.3gp"},     // a dot in a folder is no extension
        {"/clips/.hidden", "/out/", 0, "/out/.3gp"}, {"relative.mpg", "/out/", 0, "/out/relative.3gp"},
        {"/clips/x.avi", "/out", 0, "/outx.3gp"},  // the folder text is used as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputPathFor(c.source, SettingsFor(c.folder, c.type)).toStdString(), c.output) << c.source;
}

TEST(RowTextTest, AddedAndRefreshedTextsDescribeTheFile)
{
    MediaFileInfo info;
    // MediaFileInfo is cleared first so that fields not set below are zero and not leftover stack
    // contents.
    std::memset(&info, 0, sizeof info);
    info.width = 160;
    info.height = 120;
    info.size = 3072;  // KB
    info.duration = 3725.5f;
    info.start_time = 1.5f;  // the container's clock: times shown count from the first picture
    info.frame_rate = 25;
    const OutputSettings s = SettingsFor("/out/", 0);
    // (1 x 12 + 118) kbit/s over 3725.5 s, / 8 / 1024, + 8.5 %
    EXPECT_NEAR(EstimatedOutputMb(3725.5, s), 3725.5 * 130 / 8192.0 * 1.085, 1e-9);
    // 3072 KB / 1024 is 3.0M, 3725.5 s is cut to 01:02:05, and 3725.5 x 25 gives 93137.5 frames.
    // The size is 3725.5 x 130 / 8192 x 1.085 = 64.15.
    EXPECT_EQ(AddedRowText("/clips/a.avi", info, s).toStdString(),
        "Dimension:160 x 120   File size:3.0M   Duration:01:02:05\r\n"
        "Frame rate:25.000   Frames:93137.5\r\n"
        "Start time:00:00:00 <-> End time:01:02:05\r\n"
        "/clips/a.avi\nOutput filesize: 64.15M");

    VideoItemData record;
    record.sourcePath = "/clips/a.avi";
    record.width = 176;
    record.height = 144;
    record.duration = 10.9;
    record.frameRate = 29.97;
    record.start = 2.7;
    record.end = 8.2;  // the estimate covers end - start
    // The file size is passed in bytes here, not KB: 1572864 / 1024 / 1024 = 1.5. Times are cut,
    // not rounded, so 10.9 s shows as 10 and 2.7 s as 2. The frame count uses the full length,
    // 10.9 x 29.97 = 326.7, but the estimate uses 8.2 - 2.7 = 5.5 s, which gives 0.09M.
    EXPECT_EQ(RecordRowText(record, 1572864, s).toStdString(),
        "Dimension:176 x 144   File size:1.5M   Duration:00:00:10\r\n"
        "Frame rate:29.970   Frames:326.7\r\n"
        "Start time:00:00:02 <-> End time:00:00:08\r\n"
        "/clips/a.avi\nOutput filesize: 0.09M");
}

TEST(RowTextTest, AddFilesFilterOffersEveryFormatGroup)
{
    const QStringList filters = AddFilesFilter().split(";;");
    // The fourteen entries are the one for all formats, twelve groups and the one for all files.
    ASSERT_EQ(filters.size(), 14);
    EXPECT_EQ(filters[0].toStdString(),
        "All Supported Video Media Format (*.avi *.divx *.div *.xvid *.mpeg *.mpg *.wmv "
        "*.asf *.asx *.rm *.rmvb *.dat *.mov *.swf *.mp4 *.m4v *.3gp *.3g2 *.mkv *.webm *.mts *.m2ts "
        "*.ts *.vob *.flv *.ogv)");
    EXPECT_EQ(filters[11].toStdString(), "\t\t\t\t\tSWF (*.swf) (*.swf)");
    EXPECT_EQ(filters[12].toStdString(),
        "\t\t\t\t\tPhone and camera video (*.mp4; *.m4v; *.3gp; *.3g2; *.mkv; *.webm; *.mts; *.m2ts; "
        "*.ts; *.vob; *.flv; *.ogv) (*.mp4 *.m4v *.3gp *.3g2 *.mkv *.webm *.mts *.m2ts *.ts *.vob *.flv *.ogv)");
    EXPECT_EQ(filters[13].toStdString(), "\t\t\t\t\tAll files (*) (*)");
    // Every pattern of every group is also in the first entry (the MPEG group's "*mpg" lacks
    // its dot and stands for the first entry's "*.mpg").
    const auto patternsOf = [](const QString& filter) {
        // Takes the text after the last opening bracket, drops the closing one and splits at
        // spaces, so the SWF entry yields "*.swf". Labels can hold brackets of their own, which is
        // why the search runs from the end.
        return filter.mid(filter.lastIndexOf('(') + 1).chopped(1).split(' ');
    };
    const QStringList all = patternsOf(filters[0]);
    // Stops before entry 13, whose pattern "*" is not in the first entry.
    for (int i = 1; i < 13; ++i)
        for (const QString& pattern : patternsOf(filters[i]))
            EXPECT_TRUE(all.contains(pattern == "*mpg" ? QString("*.mpg") : pattern)) << pattern.toStdString();
    EXPECT_EQ(filters[4].toStdString(), "\t\t\t\t\tMPEG (*.mpeg; *.mpg) (*.mpeg *mpg)");
    EXPECT_EQ(filters[8].toStdString(), "\t\t\t\t\tReal Player Fomat(*.rm;*.rmvb) (*.rm *.rmvb)");
    // Entry 0 is left out because it has no leading tabs.
    for (int i = 1; i < filters.size(); ++i)
        EXPECT_TRUE(filters[i].startsWith("\t\t\t\t\t")) << i;
}

TEST(LoadImageTest, FitsWithoutEnlargingAndCentres)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        int pw, ph;     // picture
        int w, h;       // box
        QRect painted;  // where the picture lands in the box
    };
    // Offsets are half the free space, rounded down: 68 - 33 leaves 35, so the wide picture starts
    // at 17, and 89 - 34 leaves 55, so the tall one starts at 27.
    const Case cases[] = {
        {320, 120, 89, 68, QRect(0, 17, 89, 33)},  // wide picture: width binds, 120*89/320 = 33
        {100, 200, 89, 68, QRect(27, 0, 34, 68)},  // tall picture: height binds, 100*68/200 = 34
        {40, 30, 89, 68, QRect(24, 19, 40, 30)},   // small picture: not enlarged, centred
        {89, 68, 89, 68, QRect(0, 0, 89, 68)},
    };
    for (const Case& c : cases) {
        QImage picture(c.pw, c.ph, QImage::Format_RGB32);
        picture.fill(Qt::white);
        const QString path = dir.filePath(QString("p%1x%2.png").arg(c.pw).arg(c.ph));
        ASSERT_TRUE(picture.save(path));
        const QImage box = LoadImage(c.w, c.h, path);
        ASSERT_EQ(box.size(), QSize(c.w, c.h));
        // Grows to the smallest rectangle around the bright pixels. The picture is white and the
        // border black, so this is where the picture landed.
        QRect white;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x)
                if (qGray(box.pixel(x, y)) > 128)
                    white |= QRect(x, y, 1, 1);
        EXPECT_EQ(white, c.painted) << c.pw << "x" << c.ph;
        // The corner must be black exactly when the picture does not start there; only the picture
        // that fills the box covers it.
        EXPECT_EQ(box.pixel(0, 0) == qRgb(0, 0, 0), c.painted.topLeft() != QPoint(0, 0));
    }

    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath("red.bmp")));
    // The copy has the same bytes under another extension, so its null result below can come only
    // from the name.
    ASSERT_TRUE(QFile::copy(dir.filePath("red.bmp"), dir.filePath("red.xyz")));
    EXPECT_FALSE(LoadImage(89, 68, dir.filePath("red.bmp")).isNull());
    EXPECT_TRUE(LoadImage(89, 68, dir.filePath("red.xyz")).isNull());  // not an image extension
    EXPECT_TRUE(LoadImage(89, 68, dir.filePath("missing.bmp")).isNull());
    EXPECT_TRUE(LoadImage(89, 68, dir.filePath("red")).isNull());  // no extension at all
}

TEST(RowColoursTest, AlternateWhileNotSelectedAndShowTheSelection)
{
    // The five colours all differ, so each check shows which palette role was used.
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(255, 255, 250));
    palette.setColor(QPalette::Button, QColor(200, 200, 200));
    palette.setColor(QPalette::ButtonText, QColor(10, 10, 10));
    palette.setColor(QPalette::HighlightedText, QColor(250, 250, 250));
    palette.setColor(QPalette::Highlight, QColor(123, 58, 128));
    using D = SourceRowDelegate;
    EXPECT_EQ(D::ColoursFor(0, false, true, palette).background, QColor(255, 255, 250));
    // An unselected odd row has a shade of its own, which is none of the colours set above.
    EXPECT_EQ(D::ColoursFor(1, false, true, palette).background, QColor(242, 242, 245));
    EXPECT_EQ(D::ColoursFor(2, false, false, palette).background, QColor(255, 255, 250));
    EXPECT_EQ(D::ColoursFor(3, false, false, palette).text, QColor(10, 10, 10));
    EXPECT_EQ(D::ColoursFor(1, true, true, palette).background, QColor(123, 58, 128));
    EXPECT_EQ(D::ColoursFor(0, true, true, palette).background, QColor(123, 58, 128));
    EXPECT_EQ(D::ColoursFor(0, true, true, palette).text, QColor(250, 250, 250));
    // For a selected row the third argument decides: true gives the highlight colours, false the
    // button colours. For unselected rows the checks above give Base for an even row with either
    // value.
    EXPECT_EQ(D::ColoursFor(1, true, false, palette).background, QColor(200, 200, 200));
    EXPECT_EQ(D::ColoursFor(1, true, false, palette).text, QColor(10, 10, 10));
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// One meaning for the audio bit rate: the row reckons the size with the rate the run hands the
// engine, for one channel and for two.
class AudioRateMeaning : public testing::TestWithParam<int> {};

TEST_P(AudioRateMeaning, TheRowsEstimateAndTheArgumentVectorAgree)
{
    OutputSettings settings;
    settings.channels = GetParam();
    settings.audioBitrate = 12;
    // With no video rate the estimate holds sound only, so it can be turned back into an audio
    // rate.
    settings.videoBitrate = 0;
    ConversionJob job;
    copyOutputSettings(settings, job);
    // The folder does not exist, so the run has nothing to convert; the test needs only the
    // argument list that Run leaves in m_args.
    job.SetSourcePath("/nonexistent-velmora-folder/clip.avi");
    job.SetOutputPath("/nonexistent-velmora-folder/clip.3gp");
    job.m_dEndTime = 10;
    // Keeps what the run prints to stderr out of the test's output.
    testing::internal::CaptureStderr();
    job.Run();
    testing::internal::GetCapturedStderr();
    int ab = -1;
    // Starts after the first argument and stops one short of the end, so reading the value after
    // "-ab" stays inside the list. If the option is absent, ab stays -1 and the check below fails.
    for (int i = 1; i + 1 < job.m_args.Count(); ++i)
        if (std::strcmp(job.m_args.At(i), "-ab") == 0)
            ab = std::atoi(job.m_args.At(i + 1));
    ASSERT_GT(ab, 0);
    // The rate is divided by the channel count: 12 for mono, 6 for stereo.
    EXPECT_EQ(ab, 12 / GetParam());
    // MB = seconds x kbit/s / 8 / 1024 x 1.085
    const double reckonedKbps = EstimatedOutputMb(100, settings) / 100 * 8192 / 1.085;
    // The 100 s used for the estimate cancel out, so they need not match the job's 10 s.
    EXPECT_NEAR(reckonedKbps, ab, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Channels, AudioRateMeaning, testing::Values(1, 2),
    [](const testing::TestParamInfo<int>& channels) { return channels.param == 1 ? "mono" : "stereo"; });

}  // namespace
}  // namespace velmora
