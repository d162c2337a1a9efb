// The histogram panel and widget: normalisation (zeros stay zeros, nothing becomes NaN),
// the channel list, the rgb merge of the levels, grabbing and dragging the markers, and
// the hand-off from another thread (newest copy wins, one block at most, dropped while
// the panel is folded away).
#include "zthistpanel.h"
#include "zthistwidget.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

#include <array>
#include <cmath>
#include <thread>

namespace {

using Levels = std::array<ushort, 4>;

// A copy of one levelChanged emission. The signal hands over bare pointers, so the values are
// copied during the call, and std::array makes them comparable with ==.
struct Sent {
    Levels low;
    Levels high;
};

// Builds the block the widget takes: 1024 floats, 256 bins each for red, green, blue and grey in
// that order. Each channel has its single peak in a different bin, so a mixed-up offset would read
// 0 where a peak is expected.
std::array<float, 1024> histogram(float red, float green, float blue, float grey)
{
    std::array<float, 1024> h{};
    h[10] = red;
    h[256 + 20] = green;
    h[512 + 30] = blue;
    h[768 + 40] = grey;
    return h;
}

void press(QWidget* w, int x, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(w, button, Qt::NoModifier, QPoint(x, 20));
}

// Built by hand so that the left button counts as held during the move, which is what makes it a
// drag. sendEvent delivers at once, so the effect can be checked on the next line, and x may lie
// outside the widget.
void move(QWidget* w, int x)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(x, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

class TestZtHistPanel : public QObject
{
    Q_OBJECT

private slots:
    void normalisation_data()
    {
        QTest::addColumn<QVector<float>>("peaks");  // red, green, blue, grey maxima in
        QTest::addColumn<QVector<float>>("scaled"); // their heights out
        // The colours are divided by the largest of the three, 800, giving 0.5, 1 and 0.25. Grey
        // is divided by its own 50 and reaches 1, so it neither flattens the colours nor is
        // flattened by them.
        QTest::newRow("colours share a scale, grey its own")
            << QVector<float>{400, 800, 200, 50} << QVector<float>{0.5f, 1.0f, 0.25f, 1.0f};
        QTest::newRow("all zero stays zero") << QVector<float>{0, 0, 0, 0} << QVector<float>{0, 0, 0, 0};
        QTest::newRow("zero colours, grey alone") << QVector<float>{0, 0, 0, 7} << QVector<float>{0, 0, 0, 1};
        // The divisor has a floor at the smallest normal float, about 1.175e-38. A peak of 1e-39
        // lies below it and comes out near 0.085 instead of being stretched to full height.
        QTest::newRow("tiny values stay tiny")
            << QVector<float>{1e-39f, 0, 0, 0} << QVector<float>{1e-39f / 1.1754943508222875e-38f, 0, 0, 0};
        // Bad bins are left out of the maximum too: with the infinity ignored, blue's 4 is the
        // largest colour and becomes 1. The negative grey peak counts as zero, like the NaN.
        QTest::newRow("NaN and infinity count as zero")
            << QVector<float>{NAN, INFINITY, 4, -3} << QVector<float>{0, 0, 1, 0};
    }

    void normalisation()
    {
        QFETCH(QVector<float>, peaks);
        QFETCH(QVector<float>, scaled);
        ZtHistWidget w;
        const auto h = histogram(peaks[0], peaks[1], peaks[2], peaks[3]);
        w.setHistogram(h.data());
        const int bins[4] = {10, 20, 30, 40};
        for (int c = 0; c < 4; ++c)
            QVERIFY2(qAbs(w.curveValue(c, bins[c]) - scaled[c]) < 1e-6f, qPrintable(QString::number(c)));
        // Goes over all bins, not just the peaks, because dividing by a zero maximum would turn
        // the empty bins into NaN as well.
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 256; ++i)
                QVERIFY(std::isfinite(w.curveValue(c, i)));
    }

    // The curves fill from the axis up to their height, in their own colour only.
    void paintedHeights()
    {
        ZtHistWidget w;
        // At 510 pixels one level is 2 pixels wide, so x 100 is level 50 and x 400 is level 200,
        // one on each side of the step at bin 128.
        w.resize(510, 140);
        std::array<float, 1024> h{};
        for (int i = 0; i < 256; ++i) {
            h[size_t(i)] = i < 128 ? 1.0f : 2.0f; // red: half height, then full height
            h[size_t(768 + i)] = 1.0f;            // grey: full height
        }
        w.setHistogram(h.data());
        w.setChannel(0);
        // Puts the markers at both ends, away from the pixels sampled below.
        const ushort low[4] = {0, 0, 0, 0};
        const ushort high[4] = {255, 255, 255, 255};
        w.setLevels(low, high);
        QImage shot(w.size(), QImage::Format_RGB32);
        w.render(&shot);
        // The curves end one text line above the bottom edge. Sampling at fractions of this height
        // keeps the test independent of the font.
        const int plot = w.height() - QFontMetrics(w.font()).height();
        // Looks for a red tint over white: full red with green and blue clearly lowered. No exact
        // colour is demanded.
        const auto tinted = [&](int x, int y) {
            const QColor c = shot.pixelColor(x, y);
            return c.red() == 255 && c.green() < 200 && c.blue() < 200;
        };
        QCOMPARE(shot.pixelColor(100, plot / 4), QColor(Qt::white)); // above the half-height part
        // y counts from the top, so three quarters down is a quarter of the way up from the axis,
        // inside the half-height part. The next point, an eighth from the top, is reached only by
        // the full-height part.
        QVERIFY(tinted(100, plot * 3 / 4));
        QVERIFY(tinted(400, plot / 8));
        w.setChannel(4);
        w.render(&shot);
        // The point that was white for red is now covered, since grey is at full height in every
        // bin. Equal components show that no colour curve is drawn with it.
        const QColor grey = shot.pixelColor(100, plot / 4);
        QVERIFY(grey.red() == grey.green() && grey.green() == grey.blue() && grey.red() < 255);
        const std::array<float, 1024> zeros{};
        // An all-zero block has to replace the old curve, not be skipped: this leaves the middle
        // of the plot white again.
        w.setHistogram(zeros.data());
        w.render(&shot);
        QCOMPARE(shot.pixelColor(100, plot / 2), QColor(Qt::white));
    }

    void startAndMonochrome()
    {
        QWidget owner;
        ZtHistPanel panel(&owner);
        QCOMPARE(panel.channelBox()->count(), 4);
        QCOMPARE(panel.channelBox()->currentIndex(), 3);
        QCOMPARE(panel.histWidget()->channel(), 3);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(panel.histWidget()->lowLevel(i), ushort(0));
            QCOMPARE(panel.histWidget()->highLevel(i), ushort(255));
        }
        QSignalSpy index(&panel, &ZtHistPanel::currentIndexChanged);
        panel.setMonochrome(1);
        // The single entry sits at index 0 while the widget shows channel 4, so the list index is
        // not the widget's channel number in this mode.
        QCOMPARE(panel.channelBox()->count(), 1);
        QCOMPARE(panel.histWidget()->channel(), 4);
        // Rebuilding the list is not silent: clearing it reports -1 and adding the first entry
        // reports 0. Receivers have to cope with the -1.
        QCOMPARE(index.count(), 2);
        QCOMPARE(index.at(0).at(0).toInt(), -1);
        QCOMPARE(index.at(1).at(0).toInt(), 0);
        panel.setMonochrome(0);
        QCOMPARE(panel.channelBox()->count(), 4);
        QCOMPARE(panel.channelBox()->currentIndex(), 3);
        QCOMPARE(panel.histWidget()->channel(), 3);
        // A value other than 0 and 1 empties the list and adds nothing, and the widget stays on
        // the channel it had.
        panel.setMonochrome(5);
        QCOMPARE(panel.channelBox()->count(), 0);
        QCOMPARE(panel.histWidget()->channel(), 3);
        QSignalSpy hide(&panel, &ZtHistPanel::histPanelHideStatusChanged);
        panel.hideGroupBox();
        QCOMPARE(hide.at(0).at(0).toInt(), 9);
    }

    void rgbMergesColourLevels()
    {
        ZtHistWidget w;
        const ushort low[4] = {10, 20, 5, 30};
        const ushort high[4] = {200, 250, 240, 220};
        QVector<Sent> sent;
        connect(&w, &ZtHistWidget::levelChanged, this, [&](ushort* l, ushort* h) {
            Sent s;
            std::copy(l, l + 4, s.low.begin());
            std::copy(h, h + 4, s.high.begin());
            sent << s;
        });
        w.setLevels(low, high);
        QCOMPARE(sent.size(), 0); // a report from the camera is not sent back
        // Choosing rgb gives the three colours one common pair, the lowest low of 10, 20 and 5 and
        // the highest high of 200, 250 and 240. Grey keeps 30 and 220. The change comes from the
        // user's side, so it is sent once.
        w.setChannel(3);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].low, (Levels{5, 5, 5, 30}));
        QCOMPARE(sent[0].high, (Levels{250, 250, 250, 220}));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(w.lowLevel(i), ushort(5));
            QCOMPARE(w.highLevel(i), ushort(250));
        }
        // Going back to one colour neither brings the separate levels back nor sends anything, so
        // the merge is final.
        w.setChannel(1);
        QCOMPARE(sent.size(), 1);
    }

    void grabbing_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("low");
        QTest::addColumn<bool>("high");
        // Width 510: the low marker (50) at x 100, the high marker (100) at x 200.
        QTest::newRow("on the low marker") << 100 << int(Qt::LeftButton) << true << false;
        QTest::newRow("2 px off grabs") << 102 << int(Qt::LeftButton) << true << false;
        QTest::newRow("3 px off grabs nothing") << 103 << int(Qt::LeftButton) << false << false;
        QTest::newRow("high marker") << 198 << int(Qt::LeftButton) << false << true;
        QTest::newRow("right button ignored") << 100 << int(Qt::RightButton) << false << false;
    }

    // The release at the end is sent with the left button in every row, even after a right press,
    // and must leave no marker held.
    void grabbing()
    {
        QFETCH(int, x);
        QFETCH(int, button);
        QFETCH(bool, low);
        QFETCH(bool, high);
        ZtHistWidget w;
        w.resize(510, 120);
        const ushort lows[4] = {50, 50, 50, 50};
        const ushort highs[4] = {100, 100, 100, 100};
        w.setLevels(lows, highs);
        w.setChannel(0);
        press(&w, x, Qt::MouseButton(button));
        QCOMPARE(w.isDraggingLow(), low);
        QCOMPARE(w.isDraggingHigh(), high);
        QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(x, 20));
        QVERIFY(!w.isDraggingLow() && !w.isDraggingHigh());
    }

    void bothNearLowWins()
    {
        ZtHistWidget w;
        w.resize(510, 120);
        const ushort lows[4] = {50, 50, 50, 50};
        const ushort highs[4] = {51, 51, 51, 51};
        w.setLevels(lows, highs);
        w.setChannel(0);
        // The markers stand at x 100 and 102, so this press is within reach of both. The tie must
        // go to one of them, otherwise a single drag would move both.
        press(&w, 101);
        QVERIFY(w.isDraggingLow());
    }

    void dragAcrossSwaps()
    {
        ZtHistWidget w;
        w.resize(510, 120);
        const ushort lows[4] = {50, 50, 50, 0};
        const ushort highs[4] = {100, 100, 100, 255};
        w.setLevels(lows, highs);
        w.setChannel(0);
        int emitted = 0;
        connect(&w, &ZtHistWidget::levelChanged, this, [&](ushort*, ushort*) { ++emitted; });
        press(&w, 100);
        move(&w, 150); // low to 75
        QCOMPARE(emitted, 1);
        QCOMPARE(w.lowLevel(0), ushort(75));
        // x 250 is level 125, beyond the high marker at 100. The swap makes 100 the low level and
        // passes the grab to the high marker, which then steps to 125. Each of the two steps
        // emits, hence 3 in total.
        move(&w, 250); // crosses the high marker (100): swap, then the high step
        QCOMPARE(emitted, 3);
        QCOMPARE(w.lowLevel(0), ushort(100));
        QCOMPARE(w.highLevel(0), ushort(125));
        QVERIFY(w.isDraggingHigh());
        QVERIFY(!w.isDraggingLow());
        // The x equal to the width is still accepted, otherwise level 255 could not be reached by
        // dragging: 510 / 2 = 255. One pixel further the move is ignored, not clamped, so the
        // count stops at 4.
        move(&w, 510); // right edge: 255
        QCOMPARE(w.highLevel(0), ushort(255));
        move(&w, 511); // outside: nothing
        QCOMPARE(emitted, 4);
        QCOMPARE(w.highLevel(0), ushort(255));
        QCOMPARE(w.lowLevel(1), ushort(50)); // channel 0 moves only the red pair
    }

    void dragMovesThePairsOfTheChannel()
    {
        ZtHistWidget w;
        w.resize(510, 120);
        w.setChannel(3);
        // A new widget has its low markers at 0, so the press at the left edge grabs them. In
        // channel 3 the drag to x 20 sets all three colours to 10 and leaves grey alone.
        press(&w, 0);
        move(&w, 20);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w.lowLevel(i), ushort(10));
        QCOMPARE(w.lowLevel(3), ushort(0));
        QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        // Channel 4 uses the level pair with index 3, so the drag to x 400 changes only that high
        // level, to 200. The release before it is needed, or the low marker would still be held.
        w.setChannel(4);
        press(&w, 510);
        move(&w, 400);
        QCOMPARE(w.highLevel(3), ushort(200));
        QCOMPARE(w.highLevel(0), ushort(255));
    }

    void fromAnotherThreadNewestWins()
    {
        QWidget owner;
        ZtHistPanel panel(&owner);
        panel.show();
        std::thread sdk([&] {
            for (int i = 1; i <= 1000; ++i) {
                // The array dies at the end of each turn, long before the GUI thread looks at it,
                // so setHistogram has to take a copy.
                std::array<float, 1024> h{};
                h[0] = 1.0f;
                // The last turn gives exactly 1.0 and the one before it 0.999, so an older copy
                // winning would be noticed.
                h[1] = float(i) / 1000.0f; // red: bin 1 relative to bin 0 tells which copy
                h[768] = 1.0f;
                panel.setHistogram(h.data());
            }
        });
        sdk.join();
        // The GUI thread has handled no events since the sender started, so nothing was taken away
        // yet. At most one block may wait after 1000 calls, which shows that new ones replace it
        // and do not queue up.
        QVERIFY(panel.pendingBlocks() <= 1);
        // The hand-over happens here, on the GUI thread, when the posted event is delivered.
        QCoreApplication::processEvents();
        QCOMPARE(panel.pendingBlocks(), 0);
        QCOMPARE(panel.histWidget()->curveValue(0, 1), 1.0f);
    }

    void droppedWhileCollapsed()
    {
        QWidget owner;
        ZtHistPanel panel(&owner);
        panel.show();
        // The call toggles: this one folds the panel and the next one opens it again.
        panel.hideGroupBox(); // collapsed
        std::array<float, 1024> h{};
        h[5] = 3.0f;
        panel.setHistogram(h.data());
        QCoreApplication::processEvents();
        QCOMPARE(panel.droppedBlocks(), 1);
        QCOMPARE(panel.histWidget()->curveValue(0, 5), 0.0f);
        panel.hideGroupBox(); // open again
        // Sent anew because the dropped block is gone and opening the panel does not bring it
        // back. The lone peak of 3 is divided by itself and reads 1.
        panel.setHistogram(h.data());
        QCoreApplication::processEvents();
        QCOMPARE(panel.histWidget()->curveValue(0, 5), 1.0f);
    }

    void closedPanelGetsNothingLate()
    {
        auto* panel = new ZtHistPanel(nullptr);
        panel->show();
        std::array<float, 1024> h{};
        panel->setHistogram(h.data());
        // Deleting a QObject removes the events still posted to it. The test has nothing to
        // compare; it passes when the event loop below runs without touching the dead panel.
        delete panel; // the posted apply dies with it
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TestZtHistPanel)
#include "tst_zthistpanel.moc"
