// The movie editor driven as a user would: typing times, dragging the slider, OK and Cancel.
#include "preview/movie_editor_dialog.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/app_paths.h"
#include "platform/media/playback_graph.h"
#include "preview/range_slider.h"
#include "sources/hms_time.h"
#include "sources/source_entry.h"
#include "tests/support/qt_printers.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

// Drives the movie editor dialog with real mouse and key events and checks what it shows, which
// messages it raises and what it writes back. The suite makes two clips once; Open fills the
// shared entry, loads it into a fresh dialog and waits until the window is active. Type, Child and
// ExpectSelection then work on that dialog, while prompts collects its messages. The dialog is
// given a pointer to entry, so the tests read the outcome of OK and Cancel straight from entry.
class MovieEditorTest : public ::testing::Test {
protected:
    // Runs once for the suite, so the tests share the clips and must leave them as they are.
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        ASSERT_TRUE(folder->isValid());
        // 30.7 seconds of small moving pictures, no sound.
        test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
        clipSpec.width = 96;
        clipSpec.height = 72;
        clipSpec.fpsNum = 10;
        // The fraction tells the shown time from the stored one: the edits show 00:00:30 while the
        // slider and the entry keep 30.7. At 10 frames a second it comes to 307 whole frames.
        clipSpec.durationSec = 30.7;
        clipSpec.audioCodec.clear();
        videoClip = new QString(folder->path() + "/long.avi");
        std::string error;
        ASSERT_EQ(test::makeClip(clipSpec, videoClip->toStdString(), &error), 0) << error;

        test::ClipSpec sound = test::presetClip(test::ClipKind::Avi);
        // Without a video codec the clip carries sound alone, which the audio-only test relies on.
        sound.videoCodec.clear();
        sound.durationSec = 2.0;
        audioClip = new QString(folder->path() + "/sound.avi");
        ASSERT_EQ(test::makeClip(sound, audioClip->toStdString(), &error), 0) << error;
    }
    static void TearDownTestSuite()
    {
        delete videoClip;
        delete audioClip;
        // Deleting the QTemporaryDir also removes the clips from disk, so it goes after the last
        // use of their paths.
        delete folder;
    }

    // May be called again within a test: it resets entry and replaces the dialog. A default
    // argument is evaluated at each call, so videoClip is read after the suite setup has filled
    // it. The caller has to pass a duration that fits the clip.
    void Open(double start, double end, const QString* clip = videoClip, double duration = 30.7)
    {
        entry.path = *clip;
        entry.duration = duration;
        entry.start = start;
        entry.end = end;
        dialog = std::make_unique<MovieEditorDialog>();
        // The entry must be filled before this call and outlive the dialog; it does, being
        // declared before it and so destroyed after it.
        dialog->LoadItem(3, &entry);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        // A widget has the focus only while its window is active, and Type asserts on the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }

    template <typename T> T* Child(const char* name) const
    {
        // Matches object name and type together, so a widget renamed in the dialog fails here with
        // the old name in the message.
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* Edit(const char* name) const { return Child<QLineEdit>(name); }
    QString LengthText() const { return Child<QLabel>("lengthLabel")->text(); }

    // Clicks into the edit, replaces its text by typing and leaves it with Tab.
    void Type(const char* editName, const QString& text)
    {
        QLineEdit* edit = Edit(editName);
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(edit->hasFocus());
        // The edit already holds a time; with it selected, the first key replaces the text instead
        // of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Leaving the edit is what sets off the check of the typed time. The focus has to move on
        // even when the time is refused.
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_FALSE(edit->hasFocus());
    }

    void ExpectSelection(double l, double r) const
    {
        // Reads the slider's own doubles, which keep the fractions that the edits cut off.
        double gl, gr;
        Child<CRangeSlider>("rangeSlider")->GetSelection(gl, gr);
        EXPECT_DOUBLE_EQ(gl, l);
        EXPECT_DOUBLE_EQ(gr, r);
    }

    static QTemporaryDir* folder;
    static QString* videoClip;
    static QString* audioClip;

    test::AnsweringPrompts prompts;
    SourceEntry entry;
    std::unique_ptr<MovieEditorDialog> dialog;
};

QTemporaryDir* MovieEditorTest::folder = nullptr;
QString* MovieEditorTest::videoClip = nullptr;
QString* MovieEditorTest::audioClip = nullptr;

TEST_F(MovieEditorTest, OpensWithTheEntryTimesAndBothPreviews)
{
    Open(0.0, 30.7);
    EXPECT_EQ(dialog->windowTitle(), "Movie Editor");
    EXPECT_EQ(Edit("minEdit")->text(), "00:00:00");
    EXPECT_EQ(Edit("startEdit")->text(), "00:00:00");
    EXPECT_EQ(Edit("endEdit")->text(), "00:00:30");
    EXPECT_EQ(Edit("maxEdit")->text(), "00:00:30");
    EXPECT_EQ(LengthText(), "Length:  00:00:30");
    ExpectSelection(0.0, 30.7);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('|').toStdString();

    // Each preview shows its frame over its frame control, cued at its end of the range.
    ASSERT_NE(dialog->StartPreview(), nullptr);
    ASSERT_NE(dialog->EndPreview(), nullptr);
    EXPECT_EQ(dialog->StartPreview()->videoWindow()->parentWidget(), Child<QWidget>("startFrame"));
    EXPECT_EQ(dialog->EndPreview()->videoWindow()->parentWidget(), Child<QWidget>("endFrame"));
    // Starts at an impossible position, so a call that sets nothing cannot pass for a right
    // answer.
    ReferenceTime pos = -1;
    dialog->EndPreview()->GetCurrentPosition(&pos);
    // Positions count units of 100 nanoseconds: 30.7 * 10,000,000 = 307,000,000. The two units of
    // slack allow for 30.7 having no exact binary form.
    EXPECT_NEAR(static_cast<double>(pos), 307000000.0, 2.0);
    EXPECT_TRUE(Child<CRangeSlider>("rangeSlider")->isEnabled());
}

TEST_F(MovieEditorTest, TypedTimesAreCheckedWhenTheEditIsLeft)
{
    struct Case {
        const char* name;
        const char* edit;
        const char* text;
        bool accepted;
        const char* shownStart;
        const char* shownEnd;
        const char* length;
    };
    // Each case starts from 5 to 10 seconds and edits one end. A refused time brings the old text
    // back, so its row expects 5 and 10 again; an accepted one changes the length too, as in 20 -
    // 5 = 15.
    const Case cases[] = {
        {"seven characters", "startEdit", "1:00:00", false, "00:00:05", "00:00:10", "Length:  00:00:05"},
        {"start equal to end", "startEdit", "00:00:10", true, "00:00:10", "00:00:10", "Length:  00:00:00"},
        {"start after end", "startEdit", "00:00:20", false, "00:00:05", "00:00:10", "Length:  00:00:05"},
        {"end before start", "endEdit", "00:00:03", false, "00:00:05", "00:00:10", "Length:  00:00:05"},
        {"end past the duration", "endEdit", "00:00:31", false, "00:00:05", "00:00:10", "Length:  00:00:05"},
        {"later end", "endEdit", "00:00:20", true, "00:00:05", "00:00:20", "Length:  00:00:15"},
        {"earlier start", "startEdit", "00:00:02", true, "00:00:02", "00:00:10", "Length:  00:00:08"},
        {"letters", "endEdit", "00:0a:00", false, "00:00:05", "00:00:10", "Length:  00:00:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompts live as long as the test, so messages of the case before would otherwise
        // count for this one.
        prompts.messages.clear();
        Open(5.0, 10.0);
        Type(c.edit, QString::fromLatin1(c.text));
        EXPECT_EQ(prompts.messages, c.accepted ? QStringList() : QStringList{"Error time!"});
        EXPECT_EQ(Edit("startEdit")->text(), c.shownStart);
        EXPECT_EQ(Edit("endEdit")->text(), c.shownEnd);
        EXPECT_EQ(LengthText(), c.length);
        // The last two digits of the shown time are the seconds, "00:00:20" giving 20; this works
        // as long as the table stays below one minute.
        if (c.accepted)
            ExpectSelection(QString(c.shownStart).right(2).toInt(), QString(c.shownEnd).right(2).toInt());
        else
            ExpectSelection(5.0, 10.0);
    }
}

TEST_F(MovieEditorTest, OkWithEqualTimesIsRefusedAndLeavesTheEntry)
{
    Open(5.0, 10.0);
    Type("startEdit", "00:00:10");
    // Equal times pass the check on leaving the edit, so the message below can come only from OK.
    ASSERT_TRUE(prompts.messages.isEmpty());
    QTest::mouseClick(Child<QPushButton>("okButton"), Qt::LeftButton);
    EXPECT_EQ(prompts.messages, QStringList{"Start time = End time!"});
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Rejected is also the result of a dialog that was never closed, so the visibility shows that
    // OK did close it.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_DOUBLE_EQ(entry.start, 5.0);
    EXPECT_DOUBLE_EQ(entry.end, 10.0);
}

TEST_F(MovieEditorTest, OkCopiesTheTimesIntoTheEntryAndCancelDoesNot)
{
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Open(0.0, 30.7);
        Type("startEdit", "00:00:02");
        Type("endEdit", "00:00:04");
        QTest::mouseClick(Child<QPushButton>(ok ? "okButton" : "cancelButton"), Qt::LeftButton);
        EXPECT_EQ(dialog->result(), ok ? QDialog::Accepted : QDialog::Rejected);
        // The typed times reach the entry with OK alone; until then the dialog keeps them to
        // itself.
        EXPECT_DOUBLE_EQ(entry.start, ok ? 2.0 : 0.0);
        EXPECT_DOUBLE_EQ(entry.end, ok ? 4.0 : 30.7);
        EXPECT_TRUE(prompts.messages.isEmpty());
        // Closing releases both previews.
        EXPECT_EQ(dialog->StartPreview(), nullptr);
        EXPECT_EQ(dialog->EndPreview(), nullptr);
    }
}

TEST_F(MovieEditorTest, EndMovedBeforeStartWithShiftArrowsIsRefusedAtOk)
{
    // The ends are 0.2 seconds apart, so a few key steps of the slider carry the end past the
    // start.
    Open(10.0, 10.2);
    CRangeSlider* slider = Child<CRangeSlider>("rangeSlider");
    // With the start at 10 seconds both thumbs lie far to the right of pixel 1, so the press hits
    // neither them nor the selection.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));  // focus, no drag
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(slider, Qt::Key_Left, Qt::ShiftModifier);
    // The arrow keys get round the order check that typed times go through, which leaves it to OK
    // to catch. A step is roughly 0.1 seconds, so four take 10.2 to about 9.8, shown as 00:00:09.
    EXPECT_GT(dialog->StartTime(), dialog->EndTime());
    EXPECT_EQ(Edit("endEdit")->text(), "00:00:09");
    QTest::mouseClick(Child<QPushButton>("okButton"), Qt::LeftButton);
    EXPECT_EQ(prompts.messages, QStringList{"Start time > End time!"});
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_DOUBLE_EQ(entry.start, 10.0);
    EXPECT_DOUBLE_EQ(entry.end, 10.2);
}

TEST_F(MovieEditorTest, MinAndMaxCannotBeChanged)
{
    Open(0.0, 30.7);
    for (const char* name : {"minEdit", "maxEdit"}) {
        QLineEdit* edit = Edit(name);
        const QString before = edit->text();
        QTest::mouseClick(edit, Qt::LeftButton);
        // Two digits and one Backspace cannot cancel out, so an edit that took the keys would end
        // with a different text.
        QTest::keyClicks(edit, "12");
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), before) << name;
    }
}

TEST_F(MovieEditorTest, DraggingTheSelectionMovesBothTimesAndBothPreviews)
{
    Open(5.0, 10.0);
    CRangeSlider* slider = Child<CRangeSlider>("rangeSlider");
    // The thumb boxes used for the grip come from the last paint.
    slider->repaint();
    const QRect l = slider->LeftThumbBox();
    const QRect r = slider->RightThumbBox();
    // The middle of the gap between the thumbs, where a press grips the whole selection. Boxes 6
    // wide at x 21 and 70 would give (28 + 69) / 2 = 48.
    const QPoint grip((l.x() + l.width() + 1 + r.x() - 1) / 2, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(slider, grip + QPoint(95, 0));  // about ten seconds later
    const double start = dialog->StartTime();
    const double end = dialog->EndTime();
    EXPECT_GT(start, 14.0);
    EXPECT_NEAR(end - start, 5.0, 1e-9);
    EXPECT_EQ(Edit("startEdit")->text(), FormatHms(static_cast<int>(start)));
    EXPECT_EQ(Edit("endEdit")->text(), FormatHms(static_cast<int>(end)));

    // The previews move only when the drag ends.
    ReferenceTime pos = -1;
    dialog->StartPreview()->GetCurrentPosition(&pos);
    EXPECT_EQ(pos, 50000000);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, grip + QPoint(95, 0));
    dialog->StartPreview()->GetCurrentPosition(&pos);
    // The release is at the point of the last move, so start still holds. The equality also needs
    // the dialog to cut fractions of a unit just as this cast does.
    EXPECT_EQ(pos, static_cast<ReferenceTime>(start * kUnitsPerSecond));
    dialog->EndPreview()->GetCurrentPosition(&pos);
    EXPECT_EQ(pos, static_cast<ReferenceTime>(end * kUnitsPerSecond));
}

TEST_F(MovieEditorTest, AudioOnlyFileSaysSoAndKeepsTheTimesEditable)
{
    Open(0.0, 2.0, audioClip, 2.0);
    EXPECT_EQ(prompts.messages, QStringList{"This is an audio-only or MIDI file!"});
    // Forgets the message from loading, so the check below speaks for the typing alone.
    prompts.messages.clear();
    EXPECT_TRUE(Edit("startEdit")->isEnabled());
    Type("startEdit", "00:00:01");
    EXPECT_TRUE(prompts.messages.isEmpty());
    QTest::mouseClick(Child<QPushButton>("okButton"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(entry.start, 1.0);
}

TEST_F(MovieEditorTest, TimesShowWholeUnderTheSkin)
{
    QFile skin(programFile(QStringLiteral("plumcrest.smf")));
    ASSERT_TRUE(skin.open(QIODevice::ReadOnly)) << "the skin beside the program";
    // The style sheet belongs to the application and would stay on for later tests; it is taken
    // off at the end.
    qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
    Open(0.0, 30.7);
    for (const char* name : {"minEdit", "startEdit", "endEdit", "maxEdit"}) {
        QLineEdit* edit = Edit(name);
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        // The edit keeps two pixels of margin on either side of its text.
        EXPECT_GE(contents.width() - 4, edit->fontMetrics().horizontalAdvance(edit->text())) << name;
    }
    // The dialog goes first, so its widgets are not restyled when the sheet is removed.
    dialog.reset();
    qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace velmora
