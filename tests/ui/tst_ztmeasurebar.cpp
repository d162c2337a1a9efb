// The measurement tool bar: drop-down entries emit their tool and the button re-emits
// it, refills keep a valid magnification, the unit clamps, the layer switch, and which
// actions the enabling calls touch.
#include "ztaction.h"
#include "ztmeasurebar.h"

#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Gives every entry the same two numbers, so the refill test can tell calibrations apart by name
// and position alone.
QList<Calibration> calibrationsNamed(const QStringList& names)
{
    QList<Calibration> list;
    for (const QString& name : names)
        list.append({name, 1e6, 2});
    return list;
}
} // namespace

class TestZtMeasureBar : public QObject
{
    Q_OBJECT

private slots:
    void layout()
    {
        ZtMeasureBar bar;
        QVERIFY(!bar.isEnabled());
        QCOMPARE(bar.toolGroup->actions().size(), 16);
        QCOMPARE(bar.unitCombo->count(), 7);
        QCOMPARE(bar.magnificationCombo->count(), 1);
        QCOMPARE(bar.magnificationCombo->itemText(0), QString("NA"));
        QVERIFY(!bar.exportAction->isEnabled());
        QVERIFY(!bar.deleteAllAction->isEnabled());
        // The member exists but was not added to the bar itself: actions() lists just the actions
        // added to that widget directly.
        QVERIFY(!bar.actions().contains(bar.deleteAllAction));
        QVERIFY(!bar.toolGroup->checkedAction());
    }

    void dropDownEmitsItsTool()
    {
        ZtMeasureBar bar;
        QSignalSpy clicked(&bar, &ZtMeasureBar::clicked);
        ZtAction* parallel = nullptr;
        // The group hands out plain QAction pointers. The cast is unchecked, so every action put
        // in this group has to be a ZtAction.
        for (QAction* action : bar.toolGroup->actions())
            if (static_cast<ZtAction*>(action)->id == ACT_PARALLEL)
                parallel = static_cast<ZtAction*>(action);
        QVERIFY(parallel && parallel->menu());
        parallel->menu()->actions().at(1)->trigger(); // two parallels
        // Triggering the entry also checks the button, and that must not report the tool a second
        // time.
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.takeFirst().at(0).value<eActType>(), ACT_TWO_PARALLELS);
        QVERIFY(parallel->isChecked());
        // The button now stands for the entry picked last, not for the ACT_PARALLEL it was found
        // by. Each takeFirst() empties the spy, so the isEmpty() check below covers
        // checkSelectTool() alone.
        parallel->trigger();
        QCOMPARE(clicked.takeFirst().at(0).value<eActType>(), ACT_TWO_PARALLELS);
        // Checking select from the program emits nothing.
        bar.checkSelectTool();
        QCOMPARE(bar.toolGroup->checkedAction(), bar.toolGroup->actions().first());
        QVERIFY(clicked.isEmpty());
    }

    // A refill keeps the chosen calibration by its name wherever it moved and reports the
    // new position once; a chosen one that is gone leaves "NA", never its neighbour.
    void refillKeepsTheChosenName()
    {
        ZtMeasureBar bar;
        bar.setMagnifications({});
        QCOMPARE(bar.magnificationCombo->count(), 1);
        QCOMPARE(bar.magnificationCombo->currentIndex(), 0);
        QSignalSpy changed(&bar, &ZtMeasureBar::curMagnifyChanged);
        bar.setMagnifications(calibrationsNamed({"4X", "10X", "20X", "40X", "100X"}));
        QVERIFY(changed.isEmpty()); // still "NA"
        // Entry 0 is "NA", so a calibration sits one place after its position in the list: 3 is
        // "20X". That move is itself reported, hence the clear() before counting.
        bar.setCurrentMagnification(3);
        changed.clear();
        // With "10X" gone, "20X" slides from 3 to 2. The index changes although the choice does
        // not, so listeners must hear the 2.
        bar.setMagnifications(calibrationsNamed({"4X", "20X", "40X", "100X"}));
        QCOMPARE(bar.magnificationCombo->currentText(), QString("20X"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toInt(), 2);
        bar.setMagnifications(calibrationsNamed({"4X", "20X", "40X"}));
        QCOMPARE(bar.magnificationCombo->currentIndex(), 2);
        QCOMPARE(changed.size(), 1); // same place: nothing to report
        // Keeping index 2 here would silently select "40X", a different scale. The bar falls back
        // to 0 and reports it, which makes the second signal.
        bar.setMagnifications(calibrationsNamed({"4X", "40X", "100X"}));
        QCOMPARE(bar.magnificationCombo->currentIndex(), 0);
        QCOMPARE(changed.size(), 2);
        // A calibration named like the uncalibrated entry is still a calibration.
        bar.setMagnifications(calibrationsNamed({"NA", "4X"}));
        bar.setCurrentMagnification(1);
        bar.setMagnifications(calibrationsNamed({"4X", "NA"}));
        QCOMPARE(bar.magnificationCombo->currentIndex(), 2);
        bar.setCurrentMagnification(-4);
        QCOMPARE(bar.magnificationCombo->currentIndex(), 0);
    }

    void unitClamps()
    {
        ZtMeasureBar bar;
        QSignalSpy changed(&bar, &ZtMeasureBar::curUnitChanged);
        // Seven units give the range 0 to 6, so 9 becomes 6 and -3 becomes 0. Both calls move the
        // index, hence two signals.
        bar.setCurrentUnit(9);
        QCOMPARE(bar.unitCombo->currentIndex(), 6);
        bar.setCurrentUnit(-3);
        QCOMPARE(bar.unitCombo->currentIndex(), 0);
        QCOMPARE(changed.size(), 2);
    }

    void layerModeToggles()
    {
        ZtMeasureBar bar;
        QSignalSpy layer(&bar, &ZtMeasureBar::saveWithLayer);
        // The text names the mode now in force: false goes out with "Burn Mode", true with "Layer
        // Mode". A new bar therefore starts in layer mode.
        bar.layerAction->trigger();
        QCOMPARE(bar.layerAction->text(), QString("Burn Mode"));
        bar.layerAction->trigger();
        QCOMPARE(bar.layerAction->text(), QString("Layer Mode"));
        QCOMPARE(layer.size(), 2);
        QCOMPARE(layer.at(0).at(0).toBool(), false);
        QCOMPARE(layer.at(1).at(0).toBool(), true);
        // Setting the mode from the program updates the text but emits nothing, so the count stays
        // at 2.
        bar.setLayerMode(false);
        QCOMPARE(bar.layerAction->text(), QString("Burn Mode"));
        QCOMPARE(layer.size(), 2);
    }

    void enablingTouchesItsOwnActions()
    {
        ZtMeasureBar bar;
        // The two calls are made with opposite values, so an action that wrongly followed the
        // other call would show up in the checks below.
        bar.setShapeActionsEnabled(true);
        bar.setToolsEnabled(false);
        QVERIFY(bar.exportAction->isEnabled());
        QVERIFY(bar.layerAction->isEnabled());
        QVERIFY(!bar.calibrateAction->isEnabled());
        QVERIFY(!bar.unitCombo->isEnabled());
        QVERIFY(!bar.toolGroup->actions().last()->isEnabled());
        bar.setShapeActionsEnabled(false);
        QVERIFY(!bar.deleteAllAction->isEnabled());
        QVERIFY(!bar.scaleBarAction->isEnabled());
    }
};

QTEST_MAIN(TestZtMeasureBar)
#include "tst_ztmeasurebar.moc"
