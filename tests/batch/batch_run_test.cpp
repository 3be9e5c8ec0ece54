#include "batch/batch_run.h"

#include "base/av_handles.h"
#include "base/debug_log.h"
#include "batch/file_progress_row.h"
#include "batch/power_off_countdown.h"
#include "batch/progress_window.h"
#include "ui_power_off_countdown.h"
#include "engine/job/conversion_job.h"
#include "platform/app_paths.h"
#include "platform/desktop_notifier.h"
#include "platform/power_off.h"
#include "settings/output_settings.h"
#include "sources/source_list.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/clips/test_clip.h"
#include "tests/support/session_bus.h"
#include "tests/support/media_info_field.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <iostream>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

namespace velmora {
namespace {

// Stands in for the system's power-off and notes when it was asked.
class TestPowerOff : public PowerOff {
public:
    explicit TestPowerOff(QStringList& events) : events_(events) { setPowerOff(this); }
    ~TestPowerOff() override { setPowerOff(nullptr); }
    int requestShutdown(QString* why) override
    {
        events_ << "shut down";
        if (!refusal.isEmpty() && why)
            *why = refusal;
        return refusal.isEmpty() ? 1 : 0;
    }
    QString refusal;  // what the system says when it refuses; empty: it accepts

private:
    QStringList& events_;
};

// Frames the libraries decode from the file's video stream, or its sound stream when it has no
// picture (a run stopped at once may have written sound only); negative when the file cannot be
// opened or holds neither.
int DecodedFrames(const QString& path)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return -1;
    InputFilePtr file(raw);
    if (avformat_find_stream_info(file.get(), nullptr) < 0)
        return -1;
    const AVCodec* codec = nullptr;
    int index = av_find_best_stream(file.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0)
        index = av_find_best_stream(file.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || codec == nullptr)
        return -1;
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), file->streams[index]->codecpar);
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return -1;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    int pictures = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0)
            ++pictures;
    };
    while (av_read_frame(file.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) == 0)
            drain();
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return pictures;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class BatchRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        setDataFolder(dir_.filePath("data"));
        settings_.frameWidth = 176;
        settings_.frameHeight = 144;
        settings_.videoCodecIndex = 0;
        settings_.frameRate = 25.0;
        settings_.videoBitrate = 64;
        settings_.audioBitrate = 12;
        settings_.channels = 1;
        settings_.sampleRate = 8000;
        settings_.fileNumber = 20005;
        main_.resize(750, 300);
        main_.show();
        prompts_.onMessage = [this](const QString& text) { events_ << "message: " + text; };
        run_.setPowerOffCountdown([this](const QString& summary) {
            events_ << "count down";
            countdownSummary_ = summary;
            return countdownRunsOut_;
        });
        run_.setClosePreview([this] { events_ << "close preview"; });
        // These tests follow one file at a time through the run; several at once have their own.
        run_.setMostFilesAtOnce(1);
    }
    void TearDown() override { setDataFolder(QString()); }

    // Tiny clips: short and small, so a run of three takes a moment.
    QString MakeClip(const QString& name, double seconds)
    {
        test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
        clipSpec.width = 160;
        clipSpec.height = 120;
        clipSpec.durationSec = seconds;
        const QString path = dir_.filePath(name);
        std::string error;
        EXPECT_EQ(test::makeClip(clipSpec, path.toStdString(), &error), 0) << error;
        return path;
    }
    void Add(const QStringList& paths) { ASSERT_EQ(sources_.AddFiles(paths), paths.size()); }

    // Runs `press` on the window's thread once the engine has read `packets` packets of record
    // `index`, holding that file's conversion until it has run: what it does lands at that point
    // of the file, however fast the machine.
    void ActWhen(int index, int64_t packets, std::function<void()> press)
    {
        acted_ = false;
        run_.setPacketHook([this, index, packets, press](int file, int64_t read) {
            if (file != index || read < packets || acted_.exchange(true))
                return;
            QSemaphore done;
            QMetaObject::invokeMethod(
                &main_,
                [&] {
                    press();
                    done.release();
                },
                Qt::QueuedConnection);
            done.acquire();
        });
    }
    void ClickCancel()
    {
        QPushButton* cancel = progress_.findChild<QPushButton*>("cancelButton");
        ASSERT_TRUE(cancel);
        cancel->click();
    }

    QTemporaryDir dir_;
    std::atomic<bool> acted_{false};
    test::AnsweringPrompts prompts_;
    QStringList events_;
    bool countdownRunsOut_ = true;  // what the power-off count down ends with
    QString countdownSummary_;      // what the count down showed beside it
    TestPowerOff powerOff_{events_};
    QWidget main_;
    QTreeWidget* tree_ = new QTreeWidget(&main_);
    OutputSettings settings_;
    ConversionJob job_;
    ProgressWindow progress_{&main_};
    SourceList sources_{tree_, &main_, settings_, job_};
    BatchRun run_{&main_, sources_, settings_, job_, progress_};
};

TEST_F(BatchRunTest, ConvertsEveryFileIntoANewNestedFolder)
{
    Add({MakeClip("first.avi", 0.6), MakeClip("second.mpg.avi", 0.4), MakeClip("third.avi", 0.6)});
    // Two missing levels, and no separator at the end of the text.
    settings_.outputFolder = dir_.filePath("out/phone");
    settings_.shutDown = true;
    // An empty range: no frame total to measure against (the engine converts the whole file).
    sources_.entryAt(2)->end = sources_.entryAt(2)->start;
    QStringList captions, progressTexts;
    QObject::connect(&run_, &BatchRun::fileStarted, [&](int, const QString&) {
        captions << progress_.windowTitle();
        EXPECT_TRUE(progress_.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &progress_);
    });
    QObject::connect(&run_, &BatchRun::fileFinished, [&](int, int) { progressTexts << progress_.timesText(); });

    run_.OnBtnStartconvert();

    EXPECT_EQ(settings_.outputFolder, dir_.filePath("out/phone") + "/");
    EXPECT_EQ(captions,
        QStringList({"Converting " + dir_.filePath("first.avi"), "Converting " + dir_.filePath("second.mpg.avi"),
            "Converting " + dir_.filePath("third.avi")}));
    EXPECT_FALSE(progress_.isVisible());
    EXPECT_FALSE(run_.isRunning());
    EXPECT_EQ(run_.lastResults(), (std::vector<int>{2, 2, 2}));
    // The engine's reports reach the window, the last one at the end of each file; the third
    // (no frame total) shows its elapsed time only.
    ASSERT_EQ(progressTexts.size(), 3);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(progressTexts[i].contains(
            QRegularExpression("^Total time:\\d\\d:\\d\\d:\\d\\d; Elapsed Time:00:00:0\\d; Finished \\d+\\.\\d\\d%;$")))
            << progressTexts[i].toStdString();
    EXPECT_TRUE(progressTexts[2].contains(QRegularExpression("^Elapsed Time:00:00:0\\d;$")))
        << progressTexts[2].toStdString();
    EXPECT_EQ(settings_.fileNumber, 20008);
    // The preview lets go of the files first; the power-off request comes before the last word.
    EXPECT_EQ(events_, QStringList({"close preview", "count down", "shut down", "message: Mission accomplished!"}));
    EXPECT_EQ(countdownSummary_, "Mission accomplished!") << "the summary is shown beside the count down";
    EXPECT_EQ(prompts_.icons.back(), QMessageBox::Information);

    for (const char* name : {"first.3gp", "second.mpg.3gp", "third.3gp"}) {
        const QString output = dir_.filePath(QString("out/phone/") + name);
        ASSERT_TRUE(QFileInfo::exists(output)) << name;
        EXPECT_EQ(test::MediaInfo(output, "Video;%Width%x%Height% %Format%"), "176x144 H.263") << name;
        EXPECT_EQ(test::MediaInfo(output, "Audio;%Format% %SamplingRate% %Channel(s)%"), "AMR 8000 1") << name;
    }
}

// One question before outputs that exist already are written: its three answers.
TEST_F(BatchRunTest, ExistingOutputsAreReplacedKeptBesideOrSkippedAsAnswered)
{
    Add({MakeClip("old.avi", 0.4), MakeClip("new.avi", 0.4)});
    settings_.outputFolder = dir_.filePath("out") + "/";
    QDir().mkpath(dir_.filePath("out"));
    const QString earlier = dir_.filePath("out/old.3gp");
    auto writeEarlier = [&] {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("yesterday's file");
    };
    auto earlierBytes = [&] {
        QFile file(earlier);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    struct Answer {
        int choice;
        std::vector<int> results;
        bool earlierKept;
        const char* numbered;  // where the new file goes when kept beside
    };
    const Answer answers[] = {
        {0, {2, 2}, false, nullptr},
        {1, {2, 2}, true, "out/old (2).3gp"},
        {2, {-1, 2}, true, nullptr},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.choice);
        QFile::remove(dir_.filePath("out/new.3gp"));
        QFile::remove(dir_.filePath("out/old (2).3gp"));
        writeEarlier();
        prompts_.questions.clear();
        prompts_.messages.clear();
        prompts_.choice = a.choice;
        // The trace to standard error too, to read what the run says of itself; as it was after.
        const QByteArray traceWas = qgetenv("VELMORA3GP_DEBUG");
        setenv("VELMORA3GP_DEBUG", "1", 1);
        ResetDebugLogThreshold();
        testing::internal::CaptureStderr();
        run_.OnBtnStartconvert();
        const std::string trace = testing::internal::GetCapturedStderr();
        if (traceWas.isNull())
            unsetenv("VELMORA3GP_DEBUG");
        else
            setenv("VELMORA3GP_DEBUG", traceWas.constData(), 1);
        ResetDebugLogThreshold();
        ASSERT_EQ(prompts_.questions.size(), 1);
        EXPECT_EQ(prompts_.questions[0], "This output file exists already:\n\n" + earlier +
                                             "\n\nReplace them, keep both (the new files get a numbered name), or skip "
                                             "those files?");
        EXPECT_EQ(prompts_.lastChoices, QStringList({"Replace", "Keep both", "Skip"}));
        EXPECT_EQ(run_.lastResults(), a.results);
        EXPECT_EQ(earlierBytes() == "yesterday's file", a.earlierKept);
        if (a.numbered) {
            EXPECT_GT(DecodedFrames(dir_.filePath(a.numbered)), 0);
        }
        if (a.choice == 2) {
            EXPECT_EQ(prompts_.messages, QStringList{"1 of 2 files converted; 1 skipped:\n\n" + dir_.filePath("old.avi") +
                                             " (its output file exists; skipped as you asked)"});
            // The trace counts it as the message does, and says so at the level of information.
            EXPECT_NE(trace.find("   INFO: [???] Run ended: 1 converted, 0 ended early (source damaged?), 0 stopped by "
                                 "the user, 1 skipped, 0 failed, 0 not started"),
                std::string::npos)
                << trace;
        }
    }
    // Closed without an answer: nothing is converted.
    writeEarlier();
    QFile::remove(dir_.filePath("out/new.3gp"));
    prompts_.choice = -1;
    run_.OnBtnStartconvert();
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("out/new.3gp")));
    EXPECT_EQ(earlierBytes(), "yesterday's file");
}

// A system that refuses (no system bus, no login manager, no right): the user is told, not left
// to find the computer still on.
TEST_F(BatchRunTest, ARefusedPowerOffIsTold)
{
    Add({MakeClip("a.avi", 0.4)});
    settings_.outputFolder = dir_.filePath("out") + "/";
    settings_.shutDown = true;
    powerOff_.refusal = "there is no system bus to ask";
    run_.OnBtnStartconvert();
    EXPECT_EQ(events_, QStringList({"close preview", "count down", "shut down",
                           "message: The computer was not switched off: there is no system bus to ask.",
                           "message: Mission accomplished!"}));
}

// The summary does not wait a minute behind the count down: a file that failed is named there.
TEST_F(BatchRunTest, TheCountdownShowsWhatFailedAtOnce)
{
    const QString gone = MakeClip("gone.avi", 0.4);
    Add({MakeClip("kept.avi", 0.4), gone});
    ASSERT_TRUE(QFile::remove(gone));
    settings_.outputFolder = dir_.filePath("out") + "/";
    settings_.shutDown = true;
    countdownRunsOut_ = false;
    run_.OnBtnStartconvert();
    EXPECT_TRUE(countdownSummary_.startsWith("1 of 2 files could not be converted")) << countdownSummary_.toStdString();
    EXPECT_TRUE(countdownSummary_.contains(gone)) << countdownSummary_.toStdString();
    ASSERT_FALSE(events_.isEmpty());
    EXPECT_EQ(events_.back(), "message: " + countdownSummary_) << "and again once the computer stays on";

    PowerOffCountdown countdown(nullptr, 1);
    countdown.setSummary(countdownSummary_);
    countdown.show();
    EXPECT_TRUE(countdown.ui().summaryLabel->isVisible());
    EXPECT_EQ(countdown.ui().summaryLabel->text(), countdownSummary_);
}

TEST_F(BatchRunTest, ACancelledCountdownKeepsTheComputerOn)
{
    Add({MakeClip("a.avi", 0.4)});
    settings_.outputFolder = dir_.filePath("out") + "/";
    settings_.shutDown = true;
    countdownRunsOut_ = false;
    run_.OnBtnStartconvert();
    EXPECT_EQ(events_, QStringList({"close preview", "count down", "message: Mission accomplished!"}));
}

TEST(PowerOffCountdownTest, CancelStopsItAndTheEndOfTheTimeGoesAhead)
{
    {
        PowerOffCountdown countdown(nullptr);
        EXPECT_EQ(countdown.secondsLeft(), 60);
        EXPECT_TRUE(countdown.ui().countdownLabel->text().contains("60 s"));
        // Cancel as soon as the first second has been counted.
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, &countdown, [&] {
            if (countdown.secondsLeft() < 60) {
                watch.stop();
                countdown.ui().cancelButton->click();
            }
        });
        watch.start();
        EXPECT_FALSE(countdown.run());
        EXPECT_EQ(countdown.secondsLeft(), 59) << "one second passed before Cancel";
    }
    PowerOffCountdown shortOne(nullptr, 2);
    EXPECT_TRUE(shortOne.run());
    EXPECT_EQ(shortOne.secondsLeft(), 0);
}

TEST_F(BatchRunTest, RefusesToStartWithoutAUsableFolder)
{
    Add({MakeClip("only.avi", 0.3)});
    QFile blocker(dir_.filePath("taken"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        QString folder;
        QString message;
    };
    const Case cases[] = {
        {"", "Please select a temp folder!"},
        {dir_.filePath("taken"), dir_.filePath("taken") + "/ is not a valid folder!"},
        {dir_.filePath("taken/below/"), dir_.filePath("taken/below/") + " is not a valid folder!"},
    };
    for (const Case& c : cases) {
        prompts_.clearMessages();
        events_.clear();
        settings_.outputFolder = c.folder;
        run_.OnBtnStartconvert();
        ASSERT_EQ(prompts_.messages, QStringList{c.message}) << c.folder.toStdString();
        EXPECT_EQ(prompts_.icons[0], QMessageBox::Warning);
        EXPECT_FALSE(events_.contains("close preview"));  // stopped before the run began
        EXPECT_EQ(settings_.fileNumber, 20005);
    }

    // An empty list does nothing at all.
    prompts_.clearMessages();
    tree_->setCurrentItem(tree_->topLevelItem(0));
    sources_.DeleteSelected();
    settings_.outputFolder = "";
    run_.OnBtnStartconvert();
    EXPECT_TRUE(prompts_.messages.isEmpty());
}

TEST_F(BatchRunTest, CancelStopsOnlyTheFileBeingConverted)
{
    Add({MakeClip("a.avi", 0.4), MakeClip("b.avi", 3.0), MakeClip("c.avi", 0.4)});
    settings_.outputFolder = dir_.filePath("out") + "/";
    // About a second into the second file, Cancel.
    ActWhen(1, 40, [this] { ClickCancel(); });

    run_.OnBtnStartconvert();

    EXPECT_EQ(run_.lastResults(), (std::vector<int>{2, 1, 2}));
    // Not a success: the final message counts what happened and says where the part is.
    EXPECT_EQ(prompts_.messages, QStringList{"2 of 3 files converted; 1 stopped by you:\n\n" + dir_.filePath("b.avi") +
                                     " (stopped by you; " + dir_.filePath("out/b.3gp") +
                                     " holds only the part converted)"});
    EXPECT_EQ(settings_.fileNumber, 20008);
    EXPECT_FALSE(run_.isRunning());
    // The stopped file ends early but is a finished file that decodes; the third is whole.
    const QString stoppedFile = dir_.filePath("out/b.3gp");
    ASSERT_TRUE(QFileInfo::exists(stoppedFile));
    EXPECT_GT(DecodedFrames(stoppedFile), 0);
    const double stopped = test::MediaInfo(stoppedFile, "General;%Duration%").toDouble();
    const double whole = test::MediaInfo(dir_.filePath("out/c.3gp"), "General;%Duration%").toDouble();
    EXPECT_GT(stopped, 0);
    EXPECT_LT(stopped, 3000);  // the source lasts 3 s
    EXPECT_GT(whole, 300);
}

TEST_F(BatchRunTest, ACancelledFileNeverReplacesAnEarlierOutput)
{
    const QString source = MakeClip("long.avi", 3.0);
    Add({source});
    settings_.outputFolder = dir_.filePath("out") + "/";
    run_.OnBtnStartconvert();
    ASSERT_EQ(run_.lastResults(), std::vector<int>{2});
    const QString output = dir_.filePath("out/long.3gp");
    QFile earlier(output);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray whole = earlier.readAll();
    earlier.close();
    ASSERT_FALSE(whole.isEmpty());
    prompts_.messages.clear();

    // Again, cancelled once the first pictures are out.
    ActWhen(0, 5, [this] { ClickCancel(); });
    run_.OnBtnStartconvert();

    ASSERT_EQ(run_.lastResults(), std::vector<int>{1});
    QFile kept(output);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), whole) << "the stopped run replaced the earlier whole file";
    const QString part = dir_.filePath("out/long (stopped).3gp");
    ASSERT_TRUE(QFileInfo::exists(part));
    EXPECT_GT(DecodedFrames(part), 0);
    EXPECT_EQ(prompts_.messages, QStringList{"0 of 1 files converted; 1 stopped by you:\n\n" + source +
                                     " (stopped by you; the earlier " + output +
                                     " is kept, the part converted is in " + part + ")"});
}

TEST_F(BatchRunTest, ASourceThatEndsWellShortOfItsLengthIsKeptButNamed)
{
    // Five seconds when it was listed, a third of them left on the disk when it is converted
    // (cut short while a copy was still coming in, or damaged since).
    const QString cut = MakeClip("cut.avi", 5.0);
    Add({cut, MakeClip("fine.avi", 0.6)});
    ASSERT_NEAR(sources_.entries()[0].duration, 5.0, 0.2);
    const QString part = dir_.filePath("part.avi");
    ASSERT_TRUE(test::writeTruncatedCopy(cut.toStdString(), part.toStdString(), 0.35));
    ASSERT_TRUE(QFile::remove(cut));
    ASSERT_TRUE(QFile::rename(part, cut));
    settings_.outputFolder = dir_.filePath("out") + "/";
    testing::internal::CaptureStderr();
    run_.OnBtnStartconvert();
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(run_.lastResults(), (std::vector<int>{2, 2}));
    EXPECT_GT(DecodedFrames(dir_.filePath("out/cut.3gp")), 0) << "what there was is kept";
    const QRegularExpression said("ended at 00:00:0[0-3] of 00:00:05: the source looks damaged");
    ASSERT_EQ(prompts_.messages.size(), 1);
    EXPECT_TRUE(prompts_.messages[0].startsWith("1 of 2 files converted; 1 ended early:\n\n" + cut + " (ended at "))
        << prompts_.messages[0].toStdString();
    EXPECT_TRUE(said.match(prompts_.messages[0]).hasMatch()) << prompts_.messages[0].toStdString();
    EXPECT_TRUE(said.match(sources_.rowText(0)).hasMatch()) << sources_.rowText(0).toStdString();
    EXPECT_FALSE(said.match(sources_.rowText(1)).hasMatch());
    EXPECT_TRUE(said.match(QString::fromStdString(log)).hasMatch()) << log;
}

TEST_F(BatchRunTest, StopRunFinishesTheCurrentFileAndStartsNoOther)
{
    Add({MakeClip("a.avi", 3.0), MakeClip("b.avi", 0.4), MakeClip("c.avi", 0.4)});
    settings_.outputFolder = dir_.filePath("out") + "/";
    settings_.shutDown = true;
    ActWhen(0, 20, [this] { run_.StopRun(); });
    int finished = 0;
    QObject::connect(&run_, &BatchRun::runFinished, [&] { ++finished; });

    run_.OnBtnStartconvert();

    EXPECT_EQ(run_.lastResults(), (std::vector<int>{1, -1, -1}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(run_.isActive());
    // No box waits for an answer and the computer is not shut down for a closing program.
    EXPECT_EQ(prompts_.messages, QStringList{});
    EXPECT_FALSE(events_.contains("shut down"));
    const double stopped = test::MediaInfo(dir_.filePath("out/a.3gp"), "General;%Duration%").toDouble();
    EXPECT_GT(stopped, 0);
    EXPECT_LT(stopped, 2000);
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("out/b.3gp")));

    // The next start converts again.
    run_.setPacketHook(nullptr);
    settings_.shutDown = false;
    run_.OnBtnStartconvert();
    EXPECT_EQ(run_.lastResults(), (std::vector<int>{2, 2, 2}));
}

TEST_F(BatchRunTest, FilesThatCannotBeConvertedAreNamedAndTheOthersConvert)
{
    // A 3GP source whose output would be itself, and a file that disappears before the run.
    const QString out = dir_.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
    clipSpec.container = "3gp";
    clipSpec.videoCodec = "h263";
    clipSpec.audioCodec = "";
    clipSpec.width = 176;
    clipSpec.height = 144;
    clipSpec.durationSec = 0.4;
    const QString selfOutput = out + "/phone.3gp";
    std::string error;
    ASSERT_EQ(test::makeClip(clipSpec, selfOutput.toStdString(), &error), 0) << error;
    const QString gone = MakeClip("gone.avi", 0.3);
    Add({MakeClip("good1.avi", 0.3), selfOutput, gone, MakeClip("good2.avi", 0.3)});
    const qint64 selfSize = QFileInfo(selfOutput).size();
    ASSERT_TRUE(QFile::remove(gone));
    settings_.outputFolder = out;

    run_.OnBtnStartconvert();

    EXPECT_EQ(run_.lastResults(), (std::vector<int>{2, -1, 0, 2}));
    ASSERT_EQ(prompts_.messages.size(), 1);
    EXPECT_EQ(prompts_.icons[0], QMessageBox::Warning);
    EXPECT_EQ(prompts_.messages[0],
        "2 of 4 files could not be converted:\n\n" + selfOutput + " (its output file would overwrite a source file)\n" +
            gone);
    EXPECT_EQ(QFileInfo(selfOutput).size(), selfSize);  // the source is untouched
    EXPECT_TRUE(QFileInfo::exists(out + "/good1.3gp"));
    EXPECT_TRUE(QFileInfo::exists(out + "/good2.3gp"));
    EXPECT_EQ(settings_.fileNumber, 20009);
}

TEST_F(BatchRunTest, SourcesSharingABaseNameDoNotReplaceEachOthersOutput)
{
    // "clip.avi" and "clip.mpg" both map onto "clip.3gp": the first keeps it, the second is named.
    const QString out = dir_.filePath("out");
    const QString first = MakeClip("clip.avi", 0.3);
    test::ClipSpec clipSpec = test::presetClip(test::ClipKind::MpegPs);
    clipSpec.width = 160;
    clipSpec.height = 120;
    clipSpec.durationSec = 0.6;
    const QString second = dir_.filePath("clip.mpg");
    std::string error;
    ASSERT_EQ(test::makeClip(clipSpec, second.toStdString(), &error), 0) << error;
    Add({first, second});
    settings_.outputFolder = out;

    run_.OnBtnStartconvert();

    EXPECT_EQ(run_.lastResults(), (std::vector<int>{2, -1}));
    ASSERT_EQ(prompts_.messages.size(), 1);
    EXPECT_EQ(prompts_.messages[0],
        "1 of 2 files could not be converted:\n\n" + second + " (another file of this run has the same output file)");
    const QString duration = test::MediaInfo(out + "/clip.3gp", "General;%Duration%");
    EXPECT_NEAR(duration.toDouble(), 300, 100) << duration.toStdString();  // the first file's length
}

TEST_F(BatchRunTest, ASourceThatBecameUnreadableIsNamedAndItsEarlierOutputKept)
{
    const QString out = dir_.filePath("out");
    const QString first = MakeClip("first.avi", 0.4);
    const QString second = MakeClip("second.avi", 0.4);
    Add({first, second});
    settings_.outputFolder = out;
    run_.OnBtnStartconvert();
    ASSERT_EQ(run_.lastResults(), (std::vector<int>{2, 2}));
    const QByteArray firstOutput = ReadAll(out + "/first.3gp");
    ASSERT_FALSE(firstOutput.isEmpty());

    // The source's bytes are no longer a film (the test runs as root, so a mode would not stop
    // it being read).
    ASSERT_TRUE(test::writeRandomFile(first.toStdString(), 20000, 3));
    prompts_.clearMessages();
    run_.OnBtnStartconvert();

    EXPECT_EQ(run_.lastResults(), (std::vector<int>{0, 2}));
    ASSERT_EQ(prompts_.messages.size(), 1);
    EXPECT_EQ(prompts_.icons[0], QMessageBox::Warning);
    EXPECT_EQ(prompts_.messages[0], "1 of 2 files could not be converted:\n\n" + first);
    EXPECT_EQ(ReadAll(out + "/first.3gp"), firstOutput);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList({"first.3gp", "second.3gp"}));
}

TEST_F(BatchRunTest, AFileTheDiskCouldNotHoldIsNamedAndItsEarlierOutputKept)
{
    const QString out = dir_.filePath("out");
    const QString source = MakeClip("film.avi", 1.0);
    Add({source});
    settings_.outputFolder = out;
    ASSERT_TRUE(QDir().mkpath(out));
    const QByteArray earlier = "an earlier conversion";
    {
        QFile file(out + "/film.3gp");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }

    // The disk fills after a few kilobytes: files of this process may grow no further (writes
    // past the limit fail instead of raising a signal).
    struct sigaction ignore = {}, previousAction = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previousAction);
    rlimit previousLimit = {};
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit small = previousLimit;
    small.rlim_cur = 6000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    run_.OnBtnStartconvert();
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    sigaction(SIGXFSZ, &previousAction, nullptr);

    EXPECT_EQ(run_.lastResults(), (std::vector<int>{0}));
    ASSERT_EQ(prompts_.messages.size(), 1);
    EXPECT_EQ(prompts_.messages[0], "No file could be converted:\n\n" + source);
    EXPECT_EQ(ReadAll(out + "/film.3gp"), earlier);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList({"film.3gp"}));
}

TEST_F(BatchRunTest, SameNamedSourcesThroughALinkedOrDottedFolderAreCaughtBeforeWriting)
{
    // Two sources named alike in different folders, written through other spellings of the
    // output folder: the first keeps the output, the second is refused and named.
    ASSERT_TRUE(QDir(dir_.path()).mkpath("one"));
    ASSERT_TRUE(QDir(dir_.path()).mkpath("two"));
    ASSERT_TRUE(QDir(dir_.path()).mkpath("real out/sub"));
    ASSERT_TRUE(QFile::link(dir_.filePath("real out"), dir_.filePath("linked out")));
    const QString first = MakeClip("one/clip.avi", 0.3);
    const QString second = MakeClip("two/clip.avi", 0.6);
    Add({first, second});
    const QString folders[] = {
        dir_.filePath("linked out"), dir_.filePath("real out/sub/.."), dir_.filePath("linked out/sub/../")};
    for (const QString& folder : folders) {
        QFile::remove(dir_.filePath("real out/clip.3gp"));
        prompts_.clearMessages();
        settings_.outputFolder = folder;

        run_.OnBtnStartconvert();

        EXPECT_EQ(run_.lastResults(), (std::vector<int>{2, -1})) << folder.toStdString();
        ASSERT_EQ(prompts_.messages.size(), 1u);
        EXPECT_EQ(prompts_.messages[0],
            "1 of 2 files could not be converted:\n\n" + second +
                " (another file of this run has the same output file)");
        const QString duration = test::MediaInfo(dir_.filePath("real out/clip.3gp"), "General;%Duration%");
        EXPECT_NEAR(duration.toDouble(), 300, 100) << duration.toStdString();
    }
}

// A desktop with nothing that opens folders (no file manager, no xdg-open on the search path):
// "Open Folder" tells where the files are instead of doing nothing.
TEST_F(BatchRunTest, OpenFolderWithoutAnOpenerSaysWhereTheFilesAre)
{
    BatchRun plain(&main_, sources_, settings_, job_, progress_);  // the desktop's own opener
    plain.setPowerOffCountdown([](const QString&) { return false; });
    plain.setClosePreview([] {});
    Add({MakeClip("opener.avi", 0.4)});
    settings_.outputFolder = dir_.filePath("out") + "/";
    QTemporaryDir emptyPath;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toUtf8());
    prompts_.takeAction = true;
    plain.OnBtnStartconvert();
    qputenv("PATH", savedPath);
    ASSERT_EQ(prompts_.messages.size(), 2);
    EXPECT_EQ(prompts_.messages[1], "The folder could not be opened: nothing on this desktop opens folders. The files "
                                    "are in " + QDir::toNativeSeparators(settings_.outputFolder));
}

TEST_F(BatchRunTest, TheEndIsNotifiedOnlyWhenTheProgramIsNotInFrontAndOffersTheFolder)
{
    test::SessionBus bus;
    QString error;
    ASSERT_TRUE(bus.start(&error)) << error.toStdString();
    ASSERT_TRUE(bus.startNotificationServer());
    DesktopNotifier notifier(bus.connect("program"));
    run_.setDesktopNotifier(&notifier);
    QStringList opened;
    run_.setFolderOpener([&opened](const QString& folder) { opened << folder; });
    Add({MakeClip("one.avi", 0.4), MakeClip("two.avi", 0.4)});
    const QString out = dir_.filePath("out") + "/";
    settings_.outputFolder = out;

    // The user watches the program: no notification; the final message offers the folder,
    // which the user leaves closed.
    bool inFront = true;
    run_.setInFrontCheck([&inFront] { return inFront; });
    run_.OnBtnStartconvert();
    EXPECT_TRUE(bus.notifyCalls().empty());
    EXPECT_EQ(prompts_.offeredActions, QStringList{"Open Folder"});
    EXPECT_TRUE(opened.isEmpty());

    // The user is elsewhere: the run's end is notified, and "Open Folder" opens the folder.
    inFront = false;
    prompts_.takeAction = true;
    run_.OnBtnStartconvert();
    const auto calls = bus.notifyCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].summary, "2 files converted");
    EXPECT_EQ(calls[0].body, out);
    EXPECT_TRUE(calls[0].actions.contains("open-folder"));
    EXPECT_EQ(prompts_.offeredActions, QStringList({"Open Folder", "Open Folder"}));
    EXPECT_EQ(opened, QStringList{out});

    // The launcher's bar went along with both runs and was hidden at the end of each.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto updates = bus.launcherUpdates();
            return !updates.empty() && !updates.back().properties.value("progress-visible").toBool();
        },
        5000));
    int hidden = 0;
    for (const auto& update : bus.launcherUpdates()) {
        const double progress = update.properties.value("progress").toDouble();
        EXPECT_GE(progress, 0.0);
        EXPECT_LE(progress, 1.0);
        hidden += update.properties.value("progress-visible").toBool() ? 0 : 1;
    }
    EXPECT_EQ(hidden, 2);
    EXPECT_GT(bus.launcherUpdates().size(), 2u);

    // A failed file is counted in the notification.
    ASSERT_TRUE(QFile::remove(dir_.filePath("two.avi")));
    run_.OnBtnStartconvert();
    ASSERT_EQ(bus.notifyCalls().size(), 2u);
    EXPECT_EQ(bus.notifyCalls()[1].summary, "1 of 2 files could not be converted");
}

// The queue line on a real queue of clips of mixed kinds, sizes and lengths (3 min 40 s of
// video, one clip trimmed): the figure it showed, against the time the run really took from
// then on. The errors at 10 %,
// 50 % and 90 % of the queue are reported, not asserted: they depend on the machine's load.
TEST_F(BatchRunTest, QueueTimeOnAMixedQueue)
{
    struct Clip {
        test::ClipKind kind;
        int width, height;
        double seconds;
    };
    const Clip clips[] = {
        {test::ClipKind::Avi, 320, 240, 60.0},
        {test::ClipKind::MpegPs, 352, 288, 12.0},
        {test::ClipKind::Wmv, 160, 120, 90.0},
        {test::ClipKind::Mov, 480, 360, 25.0},
        {test::ClipKind::Rm, 176, 144, 8.0},
        {test::ClipKind::Asf, 320, 240, 45.0},
    };
    QStringList paths;
    for (size_t i = 0; i < std::size(clips); ++i) {
        test::ClipSpec clipSpec = test::presetClip(clips[i].kind);
        if (clips[i].kind != test::ClipKind::Rm) {
            clipSpec.width = clips[i].width;
            clipSpec.height = clips[i].height;
        }
        clipSpec.durationSec = clips[i].seconds;
        const QString path =
            dir_.filePath(QString("mixed%1%2").arg(i).arg(QString::fromStdString(test::clipExtension(clips[i].kind))));
        std::string error;
        ASSERT_EQ(test::makeClip(clipSpec, path.toStdString(), &error), 0) << error;
        paths << path;
    }
    Add(paths);
    // The first clip converts only 10 ... 50 s.
    sources_.entryAt(0)->start += 10.0;
    sources_.entryAt(0)->end = sources_.entryAt(0)->start + 40.0;
    settings_.outputFolder = dir_.filePath("out") + "/";
    // CIF: a run long enough for the figure to mean something, most of its time converting.
    settings_.frameWidth = 352;
    settings_.frameHeight = 288;
    settings_.videoBitrate = 256;

    struct Sample {
        double wall, done, shown;
    };
    std::vector<Sample> samples;
    QStringList lines;
    QTimer sampler;
    sampler.setInterval(20);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const QueueTimeEstimate& q = run_.queueTime();
        if (q.totalSeconds() > 0)
            samples.push_back({run_.queueWallSeconds(), q.convertedSeconds() / q.totalSeconds(), q.secondsLeft()});
    });
    double endWall = 0;
    std::vector<double> fileStarts;
    QObject::connect(&run_, &BatchRun::fileStarted, [&](int, const QString&) {
        sampler.start();
        fileStarts.push_back(run_.queueWallSeconds());
    });
    QObject::connect(&run_, &BatchRun::fileFinished, [&](int index, int) {
        lines << progress_.queueText();
        endWall = run_.queueWallSeconds();
        std::cout << "[ queue    ] file " << index + 1 << ": " << endWall - fileStarts.back() << " s\n";
    });

    run_.OnBtnStartconvert();
    sampler.stop();

    ASSERT_EQ(run_.lastResults(), std::vector<int>(std::size(clips), 2));
    // The queue's seconds are the trimmed ranges.
    EXPECT_NEAR(run_.queueTime().totalSeconds(), 40.0 + 12.0 + 90.0 + 25.0 + 8.0 + 45.0, 0.5);
    EXPECT_DOUBLE_EQ(run_.queueTime().secondsLeft(), 0.0);
    ASSERT_EQ(lines.size(), static_cast<int>(std::size(clips)));
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].contains(QRegularExpression(
            QString::fromUtf8("^File %1 of 6 \u2014 about \\d\\d:\\d\\d:\\d\\d left for all$").arg(i + 1))))
            << lines[i].toStdString();

    // The first figure, and the error at each mark: |shown - truth| / truth, where the truth is
    // the time the run still took after the sample.
    double firstFigure = -1;
    for (const Sample& s : samples)
        if (s.shown >= 0) {
            firstFigure = s.wall;
            break;
        }
    EXPECT_GE(firstFigure, 0.0) << "no figure was shown";
    std::cout << "[ queue    ] run " << endWall << " s; first figure at " << firstFigure << " s\n";
    for (const double mark : {0.10, 0.50, 0.90}) {
        const auto at = std::find_if(
            samples.begin(), samples.end(), [mark](const Sample& s) { return s.done >= mark && s.shown >= 0; });
        if (at == samples.end()) {
            // Progress comes every half second; when the last file is short, its end can come
            // before a report passes the last mark, and after the end nothing is left to estimate.
            // Earlier marks always have a later file to sample during.
            std::cout << "[ queue    ] at " << mark * 100 << " %: no report past it before the run ended\n";
            EXPECT_EQ(mark, 0.90) << "no sample at " << mark;
            continue;
        }
        const double truth = endWall - at->wall;
        const double error = truth > 0 ? std::fabs(at->shown - truth) / truth : 0;
        std::cout << "[ queue    ] at " << mark * 100 << " %: shown " << at->shown << " s, truth " << truth
                  << " s, error " << error * 100 << " %\n";
        RecordProperty(QString("error_at_%1_percent").arg(mark * 100).toStdString(),
            QString::number(error * 100, 'f', 1).toStdString());
    }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Several files at once: three convert side by side (three CPUs to share, each small source
// reckoned to keep one busy); one is cancelled from its own row, then "Stop all" ends the other two and starts no
// more. Each converting thread is held at a set packet until the window has acted, so the
// order of events is the same on every machine.
TEST_F(BatchRunTest, ThreeAtOnceOneCancelledThenAllStopped)
{
    run_.setMostFilesAtOnce(0);
    run_.setCpus(3);
    QStringList sources;
    for (const char* name : {"a.avi", "b.avi", "c.avi", "d.avi", "e.avi"})
        sources << MakeClip(name, 3.0);
    Add(sources);
    const QString out = dir_.filePath("out") + "/";
    settings_.outputFolder = out;
    QDir().mkpath(out);
    // Earlier outputs of the first three; the question about them is answered "Replace".
    for (const char* name : {"a", "b", "c"}) {
        QFile earlier(out + name + ".3gp");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(QByteArray("earlier ") + name);
    }
    prompts_.choice = 0;

    QSemaphore bCancelled, allStopped;
    QStringList seen;  // what the window showed when the user acted
    run_.setPacketHook([&](int file, int64_t packets) {
        if (packets != 40)
            return;
        QSemaphore done;
        if (file == 1) {
            // b: its row's Cancel, while all three are shown.
            QMetaObject::invokeMethod(
                &main_,
                [&] {
                    seen << QString::number(progress_.busySlots());
                    FileProgressRow* row = progress_.row(1);
                    ASSERT_TRUE(row);
                    seen << row->name() << progress_.row(2)->name() << progress_.windowTitle();
                    seen << (progress_.findChild<QPushButton*>("stopAllButton")->isVisible() ? "stop all" : "");
                    row->findChild<QPushButton*>("cancelButton")->click();
                    done.release();
                    bCancelled.release();
                },
                Qt::QueuedConnection);
            done.acquire();
        } else if (file == 0) {
            // a: once b is cancelled, "Stop all".
            bCancelled.acquire();
            QMetaObject::invokeMethod(
                &main_,
                [&] {
                    progress_.findChild<QPushButton*>("stopAllButton")->click();
                    done.release();
                    allStopped.release();
                },
                Qt::QueuedConnection);
            done.acquire();
        } else if (file == 2) {
            // c: still converting when "Stop all" comes.
            allStopped.acquire();
            allStopped.release();
        }
    });

    run_.OnBtnStartconvert();

    EXPECT_EQ(run_.lastFilesAtOnce(), 3);
    EXPECT_EQ(seen, QStringList({"3", sources[1], sources[2], "Converting 3 files", "stop all"}));
    EXPECT_EQ(run_.lastResults(), (std::vector<int>{1, 1, 1, -1, -1}));
    // The earlier outputs are kept; each stopped part lies beside its own and decodes.
    for (const char* name : {"a", "b", "c"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadAll(out + name + ".3gp"), QByteArray("earlier ") + name);
        EXPECT_GT(DecodedFrames(out + name + " (stopped).3gp"), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(out + "d.3gp"));
    EXPECT_FALSE(QFileInfo::exists(out + "e.3gp"));
    auto stopped = [&](const char* name) {
        return dir_.filePath(QString(name) + ".avi") + " (stopped by you; the earlier " + out + name +
            ".3gp is kept, the part converted is in " + out + name + " (stopped).3gp)";
    };
    EXPECT_EQ(prompts_.messages,
        QStringList{"0 of 5 files converted; 3 stopped by you; 2 not started:\n\n" + stopped("a") + "\n" + stopped("b") +
            "\n" + stopped("c") + "\n" + sources[3] + " (not started: you stopped the run)\n" + sources[4] +
            " (not started: you stopped the run)"});
    EXPECT_FALSE(progress_.isVisible());
    EXPECT_EQ(progress_.busySlots(), 0);
}

// Files at once write the bytes that one file after another writes, also under a size limit.
TEST_F(BatchRunTest, FilesAtOnceWriteTheBytesOfOneAfterAnother)
{
    QStringList sources;
    const test::ClipKind kinds[] = {test::ClipKind::Avi, test::ClipKind::Mp4, test::ClipKind::MpegPs,
        test::ClipKind::Wmv, test::ClipKind::Mov, test::ClipKind::Avi};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        test::ClipSpec clip = test::presetClip(kinds[i]);
        clip.width = 320;
        clip.height = 240;
        clip.durationSec = 2.0;
        const QString path =
            dir_.filePath(QString("mix%1%2").arg(i).arg(QString::fromStdString(test::clipExtension(kinds[i]))));
        ASSERT_EQ(test::makeClip(clip, path.toStdString()), 0);
        sources << path;
    }
    Add(sources);
    for (const int limitKb : {0, 40}) {
        SCOPED_TRACE(limitKb == 0 ? "no size limit" : "a size limit");
        settings_.sizeLimitKb = limitKb;
        auto convert = [&](const QString& folder, int most, int cpus) {
            run_.setMostFilesAtOnce(most);
            run_.setCpus(cpus);
            settings_.outputFolder = dir_.filePath(folder) + "/";
            run_.OnBtnStartconvert();
            EXPECT_EQ(run_.lastResults(), std::vector<int>(sources.size(), 2));
            return run_.lastFilesAtOnce();
        };
        const QString tag = QString::number(limitKb);
        EXPECT_EQ(convert("lone" + tag, 1, 2), 1);
        EXPECT_GE(convert("together" + tag, 0, 12), 2);
        for (int i = 0; i < sources.size(); ++i) {
            const QString name = QFileInfo(sources[i]).completeBaseName() + ".3gp";
            const QByteArray lone = ReadAll(dir_.filePath("lone" + tag + "/" + name));
            ASSERT_FALSE(lone.isEmpty()) << name.toStdString();
            EXPECT_TRUE(ReadAll(dir_.filePath("together" + tag + "/" + name)) == lone) << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace velmora
