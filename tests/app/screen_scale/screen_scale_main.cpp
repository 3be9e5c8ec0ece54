// Entry of the scale tests: an offscreen screen of 1280 x 1024 pixels, shown at scale 2 (a
// desktop of 640 x 512 scaled pixels), and the trace and cache of the test's own.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 1024,
                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(config));
        return 1;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    qputenv("QT_SCALE_FACTOR", "2");
    qputenv("VELMORA3GP_DEBUG", "1");
    qputenv("XDG_CACHE_HOME", folder.path().toUtf8());
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
