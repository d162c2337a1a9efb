// The miscellaneous image panel: the variant without sharpness ignores it, the range rule
// of the sliders, the low-noise and anti-shutter values, lists set silently from the
// camera's parameters or loudly from its events, and the shutter list rebuild.
#include "checkrow.h"
#include "comborow.h"
#include "sliderrow.h"
#include "ztmiscpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

class TestZtMiscPanel : public QObject
{
    Q_OBJECT

private slots:
    void variantWithoutSharpness()
    {
        QWidget owner;
        ZtMiscPanel panel(&owner, 1);
        panel.show();
        QSignalSpy sharp(&panel, &ZtMiscPanel::valueSharpnessChanged);
        // The range 0..200 differs from the slider's 0..99 on purpose, so the checks show that the
        // call leaves the range alone as well as the value.
        panel.setSharpness(40, 0, 200);
        QCOMPARE(sharp.count(), 0);
        QCOMPARE(panel.sharpnessRow()->value(), 0);
        QCOMPARE(panel.sharpnessRow()->slider()->maximum(), 99);
        QVERIFY(!panel.sharpnessRow()->isVisible());
    }

    void sliders_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("sharpness");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("emitted");
        // A minimum and maximum that are both 0 mean that no range is given, so the slider keeps
        // 0..99 instead of collapsing to a single position.
        QTest::newRow("sharpness 5 keeps 0..99") << 0 << true << 5 << 0 << 0 << 99 << 1;
        QTest::newRow("sharpness new range") << 0 << true << 150 << 0 << 200 << 200 << 1;
        // The slider already stands at 0, and setting an equal value emits nothing.
        QTest::newRow("sharpness equal") << 0 << true << 0 << 0 << 0 << 99 << 0;
        QTest::newRow("denoise 30 keeps range") << 1 << false << 30 << 0 << 0 << 99 << 1;
        // The range is set before the value. Going to 10..50 lifts the slider from 0 to 10 and
        // emits, then the value 30 emits again, hence 2.
        QTest::newRow("denoise new range, 0 pulled up first") << 0 << false << 30 << 10 << 50 << 50 << 2;
    }

    void sliders()
    {
        QFETCH(int, variant);
        QFETCH(bool, sharpness);
        QFETCH(int, value);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, maximum);
        QFETCH(int, emitted);
        QWidget owner;
        ZtMiscPanel panel(&owner, variant);
        SliderRow* row = sharpness ? panel.sharpnessRow() : panel.denoiseRow();
        QSignalSpy spy(&panel,
                       sharpness ? &ZtMiscPanel::valueSharpnessChanged : &ZtMiscPanel::valueDenoiseChanged);
        if (sharpness)
            panel.setSharpness(value, min, max);
        else
            panel.setDenoise(value, min, max);
        QCOMPARE(row->value(), value);
        QCOMPARE(row->slider()->maximum(), maximum);
        QCOMPARE(row->valueText(), QString::number(value));
        QCOMPARE(spy.count(), emitted);
        if (emitted)
            QCOMPARE(spy.last().at(0).toInt(), value);
    }

    void checkBoxes()
    {
        QWidget owner;
        ZtMiscPanel panel(&owner, 0);
        QSignalSpy lowNoise(&panel, &ZtMiscPanel::enableLowNoise);
        QSignalSpy anti(&panel, &ZtMiscPanel::setAntiShutter);
        panel.lowNoiseRow()->checkBox()->click();
        panel.lowNoiseRow()->checkBox()->click();
        // The half-checked state is neither on nor off, so it must send nothing and the count
        // stays at the 2 clicks.
        panel.lowNoiseRow()->checkBox()->setCheckState(Qt::PartiallyChecked);
        QCOMPARE(lowNoise.count(), 2);
        QCOMPARE(lowNoise.at(0).at(0).toInt(), 1);
        QCOMPARE(lowNoise.at(1).at(0).toInt(), 0);
        panel.antiShutterRow()->checkBox()->click();
        // The two boxes use different values for checked: low noise sends 1, this one sends 2.
        QCOMPARE(anti.at(0).at(0).toInt(), 2);
        QSignalSpy defaults(&panel, &ZtMiscPanel::clickedMiscDefault);
        panel.defaultsButton()->click();
        QCOMPARE(defaults.count(), 1);
    }

    void lists()
    {
        QWidget owner;
        ZtMiscPanel panel(&owner, 0);
        QSignalSpy debayer(&panel, &ZtMiscPanel::DebayerCbbIndexChanged);
        QSignalSpy tone(&panel, &ZtMiscPanel::ToneMappingCbbIndexChanged);
        // Disabled first, so that the check below proves that setDebayer enables the list again.
        panel.setDebayerEnabled(false);
        // The second argument decides whether the change is reported: true sets the index
        // silently, false lets the signal through. Without the silent way, values read from the
        // camera would be sent back to it.
        panel.setDebayer(3, true);
        QCOMPARE(panel.debayerRow()->currentIndex(), 3);
        QVERIFY(panel.debayerRow()->comboBox()->isEnabled());
        QCOMPARE(debayer.count(), 0);
        panel.setDebayer(1, false);
        QCOMPARE(debayer.count(), 1);
        QCOMPARE(debayer.at(0).at(0).toInt(), 1);
        panel.setToneMapping(2, true);
        QCOMPARE(tone.count(), 0);
        // The index has to differ from the 2 set silently before, because a combo box reports only
        // real changes.
        panel.setToneMapping(0, false);
        QCOMPARE(tone.at(0).at(0).toInt(), 0);
    }

    void shutterListRebuild()
    {
        QWidget owner;
        ZtMiscPanel panel(&owner, 0);
        panel.addShutterMode("Global shutter");
        panel.addShutterMode("Global reset");
        // An entry is selected before the spy is attached, so that clearing the list below has a
        // selection to lose and reports -1.
        panel.setShutterMode(1);
        QSignalSpy shutter(&panel, &ZtMiscPanel::ShutterCbbIndexChanged);
        // Rolling shutter and global reset supported, global shutter not.
        panel.clearShutterModes();
        panel.addShutterMode("Rolling shutter");
        panel.addShutterMode("Global reset");
        QCOMPARE(panel.shutterRow()->comboBox()->count(), 2);
        QCOMPARE(panel.shutterRow()->comboBox()->itemText(0), QString("Rolling shutter"));
        // Clearing gives -1 and the first added entry gives 0. The second entry leaves the
        // selection alone and adds no third signal.
        QCOMPARE(shutter.count(), 2);
        QCOMPARE(shutter.at(0).at(0).toInt(), -1);
        QCOMPARE(shutter.at(1).at(0).toInt(), 0);
        // The argument is a position in the current list, not a fixed mode number: 0 meant global
        // shutter before the rebuild and means rolling shutter after it. A caller must count
        // positions in the order the modes were added.
        panel.setShutterMode(1);
        QCOMPARE(shutter.at(2).at(0).toInt(), 1);
    }
};

QTEST_MAIN(TestZtMiscPanel)
#include "tst_ztmiscpanel.moc"
