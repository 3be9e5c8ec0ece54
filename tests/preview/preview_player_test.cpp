// The embedded preview on real clips, driven through its buttons and slider.
#include "preview/preview_player.h"

#include <QFileInfo>
#include <QFrame>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/app_paths.h"
#include "platform/media/media_detector.h"
#include "platform/media/playback_graph.h"
#include "platform/media/video_window.h"
#include "tests/support/qt_printers.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/clips/test_clip.h"
#include "tests/support/picture_area.h"

namespace velmora {
namespace {

// Mean absolute difference of two pictures of the same size, per channel (0 ... 255).
double Difference(const QImage& a, const QImage& b)
{
    // One common format makes the channels comparable whatever the sources use, and b is brought
    // to the size of a, so a grab at another scale can still be compared.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32).scaled(x.size());
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // Three channels for each pixel: pictures that differ by 30 in red alone give 10, black
    // against white gives 255. An empty first picture gives 0 / 0, which fails both "less than"
    // and "greater than" checks.
    return sum / (3.0 * x.width() * x.height());
}

// Puts a PreviewPlayer into a small window of its own, with a list, a screen frame, two buttons, a
// label and a slider, and lets the tests work it through these widgets. The player reaches the
// list only through the callbacks in PreviewListAccess. Rows 0, 1 and 2 are the four-second, the
// one-second and the widescreen clip.
class PreviewPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        ASSERT_TRUE(folder->isValid());
        std::string error;
        // Four seconds of moving pictures, and a one-second clip with sound to play to its end.
        test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
        clipSpec.fpsNum = 10;
        clipSpec.durationSec = 4.0;
        clipSpec.audioCodec.clear();
        longClip = new QString(folder->path() + "/four.avi");
        ASSERT_EQ(test::makeClip(clipSpec, longClip->toStdString(), &error), 0) << error;
        // Starts again from the preset, because the spec above has lost its audio codec and this
        // clip needs sound.
        clipSpec = test::presetClip(test::ClipKind::Avi);
        clipSpec.durationSec = 1.0;
        shortClip = new QString(folder->path() + "/one.avi");
        ASSERT_EQ(test::makeClip(clipSpec, shortClip->toStdString(), &error), 0) << error;
        clipSpec = test::widescreenDvdClip(2.0);
        wideClip = new QString(folder->path() + "/wide.mpg");
        ASSERT_EQ(test::makeClip(clipSpec, wideClip->toStdString(), &error), 0) << error;
    }
    static void TearDownTestSuite()
    {
        delete longClip;
        delete shortClip;
        delete wideClip;
        delete folder;
    }

    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        // The layout hands the widgets added to it over to the window, which then owns them; the
        // raw pointers in the fixture are good until the window goes.
        auto* layout = new QVBoxLayout(window.get());
        list = new QListWidget;
        list->addItems({*longClip, *shortClip, *wideClip});
        screen = new QFrame;
        // The same size as in Background() and FrameAt(), so pictures of the screen compare pixel
        // by pixel.
        screen->setFixedSize(287, 200);
        play = new CImageButton;
        stop = new CImageButton;
        label = new QLabel(QStringLiteral("00:00:00"));
        slider = new QSlider(Qt::Horizontal);
        // A fixed width makes the drag targets known: three quarters is pixel 144, a half is 96.
        slider->setFixedWidth(192);
        for (QWidget* w : std::initializer_list<QWidget*>{list, screen, play, stop, label, slider})
            layout->addWidget(w);

        PreviewControls controls;
        controls.mainWindow = window.get();
        controls.screen = screen;
        controls.playButton = play;
        controls.stopButton = stop;
        controls.timeLabel = label;
        controls.slider = slider;
        PreviewListAccess access;
        // Gives the lowest selected row, or -1 when nothing is selected. The selection model
        // promises no order, hence the search. The callbacks read the fixture's list, so the list
        // must outlive the player.
        access.firstSelectedRow = [this] {
            int first = -1;
            for (const QModelIndex& index : list->selectionModel()->selectedRows())
                if (first < 0 || index.row() < first)
                    first = index.row();
            return first;
        };
        access.rowCount = [this] { return list->count(); };
        access.clearHotItem = [] {};
        // The items' text is the full path of the clip, so it serves as the source path directly.
        access.sourcePath = [this](int row) { return list->item(row)->text(); };
        player = std::make_unique<PreviewPlayer>(controls, access);
        // Green stands for play and blue for pause, so the colour of the button tells which
        // picture it shows. Magenta is the colour to be made transparent.
        player->SetButtonImages(Square(Qt::green), Square(Qt::blue), QColor(255, 0, 255));
        player->SetUpControls();

        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The tests begin without a selected row; the one that clicks Play without a selection
        // depends on it.
        list->clearSelection();
    }

    void TearDown() override
    {
        // The player holds pointers to the window's widgets, so it has to go before them.
        player.reset();
        window.reset();
    }

    // In the list's default single selection mode, a new current row also takes the selection from
    // the old one.
    void Select(int row) { list->setCurrentRow(row); }

    // A 22-pixel picture of one colour on a magenta (transparent) ground.
    static QImage Square(Qt::GlobalColor color)
    {
        QImage image(22, 22, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 255));
        // The coloured square covers 4 to 17 in both directions, so the pixel at (11, 11) that the
        // tests read lies well inside it.
        for (int y = 4; y < 18; ++y)
            for (int x = 4; x < 18; ++x)
                image.setPixelColor(x, y, color);
        return image;
    }

    // The colour in the middle of the play button's present picture.
    QRgb PlayButtonColour() const { return play->CurrentImage().toImage().pixel(11, 11) & 0xFFFFFF; }

    // Grabbing a widget paints its visible children too, so a video window left showing over the
    // screen would be in the picture.
    QImage Screen() const { return screen->grab().toImage(); }

    static QImage Background() { return QImage(programFile(QStringLiteral("ScreenBackground.bmp"))).scaled(287, 200); }

    // The picture of the long clip at the given time, as the detector grabs it.
    static QImage FrameAt(double seconds)
    {
        // A way to the frame that does not go through the player, so its pictures can be checked
        // against it.
        MediaDetector detector;
        EXPECT_EQ(detector.put_Filename(*longClip), kHrOk);
        QImage image;
        EXPECT_EQ(detector.GetBitmapBits(seconds, 287, 200, &image), kHrOk);
        return image;
    }

    ReferenceTime Position() const
    {
        // Needs a loaded graph: one exists from the first play and is still there after Stop, but
        // not after ClosePreview.
        ReferenceTime pos = -1;
        player->Graph()->GetCurrentPosition(&pos);
        return pos;
    }

    // Drags the slider's handle to x (pixels in the slider) with the mouse.
    void DragSliderTo(int x)
    {
        // The style needs range, position and orientation to work out where the handle is; the
        // option is filled by hand because the slider's own initStyleOption is protected.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        const QRect handle =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        // The press must land on the handle itself; beside it the slider would not start a drag.
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle.center());
        const int steps = 4;
        // Moves in equal steps like a hand would: from 10 to 90 the points are 30, 50, 70 and 90.
        // Multiplying before dividing makes the last step end exactly on x.
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(
                slider, QPoint(handle.center().x() + (x - handle.center().x()) * i / steps, handle.center().y()));
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, handle.center().y()));
    }

    static QTemporaryDir* folder;
    static QString* longClip;
    static QString* shortClip;
    static QString* wideClip;

    test::AnsweringPrompts prompts;
    std::unique_ptr<QWidget> window;
    QListWidget* list = nullptr;
    QFrame* screen = nullptr;
    CImageButton* play = nullptr;
    CImageButton* stop = nullptr;
    QLabel* label = nullptr;
    QSlider* slider = nullptr;
    std::unique_ptr<PreviewPlayer> player;
};

QTemporaryDir* PreviewPlayerTest::folder = nullptr;
QString* PreviewPlayerTest::longClip = nullptr;
QString* PreviewPlayerTest::shortClip = nullptr;
QString* PreviewPlayerTest::wideClip = nullptr;

TEST_F(PreviewPlayerTest, StartsWithTheBackgroundAndTheControlsSetUp)
{
    // Without the picture file the comparisons with the background would mean nothing, so the test
    // stops here.
    ASSERT_FALSE(Background().isNull()) << "ScreenBackground.bmp beside the program";
    EXPECT_LT(Difference(Screen(), Background()), 2.0);
    // The slider counts in percent of the clip's duration, not in seconds.
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->pageStep(), 5);
    EXPECT_EQ(play->toolTip(), "Play");
    EXPECT_EQ(stop->toolTip(), "Stop");
    EXPECT_EQ(PlayButtonColour(), 0x00FF00u);
}

TEST_F(PreviewPlayerTest, PlayWithoutSelectionDoesNothing)
{
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(player->Status(), PreviewPlayer::kStopped);
    EXPECT_EQ(player->Graph(), nullptr);
    EXPECT_EQ(player->PreviewIndex(), -1);
}

TEST_F(PreviewPlayerTest, PlayPauseResumeStop)
{
    Select(0);
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_NE(player->Graph(), nullptr);
    EXPECT_EQ(player->Status(), PreviewPlayer::kPlaying);
    EXPECT_EQ(player->PreviewIndex(), 0);
    EXPECT_EQ(player->PreviewFile(), *longClip);
    EXPECT_TRUE(player->IsTimerRunning());
    EXPECT_EQ(play->toolTip(), "Pause");
    EXPECT_EQ(PlayButtonColour(), 0x0000FFu);
    EXPECT_TRUE(slider->isEnabled());
    QWidget* video = player->Graph()->videoWindow();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->parentWidget(), screen);
    // The video window lies over the screen frame and fills it.
    EXPECT_EQ(video->geometry(), screen->rect());

    // The timer moves the slider and the label while it plays.
    EXPECT_TRUE(QTest::qWaitFor([&] { return slider->value() >= 25; }, 5000));
    // On a four-second clip, 25 percent is 1.0 second. The label drops fractions, so it reads the
    // same up to 49 percent.
    EXPECT_EQ(label->text(), "00:00:01");

    // Pause: the frame at the pause position is written privately and painted on the screen.
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(player->Status(), PreviewPlayer::kPaused);
    EXPECT_FALSE(player->IsTimerRunning());
    EXPECT_EQ(play->toolTip(), "Play");
    EXPECT_EQ(PlayButtonColour(), 0x00FF00u);
    const QString snapshot = PreviewPlayer::SnapshotPath();
    ASSERT_TRUE(QFileInfo::exists(snapshot));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The folder holding the snapshot grants nothing to group or others, which keeps the file
    // private whatever its own permissions are.
    EXPECT_EQ(QFileInfo(QFileInfo(snapshot).path()).permissions() & others, QFileDevice::Permissions());
    const double pausedAt = Position() / 1e7;
    const QImage paused = Screen();
    // Compares with a frame fetched separately at the same time. The slack allows for small
    // differences between the two ways of decoding and scaling.
    EXPECT_LT(Difference(paused, FrameAt(pausedAt)), 6.0);
    // The reverse check: the background must be gone from the screen, by a margin far above the
    // slack used for equal pictures.
    EXPECT_GT(Difference(paused, Background()), 20.0);
    // The video window shows the same buffer over the screen.
    EXPECT_LT(Difference(video->grab().toImage(), paused), 2.0);

    // Resume.
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(player->Status(), PreviewPlayer::kPlaying);
    EXPECT_TRUE(player->IsTimerRunning());
    EXPECT_EQ(play->toolTip(), "Pause");
    // Moving 0.3 seconds past the pause shows that the clock runs again, not just that the status
    // has changed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Position() / 1e7 > pausedAt + 0.3; }, 5000));

    // Stop: position, slider and label back to the start, the background picture shown.
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(player->Status(), PreviewPlayer::kStopped);
    EXPECT_FALSE(player->IsTimerRunning());
    EXPECT_EQ(player->PreviewIndex(), -1);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(label->text(), "00:00:00");
    EXPECT_EQ(play->toolTip(), "Play");
    // Stop rewinds the graph but keeps it loaded, so its position can still be read here.
    EXPECT_EQ(Position(), 0);
    EXPECT_LT(Difference(Screen(), Background()), 2.0);
}

TEST_F(PreviewPlayerTest, PlaysToTheEndAndStops)
{
    Select(1);
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_EQ(player->Status(), PreviewPlayer::kPlaying);
    // The status can change before the controls are reset, so the test waits for the status first
    // and then for the tool tip; the checks after that rely on both.
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->Status() == PreviewPlayer::kStopped; }, 8000));
    // The playback-complete event finishes the stop: pictures, label, background.
    EXPECT_TRUE(QTest::qWaitFor([&] { return play->toolTip() == "Play"; }, 5000));
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(label->text(), "00:00:00");
    EXPECT_FALSE(player->IsTimerRunning());
    EXPECT_LT(Difference(Screen(), Background()), 2.0);
}

TEST_F(PreviewPlayerTest, DraggingTheSliderWhilePausedShowsTheFrameUnderIt)
{
    Select(0);
    QTest::mouseClick(play, Qt::LeftButton);
    QTest::mouseClick(play, Qt::LeftButton);  // paused near the start
    ASSERT_EQ(player->Status(), PreviewPlayer::kPaused);
    // Kept to show later that the drag has really changed the picture.
    const QImage before = Screen();

    DragSliderTo(slider->width() * 3 / 4);
    EXPECT_EQ(player->Status(), PreviewPlayer::kPaused);  // the drag does not change it
    const int p = slider->value();
    EXPECT_GT(p, 50);
    // The same whole-number arithmetic as expected of the player: at 75 percent of 40,000,000
    // units this gives 30,000,000, which the label shows as 00:00:03.
    const ReferenceTime expected = player->Duration() * p / 100;
    EXPECT_EQ(Position(), expected);
    EXPECT_EQ(label->text(), QString::asprintf("00:00:%02d", static_cast<int>(expected / 10000000)));
    const QImage after = Screen();
    // The slider and label could be right over a stale picture, so the screen is compared with the
    // frame at the new time.
    EXPECT_LT(Difference(after, FrameAt(expected / 1e7)), 6.0);
    EXPECT_GT(Difference(after, before), 5.0);
    long state = -1;
    // Asks the graph itself, since the player's status alone would not show that the drag had left
    // it running.
    player->Graph()->GetState(100, &state);
    EXPECT_EQ(state, kStatePaused);
}

TEST_F(PreviewPlayerTest, DraggingWhilePlayingResumesAtTheEnd)
{
    Select(0);
    QTest::mouseClick(play, Qt::LeftButton);
    DragSliderTo(slider->width() / 2);
    long state = -1;
    player->Graph()->GetState(100, &state);
    EXPECT_EQ(state, kStateRunning);
    EXPECT_EQ(player->Status(), PreviewPlayer::kPlaying);
    // The drag aims at half the clip. Ten percent of slack covers the offset between mouse and
    // value; there is no upper limit because playback goes on after the release.
    EXPECT_GE(Position(), player->Duration() * 40 / 100);
}

TEST_F(PreviewPlayerTest, PlayLoadsTheSelectedRowAfterAStop)
{
    Select(0);
    QTest::mouseClick(play, Qt::LeftButton);
    // Stopping first matters: a click on Play while a clip is playing would pause it instead of
    // loading the new row.
    QTest::mouseClick(stop, Qt::LeftButton);
    Select(1);
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(player->PreviewFile(), *shortClip);
    EXPECT_EQ(player->PreviewIndex(), 1);
    // While playing, the play button only pauses: the selection does not matter.
    Select(0);
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(player->Status(), PreviewPlayer::kPaused);
    EXPECT_EQ(player->PreviewFile(), *shortClip);
}

TEST_F(PreviewPlayerTest, ClosePreviewReleasesEverything)
{
    Select(0);
    QTest::mouseClick(play, Qt::LeftButton);
    // A QPointer turns null when its widget is deleted, so the check below proves that the window
    // is gone and not merely hidden.
    QPointer<QWidget> video = player->Graph()->videoWindow();
    player->ClosePreview();
    EXPECT_EQ(player->Graph(), nullptr);
    EXPECT_EQ(player->Status(), PreviewPlayer::kStopped);
    EXPECT_FALSE(player->IsTimerRunning());
    EXPECT_TRUE(video.isNull());
    EXPECT_EQ(play->toolTip(), "Play");
    EXPECT_LT(Difference(Screen(), Background()), 2.0);
}

TEST_F(PreviewPlayerTest, LabelShowsPositionsPastAnHour)
{
    Select(0);
    QTest::mouseClick(play, Qt::LeftButton);
    // Paused, so that the timer does not overwrite the label between the calls below.
    QTest::mouseClick(play, Qt::LeftButton);
    // 3600 + 120 + 3 = 3723 seconds, shown as 01:02:03. The LL suffix keeps the product in 64
    // bits, as it is far beyond 32.
    player->UpdatePosition((3600LL + 2 * 60 + 3) * kUnitsPerSecond);
    EXPECT_EQ(label->text(), "01:02:03");
    // Hours are not wrapped or cut to two digits; the label grows instead.
    player->UpdatePosition(100LL * 3600 * kUnitsPerSecond);
    EXPECT_EQ(label->text(), "100:00:00");
}

TEST_F(PreviewPlayerTest, AWidescreenDvdPlaysAndPausesInItsShapeAsShown)
{
    // Measures the picture itself and not the whole grab. The 287 x 200 screen is narrower in
    // shape than 16:9, so a picture 287 wide should be about 161 high: 287 / 161 = 1.783, within
    // two percent of 1.778.
    auto expectWide = [](const QImage& image, const char* when) {
        const QRect area = test::PictureArea(image);
        EXPECT_NEAR(static_cast<double>(area.width()) / area.height(), 16.0 / 9.0, 16.0 / 9.0 * 0.02)
            << when << ": " << area.width() << " x " << area.height();
    };
    Select(2);
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_EQ(player->Status(), PreviewPlayer::kPlaying);
    auto* video = qobject_cast<VideoWindow*>(player->Graph()->videoWindow());
    ASSERT_NE(video, nullptr);
    // Before some pictures have arrived there is nothing in the video window to measure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->pictureCount() > 2; }, 5000));
    expectWide(video->grab().toImage(), "playing");

    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_EQ(player->Status(), PreviewPlayer::kPaused);
    // While paused the picture comes from the snapshot painted on the screen, a separate path that
    // has to keep the shape as well.
    expectWide(Screen(), "paused");
}

}  // namespace
}  // namespace velmora
