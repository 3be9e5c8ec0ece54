/*
 * Checks for SIGTERM, SIGINT and SIGHUP in turn that a raised signal is reported only once the
 * event loop runs, and that the earlier handler is back when the QuitSignals object is gone.
 */
#include "platform/quit_signals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

namespace velmora {
namespace {

void (*currentHandler(int signalNumber))(int)
{
    struct sigaction now {};
    // With a null new action sigaction only queries, so the installed handler stays in place.
    sigaction(signalNumber, nullptr, &now);
    return now.sa_handler;
}

class QuitSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignalsTest, SignalArrivesThroughTheEventLoopAndTheOldHandlerComesBack)
{
    const int signalNumber = GetParam();
    const auto before = currentHandler(signalNumber);
    std::vector<int> received;
    {
        QuitSignals quit;
        // Has to hold before the raises below, since the default action of these signals ends the
        // process.
        ASSERT_TRUE(quit.isActive());
        QObject::connect(&quit, &QuitSignals::received, [&received](int number) { received.push_back(number); });
        // A second object cannot take the signals from the first.
        QuitSignals second;
        EXPECT_FALSE(second.isActive());

        std::raise(signalNumber);
        std::raise(signalNumber);
        EXPECT_TRUE(received.empty()) << "nothing happens inside the signal handler";
        QElapsedTimer waited;
        waited.start();
        // Two raises must give two reports; the 5 s limit makes a lost one fail instead of hang.
        while (received.size() < 2 && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(received, (std::vector<int>{signalNumber, signalNumber}));
    }
    EXPECT_EQ(currentHandler(signalNumber), before);
}

// sigabbrev_np yields "TERM" for SIGTERM, hence the added prefix.
INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalsTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
    [](const ::testing::TestParamInfo<int>& testInfo) { return std::string("SIG") + sigabbrev_np(testInfo.param); });

}  // namespace
}  // namespace velmora
