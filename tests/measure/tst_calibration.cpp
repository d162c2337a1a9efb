// Calibration: the dialog's resolution and OK rule (finite and positive only), duplicate
// names, the page of stored calibrations with its edit and choose dialogs, and the
// scale-bar dialog's length rules.
#include "measuretestsupport.h"
#include "messageboxanswers.h"
#include "modalanswers.h"
#include "ztcalibmanagerpanel.h"
#include "ztcalibrationdlg.h"
#include "ztscalebardlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using namespace TestSupport;

namespace {
// Moves printable ASCII into the full-width block by a fixed offset: '1' (0x31) becomes 0xFF11 and
// '.' (0x2E) becomes 0xFF0E. It holds for 0x21 to 0x7E only; a space would land on 0xFF00, which
// is no full-width space.
QString fullWidth(const QString& ascii)
{
    QString out;
    for (QChar c : ascii)
        out += QChar(c.unicode() - 0x21 + 0xFF01);
    return out;
}
} // namespace

// The dialogs are driven through their own widgets and slots, without a user. Where a step opens a
// modal dialog, its answer is queued in ModalAnswers first, because the call that opens the dialog
// does not return until it is closed.
class TestCalibration : public QObject
{
    Q_OBJECT

private slots:
    void resolutionFromTheLine_data();
    void resolutionFromTheLine();
    void okOnlyForAFinitePositiveResolution_data();
    void okOnlyForAFinitePositiveResolution();
    void movedLineAndUnitChange();
    void duplicateNamesRefused();
    void cancelHandsOverAnEmptyName();
    void editDialog();
    void chooseDialog();
    void pageButtons();
    void scaleBarLengths_data();
    void scaleBarLengths();
    void scaleBarUnits();
};

void TestCalibration::resolutionFromTheLine_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("resolution");
    QTest::newRow("100 um") << "100" << 1 << "12000000.00" << 1.2e7;
    QTest::newRow("0.05 inch") << "0.05" << 5 << "944881.89" << 1200 / 0.05 / 0.0254;
    QTest::newRow("full-width 100 um") << fullWidth("100") << 1 << "12000000.00" << 1.2e7;
    QTest::newRow("1.2 mm") << "1.2" << 2 << "1000000.00" << 1e6;
}

void TestCalibration::resolutionFromTheLine()
{
    QFETCH(QString, actual);
    QFETCH(int, unit);
    QFETCH(QString, shown);
    QFETCH(double, resolution);
    MeasureFixture fixture;
    // A dialog made this way has WA_DeleteOnClose set, so it lives on the heap: a deferred delete
    // after OK must not hit a stack object. The explicit delete at the end also drops any such
    // pending event.
    auto* dialog = new ZtCalibrationDlg({}, false);
    QSignalSpy complete(dialog, &ZtCalibrationDlg::calibrationComplete);
    dialog->onLengthChanged(1200.0);
    dialog->unitCombo->setCurrentIndex(unit);
    dialog->magnificationCombo->setEditText("10X");
    dialog->actualLengthEdit->setText(actual);
    QCOMPARE(dialog->resolutionEdit->text(), shown);
    // Checked apart from the shown text, which is rounded to two decimals; the value handed over
    // must keep its full precision.
    QVERIFY(qAbs(dialog->resolution() - resolution) < 1e-3);
    QVERIFY(dialog->okButton->isEnabled());
    dialog->okButton->click();
    QCOMPARE(complete.size(), 1);
    const Calibration c = complete.at(0).at(0).value<Calibration>();
    QCOMPARE(c.Magnification, QString("10X"));
    QVERIFY(qAbs(c.Resolution - resolution) < 1e-3);
    // The stored unit counts from 1 while the combo counts from 0.
    QCOMPARE(c.Unit, unit + 1);
    delete dialog;
}

void TestCalibration::okOnlyForAFinitePositiveResolution_data()
{
    QTest::addColumn<double>("line");
    QTest::addColumn<QString>("actual");
    // Each text fails in its own way: "0" would divide to infinity, "inf" would give 1200 / inf =
    // 0, and "1e-400" is too small for a double.
    for (const char* text : {"-5", "nan", "-inf", "inf", "abc", "0", "1e-400"})
        QTest::newRow(text) << 1200.0 << QString(text);
    QTest::newRow("zero-length line") << 0.0 << QString("100");
    // Both inputs are finite, but 1e308 / 1e-300 exceeds the largest double of about 1.8e308. The
    // quotient has to be checked, not just the inputs.
    QTest::newRow("line beyond any number") << 1e308 << QString("1e-300");
}

void TestCalibration::okOnlyForAFinitePositiveResolution()
{
    QFETCH(double, line);
    QFETCH(QString, actual);
    MeasureFixture fixture;
    ZtCalibrationDlg dialog({}, true);
    // The line has a length of 5 first, so that the row with length 0 is a real change and not a
    // repeat of a possible starting value.
    dialog.onLengthChanged(5.0);
    dialog.onLengthChanged(line);
    // The name is filled in, so that a missing name cannot be what keeps the buttons disabled.
    dialog.magnificationCombo->setEditText("10X");
    dialog.actualLengthEdit->setText(actual);
    QVERIFY(!dialog.okButton->isEnabled());
    QVERIFY(!dialog.applyButton->isEnabled());
    QSignalSpy applied(&dialog, &ZtCalibrationDlg::calibrationApply);
    // A disabled button ignores clicks, so the slot is called directly to show that it checks the
    // resolution itself.
    dialog.onApply();
    QVERIFY(applied.isEmpty());
}

void TestCalibration::movedLineAndUnitChange()
{
    MeasureFixture fixture;
    ZtCalibrationDlg dialog({}, false);
    dialog.onLengthChanged(1000.0);
    dialog.unitCombo->setCurrentIndex(2); // before any length: nothing to show
    QVERIFY(dialog.resolutionEdit->text().isEmpty());
    dialog.magnificationCombo->setEditText("4X");
    dialog.actualLengthEdit->setText("1");
    QCOMPARE(dialog.resolutionEdit->text(), QString("1000000.00"));
    // The same 1000 pixels now span 1 m and not 1 mm, so the resolution falls from 1e6 to 1000.
    dialog.unitCombo->setCurrentIndex(4); // metres: recomputed at once
    QCOMPARE(dialog.resolutionEdit->text(), QString("1000.00"));
    // A new line length makes the earlier result stale. It is cleared and OK is disabled, so that
    // the old resolution cannot be confirmed for the new line.
    dialog.onLengthChanged(1500.0); // a line end moved
    QVERIFY(dialog.resolutionEdit->text().isEmpty());
    QVERIFY(!dialog.okButton->isEnabled());
    QCOMPARE(dialog.pixelLengthEdit->text(), QString("1500.00"));
}

void TestCalibration::duplicateNamesRefused()
{
    MeasureFixture fixture;
    auto* dialog = new ZtCalibrationDlg({{"100X", 5e6, 2}}, false);
    QSignalSpy complete(dialog, &ZtCalibrationDlg::calibrationComplete);
    dialog->onLengthChanged(100.0);
    dialog->actualLengthEdit->setText("10");
    dialog->magnificationCombo->setEditText("100X");
    ModalAnswers answers;
    QList<SeenBox> seen;
    // Must be queued before the click, since the message box opens inside click().
    answers.add(clickBoxButton(128, &seen));
    dialog->okButton->click();
    QCOMPARE(seen.size(), 1);
    // The refusal emits nothing and leaves the dialog usable, so the next name can be tried in it.
    QVERIFY(complete.isEmpty());
    dialog->magnificationCombo->setEditText("100x"); // names compare case-sensitively
    dialog->okButton->click();
    QCOMPARE(complete.size(), 1);
    delete dialog;
}

void TestCalibration::cancelHandsOverAnEmptyName()
{
    MeasureFixture fixture;
    // A QPointer turns null when its object is destroyed, which is how the test sees the dialog
    // delete itself.
    QPointer<ZtCalibrationDlg> dialog = new ZtCalibrationDlg({}, false);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QSignalSpy complete(dialog.data(), &ZtCalibrationDlg::calibrationComplete);
    dialog->show();
    dialog->cancelButton->click();
    // Cancel emits the same signal as OK. Receivers have to test for an empty Magnification before
    // they store the result.
    QCOMPARE(complete.size(), 1);
    QVERIFY(complete.at(0).at(0).value<Calibration>().Magnification.isEmpty());
    // The deletion is deferred to the event loop, so the check has to keep that loop running until
    // the pointer is null.
    QTRY_VERIFY(!dialog);
}

void TestCalibration::editDialog()
{
    MeasureFixture fixture;
    const QList<Calibration> list = {{"10X", 1e6, 2}, {"40X", 4e6, 2}};
    ModalAnswers answers;
    QList<SeenBox> seen;
    {
        // The dialog gets the calibration to edit and the address of the list used for the name
        // check. The list is declared outside the block and so outlives the dialog.
        ZtCalibEditDlg dialog(list.at(0), &list);
        QCOMPARE(dialog.resolutionEdit->text(), QString("1000000.00"));
        // The stored unit 2 selects index 1, the reverse of the + 1 applied when a calibration is
        // handed over.
        QCOMPARE(dialog.unitCombo->currentIndex(), 1);
        dialog.magnificationCombo->setEditText("40X");
        answers.add(clickBoxButton(128, &seen));
        dialog.onAccept();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // "10X" is in the list too, but as the entry being edited; without that exception no
        // calibration could be saved under an unchanged name.
        dialog.magnificationCombo->setEditText("10X"); // its own name is fine
        dialog.resolutionEdit->setText("2000000");
        dialog.onAccept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    for (const char* bad : {"0", "-3", "inf", "nan", "abc", ""}) {
        ZtCalibEditDlg dialog(list.at(0), &list);
        dialog.resolutionEdit->setText(bad);
        answers.add(clickBoxButton(128, &seen));
        dialog.onAccept();
        QVERIFY2(dialog.result() != int(QDialog::Accepted), bad);
    }
    // One box for the duplicate name and six for the bad resolutions.
    QCOMPARE(seen.size(), 7);
    QCOMPARE(answers.unexpected(), 0);
}

void TestCalibration::chooseDialog()
{
    MeasureFixture fixture;
    const QList<Calibration> list = {{"10X", 1e6, 2}, {"40X", 4e6, 2}};
    ZtReadCalibDlg dialog(list, 3e5);
    QCOMPARE(dialog.resolutionEdit->text(), QString("300000.00"));
    // At this position the field is locked; going back to index 0 must unlock it again.
    dialog.magnificationCombo->setCurrentIndex(2);
    QVERIFY(!dialog.resolutionEdit->isEnabled());
    dialog.magnificationCombo->setCurrentIndex(0);
    // Index 0 shows the 4e6 of "40X", the second entry of the list, so a combo position must not
    // be used as a list index.
    QCOMPARE(dialog.resolutionEdit->text(), QString("4000000.00"));
    QVERIFY(dialog.resolutionEdit->isEnabled());
    dialog.resolutionEdit->setText("0"); // zero is allowed here
    dialog.onAccept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.chosenResolution(), 0.0);
    ModalAnswers answers;
    QList<SeenBox> seen;
    for (const char* bad : {"-1", "abc", "inf"}) {
        // The earlier acceptance left the result at Accepted, so it is reset; otherwise a refusal
        // could not be told from success.
        dialog.setResult(0);
        dialog.resolutionEdit->setText(bad);
        answers.add(clickBoxButton(128, &seen));
        dialog.onAccept();
        QCOMPARE(dialog.result(), 0);
    }
    QCOMPARE(seen.size(), 3);
}

void TestCalibration::pageButtons()
{
    MeasureFixture fixture;
    ZtCalibManagerPanel page;
    QVERIFY(!page.editButton->isEnabled());
    page.setCalibrations({{"10X", 1e6, 2}});
    QCOMPARE(page.table->item(0, 1)->text(), QString("1000000.00"));
    QVERIFY(page.clearButton->isEnabled());
    // Delete becomes available through the click on a row, and the current cell set next marks the
    // row to act on.
    page.onItemClicked(page.table->item(0, 0));
    QVERIFY(page.deleteButton->isEnabled());
    page.table->setCurrentCell(0, 0);
    ModalAnswers answers;
    answers.add(clickBoxButton(128));
    page.onDeleteBtnClicked();
    QVERIFY(page.calibrations().isEmpty());
    QCOMPARE(page.table->rowCount(), 0);
    QVERIFY(!page.clearButton->isEnabled());

    // Edit through the dialog: the row and the list follow.
    page.setCalibrations({{"10X", 1e6, 2}, {"20X", 2e6, 3}});
    page.table->setCurrentCell(1, 0);
    // Runs while onEditBtnClicked is waiting on its dialog. The final onAccept closes the dialog
    // and lets that call return, so the checks below see the finished edit.
    answers.add([](QWidget* w) {
        auto* edit = qobject_cast<ZtCalibEditDlg*>(w);
        edit->magnificationCombo->setEditText("25X");
        edit->resolutionEdit->setText(fullWidth("2500000"));
        edit->unitCombo->setCurrentIndex(0);
        edit->onAccept();
    });
    page.onEditBtnClicked();
    QCOMPARE(page.calibrations().at(1).Magnification, QString("25X"));
    QCOMPARE(page.calibrations().at(1).Resolution, 2.5e6);
    // Index 0 is stored as unit 1, replacing the 3 the row had before.
    QCOMPARE(page.calibrations().at(1).Unit, 1);
    QCOMPARE(page.table->item(1, 0)->text(), QString("25X"));
    answers.add(clickBoxButton(128));
    page.onClearBtnClicked();
    QCOMPARE(page.table->rowCount(), 0);
}

void TestCalibration::scaleBarLengths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("full-width 25") << fullWidth("25") << true;
    QTest::newRow("plain") << "120.5" << true;
    // "12,5" shows that a comma is no decimal separator here, and "1e40" is beyond the range of
    // the float that length() returns.
    for (const char* bad : {"0", "-5", "abc", "", "inf", "nan", "12,5", "1e40"})
        QTest::newRow(bad) << QString(bad) << false;
    QTest::newRow("beyond ten images") << "10001" << false;
}

void TestCalibration::scaleBarLengths()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    MeasureFixture fixture;
    // The fourth argument is the longest bar allowed, in pixels. Without calibration the typed
    // length is itself in pixels, so 10001 exceeds 10000 by one.
    ZtScaleBarDlg dialog(false, 0, nullptr, 10000.0);
    dialog.lengthEdit->setText(text);
    ModalAnswers answers;
    QList<SeenBox> seen;
    // An answer is queued only for the rows that should be refused; an accepted length must open
    // no box, which the count below confirms.
    if (!accepted)
        answers.add(clickBoxButton(128, &seen));
    dialog.onAccept();
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(seen.size(), accepted ? 0 : 1);
    if (accepted && text == fullWidth("25"))
        QCOMPARE(dialog.length(), 25.0f);
}

void TestCalibration::scaleBarUnits()
{
    MeasureFixture fixture;
    ZtScaleBarDlg uncalibrated(false, 3, nullptr);
    QVERIFY(!uncalibrated.unitCombo);
    // The requested unit 3 is dropped: without a calibration there is no unit combo, and the
    // length stays in unit 0, pixels.
    QCOMPARE(uncalibrated.unit(), 0);
    // 1 mm at 1e6 px/m is 1000 px: inside a limit of 2000 px; 3 mm is not.
    ZtScaleBarDlg calibrated(true, 3, nullptr, 2000.0, 1e6);
    // Unit 3 is mm, the number the calibration dialog stores for its combo index 2.
    QCOMPARE(calibrated.unit(), 3);
    calibrated.lengthEdit->setText("1");
    calibrated.onAccept();
    QCOMPARE(calibrated.result(), int(QDialog::Accepted));
    // Clears the acceptance of the 1 mm bar, so that the refusal of 3 mm, which is 3000 pixels,
    // can be seen.
    calibrated.setResult(0);
    calibrated.lengthEdit->setText("3");
    ModalAnswers answers;
    answers.add(clickBoxButton(128));
    calibrated.onAccept();
    QCOMPARE(calibrated.result(), 0);
}

// The dialogs are widgets and need a QApplication, which this macro creates when Qt Widgets is in
// use before it runs the slots.
QTEST_MAIN(TestCalibration)
#include "tst_calibration.moc"
