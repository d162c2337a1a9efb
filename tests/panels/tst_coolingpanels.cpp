// The cooling, heating, conversion-gain and sharpening panels: the cooler's signal
// sequences (the fan stopped switches it off, switching on runs the fan at full speed),
// temperatures in tenths shown in whole degrees, the gain button sets, and the packed
// sharpening word taken apart and built again, threshold 128 and above included.
#include "sliderrow.h"
#include "spinrow.h"
#include "ztgainpanel.h"
#include "ztheatpanel.h"
#include "ztsharppanel.h"
#include "zttecpanel.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

// Drives four panels through their setters and through clicks or slider moves, then compares the
// signals they send and the state of their widgets. A cooler test that cares about signal order
// calls record() once its panel is set up, which turns three signals into one list of strings in
// events; the other signal checks use a QSignalSpy. Every checking slot builds its own panel on
// the stack, so only events is shared between them. The _data slots supply rows that Qt Test feeds
// one at a time to the slot of the same name without the suffix.
class TestCoolingPanels : public QObject
{
    Q_OBJECT

    QStringList events;

    // The three lambdas append to one list, so the order between different signals can be
    // compared, which separate spies would not show. Call it after the panel is set up, or the
    // setup's own signals land in the list, and once per panel, since a second call would connect
    // again and double the entries.
    void record(ZtTecPanel& panel)
    {
        // All slots run on the same test object, so entries of an earlier test would still be
        // here.
        events.clear();
        connect(&panel, &ZtTecPanel::tecStatusChanged, this,
                [this](bool on, int value) { events << QString("status %1 %2").arg(on).arg(value); });
        connect(&panel, &ZtTecPanel::fanSpeedLevelChanged, this,
                [this](int value) { events << QString("fan %1").arg(value); });
        connect(&panel, &ZtTecPanel::tecTempChanged, this,
                [this](int value) { events << QString("temp %1").arg(value); });
    }

private slots:
    // The fan starts at 2 so that setValue(0) is a real change; QSlider stays silent when the
    // value is the same. The off status must go out before the fan level, and it carries 0, not
    // the target of -10 degrees set above.
    void fanToZeroWhileOn()
    {
        QWidget owner;
        ZtTecPanel panel(&owner);
        panel.setFanSpeed(2, 0, 3);
        panel.setTargetTemperature(-100, -500, 400);
        panel.setTecOn(true);
        record(panel);
        panel.fanSlider()->setValue(0);
        QCOMPARE(events, (QStringList{"status 0 0", "status 0 0", "fan 0"}));
        QVERIFY(panel.offRadio()->isChecked());
        QVERIFY(!panel.applyButton()->isEnabled());
        QVERIFY(!panel.targetRow()->spinBox()->isEnabled());
    }

    // The fan must go from level 1 to 3, the top of the range given to setFanSpeed(). The status
    // carries the target in whole degrees, so -150 tenths become -15. The fan entry lies between
    // the two status entries because the first of them is already followed by the fan's start.
    void switchingOnRunsTheFan()
    {
        QWidget owner;
        ZtTecPanel panel(&owner);
        panel.setFanSpeed(1, 0, 3);
        panel.setTargetTemperature(-150, -500, 400);
        panel.setTecOn(false);
        record(panel);
        panel.onRadio()->click();
        // Both radios toggle, so the state goes out twice; the fan starts once.
        QCOMPARE(events, (QStringList{"status 1 -15", "fan 3", "status 1 -15"}));
        QVERIFY(panel.applyButton()->isEnabled());
        events.clear();
        panel.targetRow()->spinBox()->setValue(-20); // editing alone sends nothing
        QVERIFY(events.isEmpty());
        panel.applyButton()->click();
        QCOMPARE(events, QStringList{"temp -20"});
    }

    // The first three columns are tenths as passed to the panel; the last three are the whole
    // degrees expected in the spin box.
    void temperatures_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::newRow("-100 in -500..400") << -100 << -500 << 400 << -10 << -50 << 40;
        // In C++ integer division -105 / 10 is -10; rounding down would show -11.
        QTest::newRow("-105 truncates toward zero") << -105 << -500 << 400 << -10 << -50 << 40;
        // Two zero limits count as no range given, so the spin box keeps 0..99 and 255 tenths show
        // as 25.
        QTest::newRow("value only keeps 0..99") << 255 << 0 << 0 << 25 << 0 << 99;
        // -900 tenths are -90 degrees, below the limit of -50, so the box holds -50.
        QTest::newRow("clamped into the range") << -900 << -500 << 400 << -50 << -50 << 40;
    }

    void temperatures()
    {
        QFETCH(int, value);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, shown);
        QFETCH(int, low);
        QFETCH(int, high);
        QWidget owner;
        ZtTecPanel panel(&owner);
        panel.setTargetTemperature(value, min, max);
        QCOMPARE(panel.targetRow()->value(), shown);
        QCOMPARE(panel.targetRow()->spinBox()->minimum(), low);
        QCOMPARE(panel.targetRow()->spinBox()->maximum(), high);
    }

    // Both switches are turned off before the first check, so the test shows their joint result
    // and does not tell which of them greys the fan slider.
    void unsupportedCooler()
    {
        QWidget owner;
        ZtTecPanel panel(&owner);
        panel.setTecSupported(false);
        panel.setFanEnabled(false);
        QVERIFY(!panel.onRadio()->isEnabled() && !panel.offRadio()->isEnabled());
        QVERIFY(!panel.applyButton()->isEnabled() && !panel.targetRow()->spinBox()->isEnabled());
        QVERIFY(!panel.fanSlider()->isEnabled());
    }

    // Limits of 0 and 0 leave the starting maximum of 5 in place. The second call asks for 8 in
    // 0..10: the range has to widen before the value is set, or 8 would be cut to 5. Two signals
    // for two calls show that levels set by the program are announced too.
    void heat()
    {
        QWidget owner;
        ZtHeatPanel panel(&owner);
        QCOMPARE(panel.heatSlider()->maximum(), 5);
        QSignalSpy level(&panel, &ZtHeatPanel::heatvalchanged);
        panel.setHeatLevel(3, 0, 0);
        panel.setHeatLevel(8, 0, 10);
        QCOMPARE(panel.heatSlider()->maximum(), 10);
        QCOMPARE(level.count(), 2);
        QCOMPARE(level.at(1).at(0).toInt(), 8);
    }

    // The set picks the buttons: 0 gives HCG and LCG, 1 adds MCG, 2 adds HDR. The value picks one
    // of them: 0 is LCG, 1 is HCG, and 2 is the third button of the set. With set 0 there is no
    // third button, so 2 selects nothing and the body is disabled.
    void gainModes_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");   // visible buttons
        QTest::addColumn<QString>("checked"); // the checked one
        QTest::addColumn<bool>("bodyEnabled");
        QTest::newRow("HDR set, HDR") << 2 << 2 << "HCG HDR LCG"
                                      << "HDR" << true;
        QTest::newRow("MCG set, MCG") << 1 << 2 << "HCG MCG LCG"
                                      << "MCG" << true;
        QTest::newRow("two buttons, LCG") << 0 << 0 << "HCG LCG"
                                          << "LCG" << true;
        QTest::newRow("two buttons, HCG") << 0 << 1 << "HCG LCG"
                                          << "HCG" << true;
        QTest::newRow("two buttons cannot show 2") << 0 << 2 << "HCG LCG"
                                                   << "" << false;
        QTest::newRow("unknown value") << 1 << 7 << "HCG MCG LCG"
                                       << "" << false;
    }

    void gainModes()
    {
        QFETCH(int, set);
        QFETCH(int, value);
        QFETCH(QString, shown);
        QFETCH(QString, checked);
        QFETCH(bool, bodyEnabled);
        QWidget owner;
        ZtGainPanel panel(&owner);
        // isVisible() is true for a child only while its parents are shown as well, so the panel
        // is shown before the buttons are asked.
        panel.show();
        QSignalSpy gain(&panel, &ZtGainPanel::clickedGain);
        panel.setGainMode(set, value, true);
        QStringList visible;
        QString on;
        for (QRadioButton* r : {panel.hcgRadio(), panel.hdrRadio(), panel.lcgRadio(), panel.mcgRadio()}) {
            if (r->isVisible())
                visible << r->text();
            if (r->isChecked())
                on = r->text();
        }
        // The loop visits LCG before MCG while the rows name MCG first, so both lists are sorted
        // before they are compared.
        visible.sort();
        QStringList expected = shown.split(' ');
        expected.sort();
        QCOMPARE(visible, expected);
        QCOMPARE(on, checked);
        QCOMPARE(panel.body->isEnabled(), bodyEnabled);
        // A mode set by the program is not a click and must not be reported as one.
        QCOMPARE(gain.count(), 0);
        panel.setGainMode(5, 0, true); // an unknown set changes nothing at all
        // Value 0 would select LCG in a known set, so this is the button that would give a change
        // away.
        QCOMPARE(panel.lcgRadio()->isChecked(), checked == "LCG");
    }

    void gainClicks()
    {
        QWidget owner;
        ZtGainPanel panel(&owner);
        panel.setGainMode(1, 1, true);
        QSignalSpy gain(&panel, &ZtGainPanel::clickedGain);
        panel.mcgRadio()->click();
        panel.lcgRadio()->click();
        panel.hcgRadio()->click();
        QCOMPARE(gain.at(0), QVariantList({2, true}));
        QCOMPARE(gain.at(1), QVariantList({0, true}));
        QCOMPARE(gain.at(2), QVariantList({1, true}));
        panel.setGainMode(2, 2, true);
        gain.clear();
        // setGainMode(2, 2, true) has already checked HDR, so this click toggles nothing and the
        // signal must go out all the same. Value 2 now stands for HDR, as it stood for MCG in set
        // 1.
        panel.hdrRadio()->click();
        QCOMPARE(gain.at(0), QVariantList({2, true}));
    }

    // Strength fills the low 16 bits, radius bits 16 to 23 and threshold bits 24 to 31: 0x0A06012C
    // is 0x012C = 300, 0x06 = 6 and 0x0A = 10.
    void sharpWord_data()
    {
        QTest::addColumn<quint32>("word");
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("threshold");
        QTest::newRow("camera default") << quint32(0x20000) << 0 << 2 << 0;
        QTest::newRow("300, 6, 10") << quint32(0x0A06012C) << 300 << 6 << 10;
        // 200 is 0xC8, which sets the sign bit once the word is an int. A signed shift without a
        // mask would read the threshold back as 200 - 256 = -56.
        QTest::newRow("threshold 200 sets the top bit") << quint32(0xC80501F4) << 500 << 5 << 200;
        QTest::newRow("all at their ends") << quint32(0xFF0A01F4) << 500 << 10 << 255;
    }

    void sharpWord()
    {
        QFETCH(quint32, word);
        QFETCH(int, strength);
        QFETCH(int, radius);
        QFETCH(int, threshold);
        const SharpFields f = ZtSharpPanel::unpackSharpness(int(word));
        QCOMPARE(f.strength, strength);
        QCOMPARE(f.radius, radius);
        QCOMPARE(f.threshold, threshold);
        QCOMPARE(quint32(ZtSharpPanel::packSharpness(strength, radius, threshold)), word);

        QWidget owner;
        ZtSharpPanel panel(&owner);
        QSignalSpy sent(&panel, &ZtSharpPanel::valueSharpChanged);
        panel.setSharpValue(int(word), 0, 0);
        QCOMPARE(panel.thresholdRow()->value(), threshold);
        QCOMPARE(panel.radiusRow()->value(), radius);
        QCOMPARE(panel.strengthRow()->value(), strength);
        QCOMPARE(panel.thresholdRow()->valueText(), QString::number(threshold));
        // The number of signals depends on how many rows really move, so only the last word, if
        // there is one, is compared.
        if (sent.count())
            QCOMPARE(quint32(sent.last().at(0).toInt()), word);
    }

    void sharpSliderSendsTheWord()
    {
        QWidget owner;
        ZtSharpPanel panel(&owner);
        panel.setSharpValue(0x0A05012C, 0, 0); // 300, 5, 10
        QSignalSpy sent(&panel, &ZtSharpPanel::valueSharpChanged);
        // Moving one row sends a full word: the radius byte goes from 05 to 06 while 300 and 10
        // stay as they were.
        panel.radiusRow()->slider()->setValue(6);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(quint32(sent.at(0).at(0).toInt()), quint32(0x0A06012C));
        panel.thresholdRow()->slider()->setValue(200);
        QCOMPARE(quint32(sent.at(1).at(0).toInt()), quint32(0xC806012C));
        // Intermediate words: threshold first, then radius, then strength.
        sent.clear();
        // The rows go from 300, 6, 200 to 0, 2, 0 one after another, and each step sends what all
        // three hold at that moment: 0x0006012C, 0x0002012C, 0x00020000. A listener therefore sees
        // mixed settings until the last word.
        panel.setSharpValue(0x20000, 0, 0);
        QCOMPARE(sent.count(), 3);
        QCOMPARE(quint32(sent.at(0).at(0).toInt()), quint32(0x0006012C));
        QCOMPARE(quint32(sent.at(2).at(0).toInt()), quint32(0x20000));
    }

    void sharpRanges()
    {
        QWidget owner;
        ZtSharpPanel panel(&owner);
        // min: strength 0, radius 1, threshold 0; max: strength 1000, radius 20, threshold 255.
        panel.setSharpValue(0x0A06012C, 0x00010000, int(0xFF1403E8u));
        QCOMPARE(panel.strengthRow()->slider()->maximum(), 1000);
        QCOMPARE(panel.radiusRow()->slider()->maximum(), 20);
        QCOMPARE(panel.radiusRow()->slider()->minimum(), 1);
        QCOMPARE(panel.thresholdRow()->slider()->maximum(), 255);
        panel.setSharpSupported(false);
        QVERIFY(!panel.strengthRow()->isSliderEnabled());
        QVERIFY(!panel.defaultsButton()->isEnabled());
        QSignalSpy defaults(&panel, &ZtSharpPanel::clickedSharpDft);
        panel.setSharpSupported(true);
        panel.defaultsButton()->click();
        QCOMPARE(defaults.count(), 1);
        QSignalSpy released(&panel, &ZtSharpPanel::sliderReleased);
        // Emitting the slider's own signal stands in for a mouse release and checks that the panel
        // passes it on.
        emit panel.thresholdRow()->slider()->sliderReleased();
        QCOMPARE(released.count(), 1);
    }
};

// Supplies main(). The .moc include after it is needed because a class with Q_OBJECT is defined in
// this .cpp file.
QTEST_MAIN(TestCoolingPanels)
#include "tst_coolingpanels.moc"
