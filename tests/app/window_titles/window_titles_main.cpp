// Entry of the caption tests: an X server of their own, the xcb platform, and the program's own
// start-up naming.
#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

#include "app/app_names.h"
#include "tests/app/window_titles/x_server.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    velmora::test::XServer server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    qputenv("DISPLAY", server.display().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    velmora::setUpApplicationNames();
    return RUN_ALL_TESTS();
}
