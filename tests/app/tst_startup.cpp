// DPI scaling, the rounding it relies on, and where the main window is first placed.
#include "startup.h"

#include <QPoint>
#include <QSize>
#include <QWidget>
#include <QtTest>

// Checks the size arithmetic behind the first display of the main window. applyScreenDpi sets
// global sizes that the scaling test reads back, mulDiv is tried at its rounding and overflow
// limits, and the window position is computed from a desktop size alone.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test and row. It puts the global sizes back to 96 dpi, where
    // 320 stays 320.
    void cleanup() { applyScreenDpi(96); }

    void scaledSizes_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("scaled320");
        QTest::newRow("96") << 96 << 22 << 48 << 320;
        QTest::newRow("120") << 120 << 28 << 60 << 400;   // 27.5 rounds up
        QTest::newRow("144") << 144 << 33 << 72 << 480;
        QTest::newRow("192") << 192 << 44 << 96 << 640;
        QTest::newRow("72") << 72 << 17 << 36 << 240;      // 16.5 rounds up
    }
    void scaledSizes()
    {
        QFETCH(int, dpi);
        applyScreenDpi(dpi);
        QCOMPARE(screenDpi, dpi);
        QTEST(toolIconSize, "icon");
        QTEST(captureButtonHeight, "button");
        QTEST(dpiScaled(320), "scaled320");
    }

    void mulDivRounding_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<int>("result");
        QTest::newRow("exact") << 10 << 3 << 2 << 15;
        QTest::newRow("half up") << 5 << 1 << 2 << 3;
        QTest::newRow("below half") << 7 << 1 << 3 << 2;
        QTest::newRow("negative half away") << -5 << 1 << 2 << -3;
        QTest::newRow("negative denominator") << 5 << 1 << -2 << -3;
        // The product of 6000000000 exceeds 32 bits, but the quotient fits.
        QTest::newRow("large product") << 2000000000 << 3 << 4 << 1500000000;
        // Here the quotient itself does not fit an int, which gives -1, as a zero denominator
        // does.
        QTest::newRow("overflow") << 2000000000 << 3 << 1 << -1;
        QTest::newRow("zero denominator") << 5 << 1 << 0 << -1;
    }
    void mulDivRounding()
    {
        QFETCH(int, value);
        QFETCH(int, numerator);
        QFETCH(int, denominator);
        QTEST(mulDiv(value, numerator, denominator), "result");
    }

    void centredPosition_data()
    {
        QTest::addColumn<QSize>("desktop");
        QTest::addColumn<QPoint>("position");
        // The window counts as 1000 x 800: (1920 - 1000) / 2 = 460 and (1080 - 800) / 2 = 140.
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QPoint(460, 140);
        // Halves are cut towards zero: 183.5 becomes 183 and -15.5 becomes -15.
        QTest::newRow("odd") << QSize(1367, 769) << QPoint(183, -15);
        QTest::newRow("small") << QSize(800, 600) << QPoint(-100, -100);
    }
    void centredPosition()
    {
        QFETCH(QSize, desktop);
        QTEST(centredWindowPosition(desktop), "position");
    }

    void placedWindowIsMaximised()
    {
        QWidget window;
        placeMainWindow(&window);
        QVERIFY(window.windowState() & Qt::WindowMaximized);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
