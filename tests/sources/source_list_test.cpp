/*
 * Drives a SourceList against a real QTreeWidget and small clips generated on disk, and checks
 * that tree rows, entries and conversion records stay in step. The fixture stands in for the
 * window around the list: its hooks write to events_ and progress_ and hold the preview state,
 * while prompts_ answers the dialogs. Tests add files through the dialog, a drop or AddFiles, then
 * change settings, trim, move or delete, and read back the row text and the records. Separate
 * tests cover how a row's lines are packed for drawing and how many probe workers are chosen.
 */
#include "sources/source_list.h"
#include "sources/source_row_delegate.h"
#include "sources/parallel_probe.h"

#include "engine/job/conversion_job.h"
#include "platform/app_paths.h"
#include "settings/output_settings.h"
#include "settings/output_tables.h"
#include "sources/row_text.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/clips/test_clip.h"

#include <QApplication>
#include <QtTest/QTest>
#include <cmath>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Three tiny clips of different sizes and lengths, made once for every test here.
class SourceClips {
public:
    static SourceClips& get()
    {
        // Built on the first call and kept until the program exits, so the encoding cost is paid
        // once. Tests share these files and must not alter them; one that needs a damaged file
        // works on a copy.
        static SourceClips clips;
        return clips;
    }
    QString path(int i) const { return paths_[i]; }
    // The name passes for a video but the content is random bytes, so a refusal has to come from
    // probing the file and not from its extension.
    QString notMedia() const { return dir_.filePath("notes.avi"); }

private:
    // Runs after dir_ has been created, which the file paths depend on. A failed clip is reported
    // with ADD_FAILURE because the ASSERT macros return from the function, which a constructor
    // does not allow.
    SourceClips()
    {
        const struct {
            const char* name;
            int width, height;
            double seconds;
        } specs[] = {{"one.avi", 160, 120, 1.0}, {"two.avi", 176, 144, 0.6}, {"three.avi", 128, 96, 1.4}};
        for (const auto& s : specs) {
            test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
            clipSpec.width = s.width;
            clipSpec.height = s.height;
            clipSpec.durationSec = s.seconds;
            const QString path = dir_.filePath(s.name);
            std::string error;
            if (test::makeClip(clipSpec, path.toStdString(), &error) != 0)
                ADD_FAILURE() << error;
            // Added even when making the clip failed, so path(i) keeps its index and stays within
            // the list.
            paths_ << path;
        }
        test::writeRandomFile(notMedia().toStdString(), 4096);
    }
    QTemporaryDir dir_;
    QStringList paths_;
};

class SourceListTest : public ::testing::Test {
protected:
    // The hooks must be in place before a test adds files, since they supply the preview state and
    // decide whether adding goes on.
    void SetUp() override
    {
        setDataFolder(data_.path());
        settings_.outputFolder = "/out/";
        main_.resize(750, 300);
        tree_->setGeometry(18, 26, 685, 167);
        main_.show();
        // The preview hooks read and write plain members, so a test sets previewStatus_ and
        // previewIndex_ to pose as a running preview and reads them afterwards. Closing resets
        // both, as the list expects to find no preview once it has asked for the close.
        list_.setHooks({[this] { events_ << "show loading"; }, [this] { events_ << "hide loading"; },
            [this] { return previewStatus_; }, [this] { return previewIndex_; }, [this](int i) { previewIndex_ = i; },
            [this] {
                events_ << "close preview";
                previewStatus_ = 0;
                previewIndex_ = -1;
            },
            [this](int done, int total) {
                // The return value tells the list whether to go on. With cancelAfter_ at 2 the
                // reports for 0 and 1 files return true and the one for 2 returns false.
                progress_ << QString("%1/%2").arg(done).arg(total);
                return done < cancelAfter_;
            }});
    }
    // Runs before the fixture's members are destroyed, so the data folder setting no longer names
    // data_'s folder when that folder is removed.
    void TearDown() override { setDataFolder(QString()); }

    // A failed ASSERT here leaves only this helper; the calling test carries on with the rows it
    // has.
    void AddThree()
    {
        const SourceClips& clips = SourceClips::get();
        ASSERT_EQ(list_.AddFiles({clips.path(0), clips.path(1), clips.path(2)}), 3);
    }
    void Select(int row) { tree_->setCurrentItem(tree_->topLevelItem(row)); }
    // Reads the order from the entries, not from the tree, so tests compare the rows with it
    // separately.
    QStringList Order() const
    {
        QStringList names;
        for (const SourceEntry& e : list_.entries())
            names << QFileInfo(e.path).fileName();
        return names;
    }

    QTemporaryDir data_;
    test::AnsweringPrompts prompts_;
    QWidget main_;
    // Owned by main_, which deletes it. list_ is declared later and so destroyed earlier, while
    // the tree still exists.
    QTreeWidget* tree_ = new QTreeWidget(&main_);
    OutputSettings settings_;
    ConversionJob job_;
    // Declared after the objects it is given, because members are constructed in declaration
    // order. Tests change settings_ afterwards and expect the rows to follow.
    SourceList list_{tree_, &main_, settings_, job_};
    QStringList events_;
    QStringList progress_;               // "done/total" as adding reported it
    int cancelAfter_ = 1 << 30;          // the user cancels once this many files are in
    int previewStatus_ = 0;
    int previewIndex_ = -1;
};

TEST_F(SourceListTest, AddsChosenFilesWithTextsThumbnailsAndRecords)
{
    const SourceClips& clips = SourceClips::get();
    // The bad file stands second, so the checks below also show that it leaves no gap: clips 1 and
    // 2 must land in rows 1 and 2.
    prompts_.files = {clips.path(0), clips.notMedia(), clips.path(1), clips.path(2)};
    list_.OnButtonaddfile();

    EXPECT_EQ(prompts_.lastFilter, AddFilesFilter());
    // The file that is no video gets no row, and a message that names it.
    EXPECT_EQ(prompts_.decoderDialogs, 0);
    ASSERT_EQ(prompts_.messages.size(), 1);
    EXPECT_EQ(prompts_.messages[0], "This file cannot be added:\n\n" + clips.notMedia() + " (not a video or sound file)");
    ASSERT_EQ(list_.count(), 3);
    ASSERT_EQ(tree_->topLevelItemCount(), 3);
    EXPECT_EQ(events_, QStringList({"show loading", "hide loading"}));

    const char* dimensions[] = {"Dimension:160 x 120   ", "Dimension:176 x 144   ", "Dimension:128 x 96   "};
    for (int i = 0; i < 3; ++i) {
        const QString text = list_.rowText(i);
        EXPECT_TRUE(text.startsWith(dimensions[i])) << text.toStdString();
        EXPECT_TRUE(text.contains("\r\nFrame rate:25.000   Frames:")) << text.toStdString();
        // The last digit is left off because the clips run 1.0, 0.6 and 1.4 seconds and need not
        // end on the same displayed second.
        EXPECT_TRUE(text.contains("Start time:00:00:00 <-> End time:00:00:0")) << text.toStdString();
        EXPECT_TRUE(text.contains("\r\n" + clips.path(i) + "\nOutput filesize: ")) << text.toStdString();

        const SourceEntry& entry = list_.entries()[i];
        EXPECT_EQ(entry.path, clips.path(i));
        EXPECT_GT(entry.duration, 0.3);
        EXPECT_NEAR(entry.end - entry.start, entry.duration, 1e-6);
        ASSERT_EQ(entry.thumbnail.size(), QSize(89, 68));
        // A grabbed picture of the moving pattern, not a blank box.
        QSet<QRgb> colours;
        // Every fourth pixel each way gives 17 rows of 23 samples. A box of one flat colour would
        // put a single value in the set.
        for (int y = 0; y < 68; y += 4)
            for (int x = 0; x < 89; x += 4)
                colours.insert(entry.thumbnail.pixel(x, y));
        EXPECT_GT(colours.size(), 4) << "thumbnail " << i << " looks blank";

        const VideoItemData& record = list_.items()[i];
        EXPECT_EQ(record.sourcePath, clips.path(i));
        // The output name is the output folder plus the base name with a new extension: one.avi
        // becomes /out/one.3gp.
        EXPECT_EQ(record.outputPath, "/out/" + QFileInfo(clips.path(i)).completeBaseName() + ".3gp");
        EXPECT_NEAR(record.frameRate, 25.0, 1e-3);
        EXPECT_EQ(record.start, entry.start);
        EXPECT_EQ(record.end, entry.end);
    }
    EXPECT_EQ(list_.items()[1].width, 176);
    EXPECT_EQ(list_.items()[1].height, 144);

    // A cancelled dialog adds nothing.
    prompts_.files.clear();
    list_.OnButtonaddfile();
    EXPECT_EQ(list_.count(), 3);
    // The second call shows that the dialog did open again and that its empty answer is what left
    // the count at 3.
    EXPECT_EQ(prompts_.openFileCalls, 2);
}

TEST_F(SourceListTest, RecordsComeFromWhatAddingLearnedWithoutOpeningTheFilesAgain)
{
    // A listed file that is no longer a video by the time the records are built: they keep what
    // adding it learned (the engine opens each file afresh as it starts, and says so then).
    QTemporaryDir folder;
    const QString copy = folder.filePath("copy.avi");
    ASSERT_TRUE(QFile::copy(SourceClips::get().path(1), copy));
    prompts_.files = {copy};
    list_.OnButtonaddfile();
    ASSERT_EQ(list_.count(), 1);
    // A copy, not a reference, because GetSourceInformation builds the records again and the old
    // values are needed for comparison.
    const VideoItemData learned = list_.items()[0];
    // Makes sure there is a real value to keep; without it, two records that learned nothing would
    // also compare equal.
    ASSERT_EQ(learned.width, 176);
    QFile damaged(copy);
    // Truncating removes the video data altogether, so probing this file again could not yield the
    // width of 176.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("no longer a video");
    damaged.close();

    list_.GetSourceInformation();
    const VideoItemData& record = list_.items()[0];
    EXPECT_EQ(record.width, learned.width);
    EXPECT_EQ(record.height, learned.height);
    EXPECT_EQ(record.frameRate, learned.frameRate);
    EXPECT_EQ(record.duration, learned.duration);
}

TEST_F(SourceListTest, RefreshFollowsTheSettingsAndTheTrimmedRange)
{
    AddThree();
    settings_.videoBitrate = 200;
    settings_.audioBitrate = 12;
    settings_.channels = 1;
    list_.entryAt(0)->start = 0.25;
    list_.entryAt(0)->end = 0.75;
    // The records are rebuilt from the trimmed entries first, then the texts are made, since the
    // expected text below is computed from the record.
    list_.GetSourceInformation();
    list_.RefreshListText();
    const VideoItemData& record = list_.items()[0];
    EXPECT_EQ(list_.rowText(0), RecordRowText(record, QFileInfo(record.sourcePath).size(), settings_));
    // Half a second at 200 + 12 kbps is 106 kbit; divided by 8192 and raised by 8.5 percent that
    // is 0.014, shown as 0.01M. The untrimmed second would give 0.028, shown as 0.03M, so the
    // check tells the two ranges apart.
    EXPECT_TRUE(list_.rowText(0).endsWith(QString::asprintf("Output filesize: %.2fM", 0.5 * 212 / 8192.0 * 1.085)))
        << list_.rowText(0).toStdString();
}

// A row says when its pictures will come out stretched: the letterbox off and the shape they
// are shown in far from the output size's (a portrait phone clip, a 16:9 DVD, into 176 x 144).
struct StretchCase {
    const char* name;
    int width, height;      // stored
    int rotation;           // display turn
    int sarNum, sarDen;     // pixel shape; 0: square
    bool letterbox;
    const char* expected;   // the row's line; empty: none
};

class StretchedRows : public SourceListTest, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(StretchedRows, SayWhenThePicturesWillBeStretched)
{
    const StretchCase& c = GetParam();
    test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Mp4);
    clipSpec.width = c.width;
    clipSpec.height = c.height;
    clipSpec.durationSec = 0.5;
    clipSpec.rotationDegrees = c.rotation;
    clipSpec.sampleAspectNum = c.sarNum;
    clipSpec.sampleAspectDen = c.sarDen;
    // Named after the case, in a data folder that belongs to this one test run.
    const QString path = data_.filePath(QString::fromLatin1(c.name) + ".mp4");
    std::string error;
    ASSERT_EQ(test::makeClip(clipSpec, path.toStdString(), &error), 0) << error;
    settings_.frameWidth = 176;
    settings_.frameHeight = 144;
    settings_.keepAspect = c.letterbox;
    ASSERT_EQ(list_.AddFiles({path}), 1);
    const QString stretched = QStringLiteral("Stretched: ");
    const QString added = list_.rowText(0);
    list_.GetSourceInformation();
    list_.RefreshListText();
    // The text made while adding and the one made by a refresh must agree, so both are held to the
    // same expectation.
    for (const QString& text : {added, list_.rowText(0)}) {
        if (*c.expected == 0) {
            EXPECT_FALSE(text.contains(stretched)) << text.toStdString();
        } else {
            EXPECT_TRUE(text.contains(QString::fromLatin1(c.expected))) << text.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, StretchedRows,
    ::testing::Values(StretchCase{"portrait_phone", 320, 240, 90, 0, 0, false,
                          "Stretched: shown 0.75:1, made 176 x 144 (1.63 times as wide)"},
        StretchCase{"wide_dvd", 720, 576, 0, 64, 45, false, "Stretched: shown 1.78:1, made 176 x 144 (0.69 times as wide)"},
        StretchCase{"portrait_letterboxed", 320, 240, 90, 0, 0, true, ""},
        StretchCase{"four_by_three", 320, 240, 0, 0, 0, false, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct RowOperationCase {
    const char* name;
    int selected;    // -1: nothing selected
    char operation;  // 'u' up, 'd' down, 'x' delete
    // In these cases 0 is a stopped preview, whose index is left alone by a move; 1 and 2 both
    // count as active and the index follows its file.
    int previewStatus;
    int previewIndexBefore;
    // Base names separated by spaces; the test adds ".avi" to each.
    const char* order;  // file order afterwards
    int previewIndexAfter;
    bool previewClosed;
    // Compared only when it is 0 or more. The negative values, -1 with nothing selected and -2
    // after a deletion, leave the selection unchecked.
    int selectedAfter;
};

// A move swaps two neighbours, so the preview index changes when either of them is previewed.
// Moving row 1 up takes a preview on 1 to 0; moving row 1 down past a previewed row 2 puts that
// preview on 1. Deleting row 0 shifts a preview on 2 to 1.
TEST_F(SourceListTest, MoveAndDeleteKeepThePreviewOnItsFile)
{
    const RowOperationCase cases[] = {
        {"down moves the file", 0, 'd', 0, -1, "two one three", -1, false, 1},
        {"down past the end does nothing", 2, 'd', 1, 2, "one two three", 2, false, 2},
        {"up from the top does nothing", 0, 'u', 1, 0, "one two three", 0, false, 0},
        {"nothing selected", -1, 'd', 1, 0, "one two three", 0, false, -1},
        {"up takes the preview along", 1, 'u', 2, 1, "two one three", 0, false, 0},
        {"the preview moves out of the way", 1, 'd', 1, 2, "one three two", 1, false, 2},
        {"a stopped preview is not followed", 1, 'd', 0, 2, "one three two", 2, false, 2},
        {"delete above the preview", 0, 'x', 2, 2, "two three", 1, false, -2},
        {"delete the previewed file", 1, 'x', 1, 1, "one three", -1, true, -2},
        {"delete below the preview", 2, 'x', 1, 0, "one two", 0, false, -2},
        {"delete with nothing selected", -1, 'x', 1, 0, "one two three", 0, false, -1},
    };
    for (const RowOperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the list through its own deletion, which may call the preview hooks with state
        // from the case before. That is why the preview state is set and events_ cleared only
        // after the three files are back.
        while (list_.count() > 0) {
            Select(0);
            list_.DeleteSelected();
        }
        AddThree();
        tree_->clearSelection();
        // Qt keeps the current item apart from the selection, and the cases with nothing selected
        // need both gone.
        tree_->setCurrentItem(nullptr);
        if (c.selected >= 0)
            Select(c.selected);
        previewStatus_ = c.previewStatus;
        previewIndex_ = c.previewIndexBefore;
        events_.clear();
        // Taken before the operation, so that a moved row can be recognised by its text at its new
        // position.
        const QString textOfSelected = c.selected >= 0 ? list_.rowText(c.selected) : QString();

        if (c.operation == 'u')
            list_.MoveUp();
        if (c.operation == 'd')
            list_.MoveDown();
        if (c.operation == 'x')
            list_.DeleteSelected();

        QStringList expected;
        for (const QString& n : QString(c.order).split(' '))
            expected << n + ".avi";
        EXPECT_EQ(Order(), expected);
        EXPECT_EQ(previewIndex_, c.previewIndexAfter);
        EXPECT_EQ(events_.contains("close preview"), c.previewClosed);
        // Rows, entries and records stay in one order.
        ASSERT_EQ(static_cast<int>(list_.items().size()), list_.count());
        for (int i = 0; i < list_.count(); ++i) {
            EXPECT_EQ(list_.items()[i].sourcePath, list_.entries()[i].path);
            EXPECT_TRUE(list_.rowText(i).contains(list_.entries()[i].path));
        }
        if (c.selectedAfter >= 0) {
            EXPECT_EQ(list_.selectedRow(), c.selectedAfter);
            EXPECT_EQ(list_.rowText(c.selectedAfter), textOfSelected);
        }
    }
    // Deleting the last row closes the preview whatever its state.
    while (list_.count() > 1) {
        Select(0);
        list_.DeleteSelected();
    }
    // Cleared here so that a "close preview" found below can only come from deleting the last row,
    // with the preview already stopped.
    events_.clear();
    previewStatus_ = 0;
    Select(0);
    list_.DeleteSelected();
    EXPECT_EQ(list_.count(), 0);
    EXPECT_TRUE(list_.items().empty());
    EXPECT_TRUE(events_.contains("close preview"));
}

TEST_F(SourceListTest, DroppedFilesAreAddedLikeChosenOnes)
{
    const SourceClips& clips = SourceClips::get();
    QMimeData mime;
    // Two clips, a folder and a web address. The clips are given in the order three, one, so the
    // order check below shows that the drop order is kept.
    mime.setUrls({QUrl::fromLocalFile(clips.path(2)), QUrl::fromLocalFile(clips.path(0)),
        QUrl::fromLocalFile(data_.path()), QUrl("https://example.org/x.avi")});
    // A scroll area receives its drag and drop events through its viewport, so they are sent there
    // and not to the tree.
    QWidget* viewport = tree_->viewport();
    const QPoint at(40, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The files may be added after the drop event has returned, so the event loop is turned until
    // both are in, at most 50 times; the ASSERT then reports a shortfall.
    for (int i = 0; i < 50 && list_.count() < 2; ++i)
        QApplication::processEvents();
    ASSERT_EQ(list_.count(), 2);  // the folder and the web address are left out
    EXPECT_EQ(Order(), QStringList({"three.avi", "one.avi"}));
    EXPECT_EQ(list_.items().size(), 2u);
    EXPECT_EQ(events_, QStringList({"show loading", "hide loading"}));

    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(SourceListTest, RowsArePaintedWithFrameThumbnailAndAlternatingBackground)
{
    tree_->resize(685, 400);  // room for two whole rows
    AddThree();
    // A selection or focus highlight would change the pixels sampled below.
    tree_->clearSelection();
    tree_->setCurrentItem(nullptr);
    tree_->clearFocus();
    // Grabbing the viewport gives the picture the same origin as visualItemRect, so the row
    // rectangles index it directly.
    const QImage shot = tree_->viewport()->grab().toImage();
    const QRect row0 = tree_->visualItemRect(tree_->topLevelItem(0));
    const QRect row1 = tree_->visualItemRect(tree_->topLevelItem(1));
    ASSERT_GE(row0.height(), SourceRowDelegate::kShownFrameHeight);
    // The thumbnail sits in the frame at two thirds of its size: 6 right and 4 below its corner.
    const QImage& thumb = list_.entries()[0].thumbnail;
    const QRect shownThumb = SourceRowDelegate::ShownThumbnailRect();
    // Two thirds of 89 x 68 is 59.3 x 45.3, cut to 59 x 45.
    EXPECT_EQ(shownThumb, QRect(6, 4, 59, 45));
    // Offset 27, 20 in the drawn thumbnail corresponds to 40.5, 30 in the full one, hence the
    // source pixel 40, 30. The tolerance of 24 allows for blending by the scaling.
    const QColor drawn(shot.pixel(row0.left() + shownThumb.left() + 27, row0.top() + shownThumb.top() + 20));
    const QColor source(thumb.pixel(40, 30));
    EXPECT_NEAR(drawn.red(), source.red(), 24);
    EXPECT_NEAR(drawn.green(), source.green(), 24);
    EXPECT_NEAR(drawn.blue(), source.blue(), 24);
    // Far right in the label area: the background only.
    EXPECT_EQ(QColor(shot.pixel(row1.right() - 3, row1.bottom() - 2)), QColor(242, 242, 245));
    EXPECT_NE(QColor(shot.pixel(row0.right() - 3, row0.bottom() - 2)), QColor(242, 242, 245));
}

TEST_F(SourceListTest, LateClockSourceEntersFromZeroToItsLength)
{
    // A camcorder's .mpg whose clock starts at 100 s: its range and its row count from the
    // first picture, so the whole file is what gets converted.
    QTemporaryDir dir;
    const QString path = dir.filePath("camcorder.mpg");
    test::ClipSpec clipSpec = test::presetClip(test::ClipKind::MpegPs);
    clipSpec.durationSec = 6.0;
    clipSpec.clockStartSec = 100.0;
    std::string error;
    ASSERT_EQ(test::makeClip(clipSpec, path.toStdString(), &error), 0) << error;
    ASSERT_EQ(list_.AddFiles({path}), 1);

    const SourceEntry& entry = list_.entries()[0];
    EXPECT_EQ(entry.start, 0.0);
    EXPECT_NEAR(entry.duration, 6.0, 0.1);
    EXPECT_EQ(entry.end, entry.duration);
    const QString text = list_.rowText(0);
    // An end counted on the file's own clock would be near 106 seconds, 00:01:46, and would not
    // match this text.
    EXPECT_TRUE(text.contains("Start time:00:00:00 <-> End time:00:00:0")) << text.toStdString();
    EXPECT_EQ(list_.items()[0].start, 0.0);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The row's lines as drawn: the path first on its own, the rest after one another while they fit.
TEST(SourceRowLines, PathLeadsAndTheOtherLinesShareWhereTheyFit)
{
    const QFontMetrics metrics(QApplication::font());
    const QStringList lines = {"Dimension:160 x 120   File size:0.0M   Duration:00:00:01", "Frame rate:25.000   Frames:26",
        "Start time:00:00:00 <-> End time:00:00:01", "/media/clips/holiday.avi", "Output filesize: 0.02M"};
    // Wide enough for the four remaining lines to be joined into one; the path still keeps a line
    // to itself.
    const int wide = 10000;
    EXPECT_EQ(SourceRowDelegate::PackedLines(lines, "/media/clips/holiday.avi", metrics, wide),
        QStringList({"/media/clips/holiday.avi",
            "Dimension:160 x 120   File size:0.0M   Duration:00:00:01   Frame rate:25.000   Frames:26   "
            "Start time:00:00:00 <-> End time:00:00:01   Output filesize: 0.02M"}));
    // Narrow: each line alone, never cut, the path still first.
    const QStringList narrow = SourceRowDelegate::PackedLines(lines, "/media/clips/holiday.avi", metrics, 10);
    EXPECT_EQ(narrow, QStringList({lines[3], lines[0], lines[1], lines[2], lines[4]}));
    // The width of two of them side by side: pairs.
    const int pair = metrics.horizontalAdvance(lines[0] + "   " + lines[1]);
    EXPECT_EQ(SourceRowDelegate::PackedLines(lines, "/media/clips/holiday.avi", metrics, pair),
        QStringList({lines[3], lines[0] + "   " + lines[1], lines[2] + "   " + lines[4]}));
    // A row without a known path keeps its order.
    EXPECT_EQ(SourceRowDelegate::PackedLines(lines, QString(), metrics, 10), lines);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Adding tells how far it has come, and a cancel keeps what is in and adds nothing more; the
// rows keep the order of the files however the probes finish.
TEST_F(SourceListTest, AddingShowsProgressAndCancelKeepsWhatIsIn)
{
    const SourceClips& clips = SourceClips::get();
    // Each clip appears twice, so this also shows that a file may be listed more than once. The
    // mixed lengths give the probes a chance to finish out of order.
    const QStringList six = {clips.path(2), clips.path(0), clips.path(1), clips.path(2), clips.path(0), clips.path(1)};
    ASSERT_EQ(list_.AddFiles(six), 6);
    QStringList inOrder;
    for (const QString& path : six)
        inOrder << QFileInfo(path).fileName();
    EXPECT_EQ(Order(), inOrder);
    // Progress is reported once before any file is in, which also lets the user cancel at the very
    // start.
    EXPECT_EQ(progress_.front(), "0/6");
    EXPECT_EQ(progress_.back(), "6/6");

    progress_.clear();
    events_.clear();
    // The hook refuses to go on at the second file, so two of the six join the six already listed,
    // making 8. The loading display must still be hidden after the cancel.
    cancelAfter_ = 2;
    EXPECT_EQ(list_.AddFiles(six), 2);
    EXPECT_EQ(list_.entries().size(), 8u);
    EXPECT_EQ(tree_->topLevelItemCount(), 8);
    EXPECT_EQ(progress_.back(), "2/6");
    EXPECT_EQ(events_, QStringList({"show loading", "hide loading"}));
}

struct WorkerCase {
    const char* name;
    // The text put into VELMORA_CPUS, which sets the CPU count for the call under test.
    const char* cpus;
    int files;
    int workers;
};

class ProbeWorkerCount : public testing::TestWithParam<WorkerCase> {};

TEST_P(ProbeWorkerCount, FollowsTheCpusTheProcessMayUse)
{
    const WorkerCase& c = GetParam();
    // A null result means the variable was not set, as opposed to set but empty, and the restore
    // below keeps that difference. The check in between is an EXPECT because an ASSERT would
    // return before the restore.
    const QByteArray was = qgetenv("VELMORA_CPUS");
    setenv("VELMORA_CPUS", c.cpus, 1);
    EXPECT_EQ(ProbeWorkers(c.files), c.workers);
    if (was.isNull())
        unsetenv("VELMORA_CPUS");
    else
        setenv("VELMORA_CPUS", was.constData(), 1);
}

// The results fit the smallest of CPU count, file count and 8, but at least 1: 4 CPUs with 2 files
// give 2, 16 CPUs with 100 files give 8, and no files still give 1.
INSTANTIATE_TEST_SUITE_P(Cpus, ProbeWorkerCount,
    testing::Values(WorkerCase{"one_cpu", "1", 100, 1}, WorkerCase{"two_cpus", "2", 100, 2},
        WorkerCase{"four_cpus_two_files", "4", 2, 2}, WorkerCase{"sixteen_cpus", "16", 100, 8},
        WorkerCase{"no_files", "4", 0, 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A rate asked below what the encoder can make of the file is told in its row before the run,
// with the rate that will come out, and the size estimate follows it; measured afresh for new
// settings, and gone once the ask is above it.
TEST_F(SourceListTest, ARowSaysWhenTheAskIsBelowWhatTheEncoderCanReach)
{
    const SourceClips& clips = SourceClips::get();
    settings_.frameWidth = 176;
    settings_.frameHeight = 144;
    settings_.frameRate = 15;
    settings_.videoCodecIndex = 0;
    settings_.videoBitrate = 3;
    ASSERT_EQ(list_.AddFiles({clips.path(0)}), 1);
    // Reads the row afresh at each call, so it serves both as the condition to wait on and as a
    // plain check.
    const auto says = [&] { return list_.rowText(0).contains("Video: about "); };
    // The measurement may arrive after AddFiles has returned. qWaitFor keeps the event loop
    // running meanwhile, for up to a minute, and stops as soon as the line appears.
    ASSERT_TRUE(QTest::qWaitFor(says, 60000)) << list_.rowText(0).toStdString();
    const VideoItemData& record = list_.items()[0];
    ASSERT_GT(record.floorKbps, 3);
    std::printf("[ floor    ] %s\n", qPrintable(list_.rowText(0)));
    // The measured rate is rounded up for display: a floor of 17.2 would read "about 18 kbps".
    EXPECT_TRUE(list_.rowText(0).contains(QString("Video: about %1 kbps will come out, not 3: at 176 x 144 and 15 fps")
                                              .arg(std::ceil(record.floorKbps))))
        << list_.rowText(0).toStdString();
    // The size estimate must use the rate that will really come out, so it is compared with an
    // estimate made from a copy of the settings asking for that rate.
    OutputSettings reached = settings_;
    reached.videoBitrate = static_cast<int>(std::ceil(record.floorKbps));
    EXPECT_TRUE(list_.rowText(0).endsWith(
        QString("Output filesize: %1M").arg(EstimatedOutputMb(record.end - record.start, reached), 0, 'f', 2)))
        << list_.rowText(0).toStdString();

    // Asked above it: nothing to say.
    settings_.videoBitrate = static_cast<int>(record.floorKbps * 2);
    list_.RefreshListText();
    EXPECT_FALSE(says());
    // Another size: measured again for it.
    settings_.videoBitrate = 3;
    settings_.frameWidth = 128;
    settings_.frameHeight = 96;
    list_.RefreshListText();
    EXPECT_FALSE(says()) << "the measure at 176 x 144 does not hold at 128 x 96";
    ASSERT_TRUE(QTest::qWaitFor(says, 60000)) << list_.rowText(0).toStdString();
    EXPECT_TRUE(list_.rowText(0).contains("at 128 x 96 and 15 fps")) << list_.rowText(0).toStdString();
    // A size limit plans its own rates.
    settings_.sizeLimitKb = 300;
    list_.RefreshListText();
    EXPECT_FALSE(says());
    // H.264's quantiser reaches far lower rates: no floor is measured or told for it.
    settings_.sizeLimitKb = 0;
    settings_.videoCodecIndex = kCodecH264;
    list_.RefreshListText();
    EXPECT_FALSE(says());
}

}  // namespace
}  // namespace velmora
