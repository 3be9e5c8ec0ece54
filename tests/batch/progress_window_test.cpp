#include "batch/progress_text.h"
#include "batch/file_progress_row.h"
#include "batch/progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct LineCase {
    int64_t elapsedMs;
    int64_t framesOut;
    int frameTotal;
    int percent;
    const char* text;
};

TEST(ProgressLineTest, TextAndPercentFromFramesAndElapsedTime)
{
    const LineCase cases[] = {
        // 80 s at half the frames: the total is estimated from the fraction done.
        {80000, 500, 1000, 50, "Total time:00:02:40; Elapsed Time:00:01:20; Finished 50.00%;"},
        // First report: nothing produced yet, so no estimate (no division by zero).
        {120, 0, 1000, 0, "Total time:--:--:--; Elapsed Time:00:00:00; Finished 0.00%;"},
        // More frames than expected: the figures go past 100 percent.
        {10000, 1035, 1000, 103, "Total time:00:00:09; Elapsed Time:00:00:10; Finished 103.50%;"},
        // A range or rate of zero: only the elapsed time, no figures made of a division by 0.
        {65000, 300, 0, 0, "Elapsed Time:00:01:05;"},
        {3723000, 0, -4, 0, "Elapsed Time:01:02:03;"},
        // One frame of millions after an hour: the estimate is held inside the int range.
        {3600000, 1, 2000000000, 0, "Total time:596523:14:07; Elapsed Time:01:00:00; Finished 0.00%;"},
    };
    for (const LineCase& c : cases) {
        const ProgressLine line = FormatProgressLine(c.elapsedMs, c.framesOut, c.frameTotal);
        EXPECT_EQ(line.text.toStdString(), c.text) << c.elapsedMs << " " << c.framesOut;
        EXPECT_EQ(line.percent, c.percent) << c.text;
        EXPECT_LE(line.text.size(), kMaxProgressText);
    }
}

class ProgressWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main_.resize(750, 590);
        main_.show();
    }
    QLabel* times() { return window_.findChild<QLabel*>("timesLabel"); }
    QProgressBar* bar() { return window_.findChild<QProgressBar*>("progressBar"); }
    QPushButton* cancel() { return window_.findChild<QPushButton*>("cancelButton"); }

    QWidget main_;
    ProgressWindow window_{&main_};
};

TEST_F(ProgressWindowTest, ControlsCarryTheirIdentifiers)
{
    ASSERT_TRUE(times() && bar() && cancel());
    EXPECT_EQ(times()->property("controlId").toInt(), 1059);
    EXPECT_EQ(bar()->property("controlId").toInt(), 1003);
    EXPECT_EQ(cancel()->property("controlId").toInt(), 1034);
    EXPECT_EQ(cancel()->text(), "Cancel");
}

TEST_F(ProgressWindowTest, ShowUpdateAndCloseAroundOneFile)
{
    window_.Update(40, "old text");
    window_.Show("Converting /clips/a.avi", ProgressWindow::kStopMode);
    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(window_.windowTitle(), "Converting /clips/a.avi");
    EXPECT_EQ(QApplication::activeModalWidget(), &window_);  // the main window takes no input
    EXPECT_TRUE(times()->text().isEmpty());
    EXPECT_EQ(bar()->minimum(), 1);
    EXPECT_EQ(bar()->maximum(), 100);
    EXPECT_EQ(bar()->value(), 1);

    window_.Update(37, "Finished 37.00%;");
    EXPECT_EQ(bar()->value(), 37);
    EXPECT_EQ(times()->text(), "Finished 37.00%;");
    window_.Update(103, "Finished 103.50%;");
    EXPECT_EQ(bar()->value(), 100);  // stays full past 100 %

    window_.Close();
    EXPECT_FALSE(window_.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    window_.Show("Converting /clips/b.avi", ProgressWindow::kStopMode);  // re-used for the next file
    EXPECT_EQ(bar()->value(), 1);
    EXPECT_TRUE(times()->text().isEmpty());
    window_.Close();
}

TEST_F(ProgressWindowTest, TheNextFileOfARunKeepsTheWindowUp)
{
    window_.Show("Converting /clips/a.avi", ProgressWindow::kStopMode);
    window_.Update(100, "Finished 100.00%;");
    const QPoint where = window_.pos();
    struct ShowCounter : QObject {
        int shows = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            shows += e->type() == QEvent::Show || e->type() == QEvent::Hide;
            return false;
        }
    } counter;
    window_.installEventFilter(&counter);

    window_.Show("Converting /clips/b.avi", ProgressWindow::kStopMode);
    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(window_.windowTitle(), "Converting /clips/b.avi");
    EXPECT_EQ(bar()->value(), 1);
    EXPECT_TRUE(times()->text().isEmpty());
    EXPECT_EQ(window_.pos(), where);
    EXPECT_EQ(QApplication::activeModalWidget(), &window_);
    EXPECT_EQ(counter.shows, 0);  // neither hidden nor shown again
    window_.removeEventFilter(&counter);
    window_.Close();
}

// A report or the next file's start changes the bar's value; the bar is painted with the
// window's next events (the run takes them every 10 ms), together with the text, instead of at
// once inside the engine's loop for every value.
TEST_F(ProgressWindowTest, TheBarIsPaintedWithTheNextEventsNotAtEachValue)
{
    window_.Show("Converting /clips/a.avi", ProgressWindow::kStopMode);
    QApplication::processEvents();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    bar()->installEventFilter(&counter);

    window_.Update(37, "Finished 37.00%;");
    window_.Show("Converting /clips/b.avi", ProgressWindow::kStopMode);
    window_.Update(64, "Finished 64.00%;");
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(bar()->value(), 64);

    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1);  // the last value reaches the screen
    bar()->removeEventFilter(&counter);
    window_.Close();
}

TEST_F(ProgressWindowTest, CancelCloseBoxAndEscapeAskForAStopAndKeepTheWindow)
{
    QSignalSpy stops(&window_, &ProgressWindow::stopRequested);
    window_.Show("Converting x", ProgressWindow::kStopMode);

    QTest::mouseClick(cancel(), Qt::LeftButton);
    QTest::mouseClick(cancel(), Qt::LeftButton);  // twice: two requests
    EXPECT_EQ(stops.count(), 2);
    EXPECT_TRUE(window_.isVisible());

    QCloseEvent closeRequest;
    QApplication::sendEvent(&window_, &closeRequest);
    EXPECT_FALSE(closeRequest.isAccepted());
    EXPECT_EQ(stops.count(), 3);
    EXPECT_TRUE(window_.isVisible());

    QTest::keyClick(&window_, Qt::Key_Escape);
    EXPECT_EQ(stops.count(), 4);
    EXPECT_TRUE(window_.isVisible());
    window_.Close();
}

TEST_F(ProgressWindowTest, OtherModesSendNoStopAndStillSwallowTheClose)
{
    QSignalSpy stops(&window_, &ProgressWindow::stopRequested);
    window_.Show("Converting x", 0);
    QTest::mouseClick(cancel(), Qt::LeftButton);
    QCloseEvent closeRequest;
    QApplication::sendEvent(&window_, &closeRequest);
    EXPECT_FALSE(closeRequest.isAccepted());
    EXPECT_EQ(stops.count(), 0);
    EXPECT_TRUE(window_.isVisible());
    window_.Close();
}

// Files at once: a row per further file, its Cancel naming its place, "Stop all" for the run;
// a dozen at once scroll inside the window, which stays the height of four rows.
TEST_F(ProgressWindowTest, FurtherFilesGetRowsThatScrollAndTheirOwnStops)
{
    QSignalSpy rowStops(&window_, &ProgressWindow::fileStopRequested);
    QSignalSpy allStops(&window_, &ProgressWindow::stopAllRequested);
    window_.Show("Converting /clips/a.avi", ProgressWindow::kStopMode);
    window_.SetStopAllOffered(true);
    const int oneFileHeight = window_.height();
    window_.StartFile(0, "/clips/a.avi");
    window_.StartFile(1, "/clips/1.avi");
    window_.StartFile(2, "/clips/2.avi");
    QApplication::processEvents();
    const int rowHeight = window_.row(1)->sizeHint().height();
    QScrollArea* area = window_.findChild<QScrollArea*>("fileRowsArea");
    ASSERT_TRUE(area);
    EXPECT_EQ(area->height(), 2 * rowHeight) << "two further files show whole";
    const int twoRowsHeight = window_.height();
    EXPECT_GE(twoRowsHeight, oneFileHeight + 2 * rowHeight);
    for (int slot = 3; slot < 12; ++slot)
        window_.StartFile(slot, QString("/clips/%1.avi").arg(slot));
    QApplication::processEvents();
    EXPECT_EQ(window_.busySlots(), 12);
    EXPECT_EQ(window_.row(3)->name(), "/clips/3.avi");
    EXPECT_EQ(area->height(), 4 * rowHeight) << "a dozen show four and scroll";
    EXPECT_EQ(window_.height(), twoRowsHeight + 2 * rowHeight);

    window_.UpdateFile(3, 42, "Finished 42.00%;");
    EXPECT_EQ(window_.row(3)->barPosition(), 42);
    EXPECT_EQ(window_.row(3)->timesText(), "Finished 42.00%;");
    QTest::mouseClick(window_.row(3)->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    ASSERT_EQ(rowStops.count(), 1);
    EXPECT_EQ(rowStops.at(0).at(0).toInt(), 3);
    QPushButton* stopAll = window_.findChild<QPushButton*>("stopAllButton");
    ASSERT_TRUE(stopAll && stopAll->isVisible());
    EXPECT_EQ(stopAll->property("controlId").toInt(), 1100);
    QTest::mouseClick(stopAll, Qt::LeftButton);
    EXPECT_EQ(allStops.count(), 1);

    for (int slot = 1; slot < 12; ++slot)
        window_.EndFile(slot);
    EXPECT_EQ(window_.busySlots(), 1);
    QApplication::processEvents();
    EXPECT_EQ(window_.height(), oneFileHeight) << "back to one file's window";
    window_.Close();
}

}  // namespace
}  // namespace velmora
