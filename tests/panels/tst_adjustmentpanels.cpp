// The image adjustment panels: the colour setters' range rule and value texts as one table,
// the power panel's frequency codes and exposure steps, the frame panel's two layouts, the
// chroma panel's modes and the black-balance and black-level panels' rows.
#include "sliderrow.h"
#include "ztbbpanel.h"
#include "ztblacklevelpanel.h"
#include "ztchromapanel.h"
#include "ztcolorpanel.h"
#include "ztframepanel.h"
#include "ztpowerpanel.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

// Drives each panel through its setters, radio buttons and sliders, then reads the result back
// from its child widgets and from signal spies. Qt Test calls the private slots one by one, and
// the data slot feeds its partner once per table row. Every test builds its own panels, so no
// state passes from one test to the next. Inside a test the order matters: a spy records only what
// is emitted after its creation, and later steps start from the values and checked buttons that
// earlier ones left.
class TestAdjustmentPanels : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one setter call on a fresh panel, so the expected signal count depends on the
    // start value: 128 for saturation and 1.00 (slider 100) for gamma. The row name picks the
    // setter, the next three columns are its arguments, and the rest is the expected outcome.
    void colourSetters_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("emitted");

        // A min and max of 0, 0 mean "leave the range alone", not an empty range; otherwise 90
        // would be clamped to 0.
        QTest::newRow("hue keeps range on 0,0") << "hue" << 90 << 0 << 0 << "-180..180" << 90 << "90" << 1;
        QTest::newRow("hue new range") << "hue" << 10 << -20 << 20 << "-20..20" << 10 << "10" << 1;
        // 500 is clamped to the kept maximum, and the one signal carries 180, not the requested
        // 500.
        QTest::newRow("hue clamped into range") << "hue" << 500 << 0 << 0 << "-180..180" << 180 << "180" << 1;
        QTest::newRow("saturation equal emits nothing")
            << "sat" << 128 << 0 << 0 << "0..255" << 128 << "128" << 0;
        // A single zero is a real bound: only both being 0 keeps the old range, so 0, 400 replaces
        // 0..255 and lets 300 through unclamped.
        QTest::newRow("saturation only max") << "sat" << 300 << 0 << 400 << "0..400" << 300 << "300" << 1;
        QTest::newRow("brightness") << "bri" << -40 << 0 << 0 << "-255..255" << -40 << "-40" << 1;
        QTest::newRow("contrast") << "con" << 77 << -100 << 100 << "-100..100" << 77 << "77" << 1;
        // Gamma is held as an integer in hundredths and only its text is scaled: slider 20 reads
        // "0.20", 180 reads "1.80".
        QTest::newRow("gamma low end") << "gam" << 20 << 0 << 0 << "20..180" << 20 << "0.20" << 1;
        QTest::newRow("gamma high end") << "gam" << 180 << 0 << 0 << "20..180" << 180 << "1.80" << 1;
        QTest::newRow("gamma equal") << "gam" << 100 << 0 << 0 << "20..180" << 100 << "1.00" << 0;
    }

    // Applies one table row. The spy is attached before the setter runs, since it would miss an
    // earlier emission, and it sits behind a pointer because the signal to watch is known only at
    // run time.
    void colourSetters()
    {
        QFETCH(QString, row);
        QFETCH(int, value);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(QString, range);
        QFETCH(int, shown);
        QFETCH(QString, text);
        QFETCH(int, emitted);

        // Declared before the panel so that it is destroyed after it; a parent destroyed first
        // would try to delete a child that lives on the stack.
        QWidget owner;
        ZtColorPanel panel(&owner);
        SliderRow* r = nullptr;
        std::unique_ptr<QSignalSpy> spy;
        if (row == "hue") {
            r = panel.hueRow();
            spy.reset(new QSignalSpy(&panel, &ZtColorPanel::valueHueChanged));
            panel.setHue(value, min, max);
        } else if (row == "sat") {
            r = panel.saturationRow();
            spy.reset(new QSignalSpy(&panel, &ZtColorPanel::valueSatChanged));
            panel.setSaturation(value, min, max);
        } else if (row == "bri") {
            r = panel.brightnessRow();
            spy.reset(new QSignalSpy(&panel, &ZtColorPanel::valueBriChanged));
            panel.setBrightness(value, min, max);
        } else if (row == "con") {
            r = panel.contrastRow();
            spy.reset(new QSignalSpy(&panel, &ZtColorPanel::valueConChanged));
            panel.setContrast(value, min, max);
        } else {
            r = panel.gammaRow();
            spy.reset(new QSignalSpy(&panel, &ZtColorPanel::valueGamChanged));
            panel.setGamma(value, min, max);
        }
        // Both ends are compared as one string, so a failure shows the whole range at once.
        QCOMPARE(QString("%1..%2").arg(r->slider()->minimum()).arg(r->slider()->maximum()), range);
        QCOMPARE(r->value(), shown);
        QCOMPARE(r->valueText(), text);
        QCOMPARE(spy->count(), emitted);
        if (emitted)
            QCOMPARE(spy->at(0).at(0).toInt(), shown); // the slider value, also for gamma
    }

    void colourStartAndEnables()
    {
        QWidget owner;
        ZtColorPanel panel(&owner);
        QCOMPARE(panel.hueRow()->valueText(), QString("0"));
        QCOMPARE(panel.saturationRow()->valueText(), QString("128"));
        QCOMPARE(panel.gammaRow()->valueText(), QString("1.00"));
        panel.setGammaEnabled(false);
        QVERIFY(!panel.gammaRow()->isSliderEnabled());
        QVERIFY(panel.hueRow()->isSliderEnabled());
        QSignalSpy defaults(&panel, &ZtColorPanel::clickedColorDft);
        QSignalSpy hue(&panel, &ZtColorPanel::valueHueChanged);
        panel.defaultsButton()->click();
        QCOMPARE(defaults.count(), 1);
        QCOMPARE(hue.count(), 0); // the panel changes nothing itself
        QSignalSpy pressed(&panel, &ZtColorPanel::sliderPressed);
        // Emitting the child slider's own signal stands in for a mouse press and shows that the
        // panel passes it on.
        emit panel.contrastRow()->slider()->sliderPressed();
        QCOMPARE(pressed.count(), 1);
    }

    // Codes run 0 for AC 60, 1 for AC 50 and 2 for DC. Each accepted change gives one code signal
    // and one exposure step signal. The spies are cleared between steps because at(0) is the
    // oldest emission they hold.
    void powerFrequencies()
    {
        QWidget owner;
        ZtPowerPanel panel(&owner);
        QVERIFY(!panel.ac50Radio()->isChecked() && !panel.ac60Radio()->isChecked() &&
                !panel.dcRadio()->isChecked());
        QSignalSpy code(&panel, &ZtPowerPanel::clickedLightFrequency);
        QSignalSpy step(&panel, &ZtPowerPanel::expTimeStepChanged);
        panel.setLightFrequency(1, true); // AC 50 Hz
        QCOMPARE(code.count(), 1);
        QCOMPARE(code.at(0).at(0).toInt(), 1);
        QCOMPARE(step.at(0).at(0).toFloat(), 10.0f);
        code.clear();
        step.clear();
        // The click also unchecks AC 50, so two buttons toggle; the counts of 1 make sure that the
        // one being switched off reports nothing.
        panel.ac60Radio()->click(); // AC 50 to AC 60: one pair only
        QCOMPARE(code.count(), 1);
        QCOMPARE(step.count(), 1);
        QCOMPARE(code.at(0).at(0).toInt(), 0);
        QCOMPARE(code.at(0).at(1).toBool(), true);
        QCOMPARE(step.at(0).at(0).toFloat(), 8.333333f);
        code.clear();
        step.clear();
        panel.setLightFrequency(2, true);
        QCOMPARE(code.at(0).at(0).toInt(), 2);
        QCOMPARE(step.at(0).at(0).toFloat(), 0.001f);
        code.clear();
        // Codes outside 0..2 are ignored: no code signal is sent and DC stays checked from the
        // call before.
        panel.setLightFrequency(3, true);
        panel.setLightFrequency(-1, true);
        QCOMPARE(code.count(), 0);
        QVERIFY(panel.dcRadio()->isChecked());
    }

    void frameLayouts()
    {
        QWidget owner;
        ZtFramePanel panel(&owner);
        // isVisible() is true only if the widget and its ancestors up to its window are shown. The
        // owner never is, so the checks below also rely on the panel being a window of its own.
        panel.show();
        QCOMPARE(panel.bandwidthSlider->value(), 100);
        QCOMPARE(panel.bandwidthValueLabel->text(), QString("100%"));
        panel.showPreciseFrameRate();
        QVERIFY(!panel.speedSlider()->isVisible());
        QVERIFY(!panel.lowLabel->isVisible());
        QVERIFY(panel.preciseSlider->isVisible());
        QVERIFY(panel.frameRateRangeLabel->isVisible());
        panel.showSpeedLevels();
        QVERIFY(panel.speedSlider()->isVisible());
        QVERIFY(panel.highLabel->isVisible());
        QVERIFY(!panel.bandwidthSlider->isVisible());
        QVERIFY(!panel.bandwidthNameLabel->isVisible());

        QSignalSpy speed(&panel, &ZtFramePanel::valueFrameSpeedChanged);
        QSignalSpy bandwidth(&panel, &ZtFramePanel::valueBandWidthChanged);
        // With 0, 0 as the range the maximum is 3, not 0, so level 2 fits.
        panel.setFrameSpeed(2, 0, 0);
        QCOMPARE(panel.speedSlider()->maximum(), 3);
        // The new range has to be in place before the value: against the old maximum of 3, the 5
        // would be clamped and the signal would carry 3.
        panel.setFrameSpeed(5, 0, 7);
        QCOMPARE(panel.speedSlider()->maximum(), 7);
        QCOMPARE(speed.count(), 2);
        QCOMPARE(speed.at(1).at(0).toInt(), 5);
        // The slider is hidden in this layout, yet a change of its value is still reported.
        panel.bandwidthSlider->setValue(60);
        QCOMPARE(bandwidth.at(0).at(0).toInt(), 60);
    }

    // The constructor's second argument decides whether the negative button is shown. The signal
    // carries the mode (0 colour, 1 gray, 2 negative) and a flag that is true only for colour.
    void chromaModes()
    {
        QWidget owner;
        ZtChromaPanel two(&owner, 0);
        ZtChromaPanel three(&owner, 1);
        two.show();
        three.show();
        QVERIFY(two.colorRadio()->isChecked());
        QVERIFY(!two.negativeRadio()->isVisible());
        QVERIFY(three.negativeRadio()->isVisible());
        QSignalSpy mode(&two, &ZtChromaPanel::clickedColorMode);
        // Gray goes first because colour is already checked at the start, and clicking a checked
        // radio button changes nothing.
        two.grayRadio()->click();
        two.colorRadio()->click();
        QCOMPARE(mode.count(), 2);
        QCOMPARE(mode.at(0), QVariantList({1, false}));
        QCOMPARE(mode.at(1), QVariantList({0, true}));
        QSignalSpy neg(&three, &ZtChromaPanel::clickedColorMode);
        three.negativeRadio()->click();
        QCOMPARE(neg.at(0), QVariantList({2, false}));
        mode.clear();
        // Unlike a click, the setter moves the check mark silently, so the cleared spy must stay
        // empty through both calls.
        two.setColorChecked(false);
        QVERIFY(two.grayRadio()->isChecked());
        two.setColorChecked(true);
        QVERIFY(two.colorRadio()->isChecked());
        QCOMPARE(mode.count(), 0);
    }

    void blackBalanceRows()
    {
        QWidget owner;
        ZtBBPanel panel(&owner);
        panel.show();
        panel.showGrayOnly();
        QVERIFY(!panel.redRow()->isVisible() && !panel.blueRow()->isVisible());
        QVERIFY(panel.grayRow()->isVisible());
        panel.showRgbOnly();
        QVERIFY(panel.greenRow()->isVisible());
        QVERIFY(!panel.grayRow()->isVisible());

        QSignalSpy red(&panel, &ZtBBPanel::valueBBRedChanged);
        // The range is set first so that 1000 fits in it. The single signal counted below covers
        // both calls, so widening the range reports no value.
        panel.setRedRange(0, 4095);
        panel.setRedValue(1000);
        QCOMPARE(panel.redValue(), 1000);
        QCOMPARE(panel.redRow()->valueText(), QString("1000"));
        QCOMPARE(red.count(), 1);
        QSignalSpy hide(&panel, &ZtBBPanel::bbPanelHideStatusChanged);
        panel.hideGroupBox();
        QCOMPARE(hide.at(0).at(0).toInt(), 2);
        QSignalSpy onePush(&panel, &ZtBBPanel::clickedBB);
        QSignalSpy defaults(&panel, &ZtBBPanel::clickedBBDft);
        panel.onePushButton()->click();
        panel.defaultsButton()->click();
        QCOMPARE(onePush.count(), 1);
        QCOMPARE(defaults.count(), 1);
        // The buttons only send their signals; the red value stays as it was set.
        QCOMPARE(panel.redValue(), 1000);
    }

    void blackLevelStart()
    {
        QWidget owner;
        ZtBlackLevelPanel panel(&owner);
        QCOMPARE(panel.valueLabel->text(), QString("0"));
        QCOMPARE(panel.maxLabel->text(), QString("31"));
        QCOMPARE(panel.slider->maximum(), 31);
        QSignalSpy value(&panel, &ZtBlackLevelPanel::sliderValChanged);
        // 7 lies inside the slider's range and differs from the start value, so it arrives
        // unclamped as the first emission.
        panel.slider->setValue(7);
        QCOMPARE(value.at(0).at(0).toInt(), 7);
    }
};

QTEST_MAIN(TestAdjustmentPanels)
#include "tst_adjustmentpanels.moc"
