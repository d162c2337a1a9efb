// The dark-field, flat-field and fixed-pattern panels: their start state, the quantity's
// bounds, what each capture click carries, the status signal of the enable box, the
// progress and capture texts and the tip line only two of them have.
#include "checkrow.h"
#include "spinrow.h"
#include "ztdfcpanel.h"
#include "ztffcpanel.h"
#include "ztfpncpanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// Any kind other than "dfc" and "ffc" gives the fixed-pattern panel. The caller holds the panel,
// and its owner widget must be declared earlier so that it outlives the panel.
std::unique_ptr<ZtCorrectionPanel> make(const QString& kind, QWidget* owner)
{
    if (kind == "dfc")
        return std::make_unique<ZtDfcPanel>(owner);
    if (kind == "ffc")
        return std::make_unique<ZtFfcPanel>(owner);
    return std::make_unique<ZtFpncPanel>(owner);
}

} // namespace

// What the three panels share is tested once per kind through their base class. The signals are
// tested on the concrete classes, because each declares its own under a different name.
class TestZtCorrectionPanel : public QObject
{
    Q_OBJECT

private slots:
    void startAndQuantity_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hasTip");
        QTest::newRow("dark field") << "dfc" << true;
        QTest::newRow("flat field") << "ffc" << true;
        QTest::newRow("fixed pattern") << "fpnc" << false;
    }

    void startAndQuantity()
    {
        QFETCH(QString, kind);
        QFETCH(bool, hasTip);
        QWidget owner;
        auto panel = make(kind, &owner);
        QCheckBox* box = panel->enableRow()->checkBox();
        QVERIFY(!box->isChecked());
        // The box cannot be used until setEnableAllowed(true), so a user cannot switch on a
        // correction before a capture exists.
        QVERIFY(!box->isEnabled());
        QVERIFY(panel->progressLabel()->text().isEmpty());
        QCOMPARE(panel->quantity(), 10);
        QCOMPARE(panel->tipLabel() != nullptr, hasTip);
        QSpinBox* spin = panel->quantityRow()->spinBox();
        // The spin box limits what it is given to 1 to 99: 0 and -5 become 1, 100 becomes 99 and
        // 42 is kept. quantity() must return the limited number, not the one asked for.
        for (const auto& typed :
             {std::make_pair(0, 1), std::make_pair(-5, 1), std::make_pair(100, 99), std::make_pair(42, 42)}) {
            spin->setValue(typed.first);
            QCOMPARE(panel->quantity(), typed.second);
        }
    }

    void captureSignals()
    {
        QWidget owner;
        ZtDfcPanel dfc(&owner);
        ZtFfcPanel ffc(&owner);
        ZtFpncPanel fpnc(&owner);
        QSignalSpy dark(&dfc, &ZtDfcPanel::clickedDfcCapture);
        QSignalSpy flat(&ffc, &ZtFfcPanel::clickedFfcCapture);
        QSignalSpy pattern(&fpnc, &ZtFpncPanel::clickedFpncCapture);
        // 25 differs from the starting 10, so the flat-field signal must carry the current
        // quantity. The fixed-pattern panel is left alone and sends 10.
        ffc.quantityRow()->spinBox()->setValue(25);
        dfc.captureButton()->click();
        ffc.captureButton()->click();
        fpnc.captureButton()->click();
        QCOMPARE(dark.count(), 1);
        QCOMPARE(flat.at(0).at(0).toInt(), 25);
        QCOMPARE(pattern.at(0).at(0).toInt(), 10);
    }

    // What the control panel does with a flat-field capture and a reset, through the
    // panel's operations.
    void captureAndReset()
    {
        QWidget owner;
        ZtFfcPanel panel(&owner);
        QSignalSpy status(&panel, &ZtFfcPanel::ffcStatusChanged);
        panel.setProgressText(QString("%1 / %2").arg(3).arg(10));
        QCOMPARE(panel.progressLabel()->text(), QString("3 / 10"));
        panel.setProgressText(QString());
        // Allowing the box neither checks it nor sends a status; switching the correction on
        // remains a separate step.
        panel.setEnableAllowed(true);
        QVERIFY(panel.enableRow()->checkBox()->isEnabled());
        QVERIFY(!panel.enableRow()->isChecked());
        QCOMPARE(status.count(), 0);
        panel.enableRow()->checkBox()->click();
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toBool(), true);
        // Unlike the setters of the flip and sampling panels, this one sends its signal when the
        // state changes. Unchecking comes first and disabling second, and only the first of them
        // adds to the count.
        panel.setEnableChecked(false);
        panel.setEnableAllowed(false);
        QCOMPARE(status.count(), 2);
        QCOMPARE(status.at(1).at(0).toBool(), false);
        QVERIFY(!panel.enableRow()->checkBox()->isEnabled());
        panel.setEnableChecked(false); // no change, no signal
        QCOMPARE(status.count(), 2);

        ZtDfcPanel dark(&owner);
        QSignalSpy darkStatus(&dark, &ZtDfcPanel::dfcStatusChanged);
        dark.setCaptureText("Stop");
        QCOMPARE(dark.captureButton()->text(), QString("Stop"));
        // The box of this panel was never allowed, yet the program can check it while it is
        // disabled, and the status still goes out.
        dark.setEnableChecked(true);
        QCOMPARE(darkStatus.at(0).at(0).toBool(), true);
        dark.enableRow()->checkBox()->setCheckState(Qt::PartiallyChecked);
        QCOMPARE(darkStatus.at(1).at(0).toBool(), false); // only fully checked is on
    }
};

QTEST_MAIN(TestZtCorrectionPanel)
#include "tst_ztcorrectionpanel.moc"
