// GoogleTest entry for widget tests: one QApplication for the whole program.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's trace on standard error, where the tests read it, and its log file in a
    // cache folder of the test's own, not the user's.
    if (qEnvironmentVariableIsEmpty("VELMORA3GP_DEBUG"))
        qputenv("VELMORA3GP_DEBUG", "1");
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
