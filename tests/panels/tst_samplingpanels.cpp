// The flip, sampling and bit-depth panels: the program's setters send nothing, user
// clicks send the mode, impossible modes disable the body, the bit-depth labels and
// enables per sensor depth, and the pixel-format list emptied before it is refilled.
#include "checkrow.h"
#include "textdictionary.h"
#include "ztbitdepthpanel.h"
#include "ztflippanel.h"
#include "ztsamplepanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

// Each test builds its own panels, works them either through the program's setters or by clicking
// the real radio buttons and check boxes, and reads the result from signal spies and widget state.
// The dictionary is the one thing the tests share: it is installed before the first test and taken
// out after the last. The two table-driven tests first put a panel in a known earlier state,
// because what an impossible mode or an unknown depth leaves unchanged can only be seen against
// that state.
class TestSamplingPanels : public QObject
{
    Q_OBJECT
    TextDictionary texts{{"ids_bits", "%d-bit"}};

private slots:
    // The panels look their labels up in this dictionary, so it has to be in place before one is
    // built: bitDepths() expects "8-bit" and "16-bit", made from "%d-bit", straight after
    // construction.
    void initTestCase() { setTextDictionary(&texts); }
    void cleanupTestCase() { setTextDictionary(nullptr); }

    void programSettersEmitNothing()
    {
        // Declared before the panels that are given it, so it is destroyed after them.
        QWidget owner;
        ZtFlipPanel flip(&owner);
        ZtSamplePanel sample(&owner);
        ZtBitdepthPanel depth(&owner);
        QSignalSpy h(&flip, &ZtFlipPanel::clickedHFlip);
        QSignalSpy v(&flip, &ZtFlipPanel::clickedVFlip);
        QSignalSpy s(&sample, &ZtSamplePanel::clickedSubSample);
        QSignalSpy d(&depth, &ZtBitdepthPanel::clickedBitdepth);
        flip.setHFlipEnabled(true);
        flip.setVFlipEnabled(false);
        flip.setHFlipChecked(true);
        flip.setVFlipChecked(true);
        // Two different modes in a row force at least one real change of the radio buttons
        // whatever the start state was. A single call could stay silent just because nothing
        // changed. The bit-depth calls below do the same.
        sample.setSubsampleMode(1, true);
        sample.setSubsampleMode(0, true);
        depth.setBitDepth(12, 1, true);
        depth.setBitDepth(12, 0, true);
        QCOMPARE(h.count() + v.count() + s.count() + d.count(), 0);
        QVERIFY(flip.horizontalRow()->isChecked());
        QVERIFY(flip.horizontalRow()->checkBox()->isEnabled());
        QVERIFY(!flip.verticalRow()->checkBox()->isEnabled());
    }

    void userClicksSend()
    {
        QWidget owner;
        ZtFlipPanel flip(&owner);
        QSignalSpy v(&flip, &ZtFlipPanel::clickedVFlip);
        flip.verticalRow()->checkBox()->click();
        QCOMPARE(v.count(), 1);
        QCOMPARE(v.at(0).at(0).toBool(), true);

        ZtSamplePanel sample(&owner);
        QSignalSpy s(&sample, &ZtSamplePanel::clickedSubSample);
        // Skip comes first so that the click on bin is a change as well. The second recorded
        // signal belongs to the second click, which shows that a click sends once and not again
        // for the button it turns off.
        sample.skipRadio()->click();
        sample.binRadio()->click();
        QCOMPARE(s.at(0), QVariantList({1, true}));
        QCOMPARE(s.at(1), QVariantList({0, true}));

        ZtBitdepthPanel depth(&owner);
        depth.setBitDepth(16, 0, true);
        QSignalSpy d(&depth, &ZtBitdepthPanel::clickedBitdepth);
        depth.highRadio()->click();
        QCOMPARE(d.at(0), QVariantList({1, true}));
    }

    void sampleModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("bin");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<bool>("bodyEnabled");
        QTest::newRow("binning") << 0 << true << false << true;
        QTest::newRow("skipping") << 1 << false << true << true;
        // Bin stays checked because sampleModes() selects mode 0 beforehand: an impossible mode
        // keeps the last choice and only disables the body.
        QTest::newRow("2 disables") << 2 << true << false << false;
        QTest::newRow("-1 disables") << -1 << true << false << false;
    }

    void sampleModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, bin);
        QFETCH(bool, skip);
        QFETCH(bool, bodyEnabled);
        QWidget owner;
        ZtSamplePanel sample(&owner);
        sample.setSubsampleMode(0, true);
        sample.setSubsampleMode(mode, true);
        QCOMPARE(sample.binRadio()->isChecked(), bin);
        QCOMPARE(sample.skipRadio()->isChecked(), skip);
        QCOMPARE(sample.body->isEnabled(), bodyEnabled);
    }

    void bitDepths_data()
    {
        QTest::addColumn<int>("maxBits");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("lowChecked");
        QTest::addColumn<bool>("highChecked");
        QTest::addColumn<bool>("highEnabled");
        QTest::addColumn<QString>("highText");
        QTest::addColumn<bool>("bodyEnabled");
        QTest::newRow("12-bit sensor, high chosen") << 12 << 1 << false << true << true << "12-bit" << true;
        // The "14-bit" label of the earlier 14-bit setting must go back to "16-bit", and the high
        // button is disabled, since 8 bits leave nothing higher to choose.
        QTest::newRow("8-bit sensor reads 16, disabled")
            << 8 << 0 << true << false << false << "16-bit" << true;
        // A depth without a label of its own leaves "14-bit" and the enabled high button from the
        // earlier setting, while mode 0 still moves the choice to low.
        QTest::newRow("11 keeps labels, applies mode")
            << 11 << 0 << true << false << true << "14-bit" << true;
        // The label follows the new depth, but the choice stays on high from the earlier call
        // because mode 2 selects neither button.
        QTest::newRow("mode 2 disables the body") << 10 << 2 << false << true << true << "10-bit" << false;
    }

    void bitDepths()
    {
        QFETCH(int, maxBits);
        QFETCH(int, mode);
        QFETCH(bool, lowChecked);
        QFETCH(bool, highChecked);
        QFETCH(bool, highEnabled);
        QFETCH(QString, highText);
        QFETCH(bool, bodyEnabled);
        QWidget owner;
        ZtBitdepthPanel depth(&owner);
        QCOMPARE(depth.lowRadio()->text(), QString("8-bit"));
        QCOMPARE(depth.highRadio()->text(), QString("16-bit"));
        depth.setBitDepth(14, 1, true); // a previous camera
        depth.setBitDepth(maxBits, mode, true);
        QCOMPARE(depth.lowRadio()->isChecked(), lowChecked);
        QCOMPARE(depth.highRadio()->isChecked(), highChecked);
        // Asked relative to the body, so a disabled body does not count. In the mode 2 row plain
        // isEnabled() would be false although the button itself is enabled.
        QCOMPARE(depth.highRadio()->isEnabledTo(depth.body), highEnabled);
        QCOMPARE(depth.highRadio()->text(), highText);
        QCOMPARE(depth.body->isEnabled(), bodyEnabled);
    }

    void pixelFormats()
    {
        QWidget owner;
        ZtBitdepthPanel depth(&owner);
        depth.show();
        depth.pixelFormatBox()->addItems({"RAW8", "RAW12"});
        // Stays -1 if the signal never comes, so a missing request fails as surely as a list that
        // was still filled.
        int countWhenAsked = -1;
        connect(&depth, &ZtBitdepthPanel::showPixelFormatName, this,
                [&] { countWhenAsked = depth.pixelFormatBox()->count(); });
        depth.showPixelFormats();
        QCOMPARE(countWhenAsked, 0);
        QVERIFY(depth.pixelFormatBox()->isVisible());
        QVERIFY(!depth.lowRadio()->isVisible() && !depth.highRadio()->isVisible());
        depth.showDepthButtons();
        QVERIFY(!depth.pixelFormatBox()->isVisible());
        QVERIFY(depth.lowRadio()->isVisible() && depth.highRadio()->isVisible());
    }
};

QTEST_MAIN(TestSamplingPanels)
#include "tst_samplingpanels.moc"
