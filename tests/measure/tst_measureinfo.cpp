// The result table and its property editors: row placement, the click, Shift, Ctrl and
// key messages (through the real press timer too), cell edits with locked rows and the
// image limit, column visibility, and the editor items and dialogs on their own.
#include "infodialog.h"
#include "keymodifierflags.h"
#include "measuretestsupport.h"
#include "modalanswers.h"
#include "shapenames.h"
#include "texteditdialog.h"
#include "ztmeasureinfo.h"
#include "ztmeasureitem.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

namespace {

MeasureRecord rectRecord(int index, const QString& name)
{
    MeasureRecord r;
    r.index = index;
    r.type = 0;
    r.name = name;
    r.color = QColor("blue");
    r.labelsAvailable = 0x103;
    r.center = QPointF(100, 80);
    r.area = 1200;
    r.perimeter = 140;
    return r;
}

typedef QList<QPair<int, int>> Posted;

QString fullWidth(const QString& ascii)
{
    QString out;
    for (QChar c : ascii)
        out += c == QLatin1Char(' ') ? QChar(0x3000) : QChar(c.unicode() - 0x21 + 0xFF01);
    return out;
}

} // namespace

class TestMeasureInfo : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setKeyModifierFlags(0); }
    void rowsGoWhereTheirIndexSays();
    void onlyShownRowsHoldItems();
    void clicksAndKeysPostTheirMessages();
    void pressTimerMakesOneClick();
    void cellEdits();
    void columnsHideByFlags();
    void labelChoice();
    void widgetsTakeInputWhenEditableAndUnlocked_data();
    void widgetsTakeInputWhenEditableAndUnlocked();
    void colourAndNumberItems();
    void textDialog();
    void propertyDialog();
};

void TestMeasureInfo::rowsGoWhereTheirIndexSays()
{
    MeasureFixture fixture;
    ZtMeasureInfo info;
    for (int i = 0; i < 5; ++i)
        info.appendRecord(rectRecord(i, QStringLiteral("R%1").arg(i + 1)));
    info.appendRecord(rectRecord(2, "middle"));
    info.appendRecord(rectRecord(-4, "negative"));
    info.appendRecord(rectRecord(info.rowCount(), "end"));
    QCOMPARE(info.rowCount(), 8);
    QCOMPARE(info.recordAt(2).name, QString("middle"));
    QCOMPARE(info.recordAt(6).name, QString("negative"));
    QCOMPARE(info.recordAt(7).name, QString("end"));
    // A row that does not exist answers with an empty record.
    QVERIFY(info.recordAt(99).name.isNull());
    QCOMPARE(info.recordAt(-1).area, 0.0);
    info.removeRecord(2);
    QCOMPARE(info.recordAt(2).name, QString("R3"));
    info.removeRecord(-1);
    QCOMPARE(info.rowCount(), 0);
    QCOMPARE(info.table()->rowCount(), 0);
}

// Thousands of rows: only the rows shown hold cell items, whatever adds, removes or
// scrolls them, and each shows its own record; a row asked for elsewhere gets its items.
void TestMeasureInfo::onlyShownRowsHoldItems()
{
    MeasureFixture fixture;
    ZtMeasureInfo info;
    info.resize(1200, 300);
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    InfoTable* table = info.table();
    auto nameShown = [table](int row) {
        return qobject_cast<InfoBaseItem*>(table->itemAt(row, 3)->innerWidget())->text();
    };
    // One message at a time, as the manager's inserts come.
    for (int i = 0; i < 3000; ++i)
        info.appendRecord(rectRecord(i, QStringLiteral("R%1").arg(i + 1)));
    QCOMPARE(info.rowCount(), 3000);
    QTRY_VERIFY(info.builtRowCount() > 0);
    QVERIFY2(info.builtRowCount() < 40, qPrintable(QString::number(info.builtRowCount())));
    // Scrolled to the bottom: the last row is shown with its items.
    QVERIFY(table->cellWidget(2999, 3));
    QCOMPARE(nameShown(2999), QString("R3000"));
    QVERIFY(!table->cellWidget(0, 3));

    // Scrolling to the top gives the rows there their items and takes them from the end.
    table->scrollToTop();
    QVERIFY(table->cellWidget(0, 3));
    QCOMPARE(nameShown(0), QString("R1"));
    QVERIFY(!table->cellWidget(2999, 3));
    QVERIFY(info.builtRowCount() < 40);

    // A row asked for gets its items, filled from its record.
    QVERIFY(!table->cellWidget(1500, 3));
    QCOMPARE(nameShown(1500), QString("R1501"));
    MeasureRecord changed = rectRecord(1500, "changed");
    info.updateRecord(changed);
    QCOMPARE(nameShown(1500), QString("changed"));

    // Removing rows one at a time from the top keeps the shown rows' items in step.
    for (int i = 0; i < 1000; ++i)
        info.removeRecord(0);
    QCOMPARE(info.rowCount(), 2000);
    QCoreApplication::processEvents();
    QVERIFY(info.builtRowCount() < 40);
    for (int row = 0; row < info.rowCount(); ++row) {
        if (table->cellWidget(row, 3))
            QCOMPARE(nameShown(row), info.recordAt(row).name);
    }

    // Select-all shows every row selected; the whole table goes in one step.
    info.selectAll(false);
    QCOMPARE(table->selectionModel()->selectedRows().size(), 2000);
    info.setRecords({rectRecord(0, "only")});
    QCOMPARE(info.rowCount(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(info.builtRowCount(), 1);
    QCOMPARE(nameShown(0), QString("only"));
    info.removeRecord(-1);
    QCOMPARE(info.rowCount(), 0);
    QCOMPARE(info.builtRowCount(), 0);
}

void TestMeasureInfo::clicksAndKeysPostTheirMessages()
{
    MeasureFixture fixture;
    ZtMeasureInfo info;
    for (int i = 0; i < 10; ++i)
        info.appendRecord(rectRecord(i, QStringLiteral("R%1").arg(i + 1)));
    Posted posted;
    connect(&info, &ZtMeasureInfo::postTableMsg, [&](eMMsg m, int v) { posted.append({int(m), v}); });
    auto row = [&](int r) { return info.table()->model()->index(r, 3); };

    // Shift before any plain click only sets the anchor.
    setKeyModifierFlags(KeyModifierShift);
    info.onCellSingleClicked(row(4));
    QVERIFY(posted.isEmpty());
    setKeyModifierFlags(0);
    info.onCellSingleClicked(row(3));
    setKeyModifierFlags(KeyModifierShift);
    info.onCellSingleClicked(row(7));
    QCOMPARE(info.selectedRows(), QList<int>({3, 4, 5, 6, 7}));
    setKeyModifierFlags(KeyModifierCtrl | KeyModifierShift); // Ctrl wins
    info.onCellSingleClicked(row(5));
    QCOMPARE(info.selectedRows(), QList<int>({3, 4, 6, 7}));
    QCOMPARE(posted, Posted({{6, 3}, {8, 0x70003}, {7, 5}}));
    QCOMPARE(info.table()->selectionModel()->selectedRows().size(), 4);
    posted.clear();

    // Keys: Ctrl held through the key handler, then A; Escape clears.
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    setKeyModifierFlags(0);
    info.handleKeyPress(&ctrl, false);
    QCOMPARE(keyModifierFlags, 1u);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    info.handleKeyPress(&a, false);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    info.handleKeyPress(&esc, false);
    // Select-all names rows 0 to the row count (10).
    QCOMPARE(posted, Posted({{8, 10 << 16}, {8, -1}}));
    QVERIFY(info.selectedRows().isEmpty());
    QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QCoreApplication::sendEvent(&info, &ctrlUp);
    QCOMPARE(keyModifierFlags, 0u);

    // An empty table names rows 0 to 0, which stand for the current shape alone.
    ZtMeasureInfo empty;
    QSignalSpy spy(&empty, &ZtMeasureInfo::postTableMsg);
    empty.selectAll(false);
    QCOMPARE(spy.takeFirst().at(1).toInt(), 0);
}

void TestMeasureInfo::pressTimerMakesOneClick()
{
    MeasureFixture fixture;
    ZtMeasureInfo info;
    info.resize(1400, 300);
    info.show();
    for (int i = 0; i < 3; ++i)
        info.appendRecord(rectRecord(i, QStringLiteral("R%1").arg(i + 1)));
    QSignalSpy spy(&info, &ZtMeasureInfo::postTableMsg);
    InfoTable* table = info.table();
    const QPoint nameCell = table->visualRect(table->model()->index(1, 3)).center();
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, nameCell);
    QVERIFY(spy.isEmpty()); // waits for the 200 ms timer
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(1).toInt(), 1);
    QCOMPARE(table->currentRow(), 1);
    // A second click on the current row starts editing the name in place.
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, nameCell);
    QTRY_COMPARE(spy.size(), 2);
    auto* name = qobject_cast<InfoBaseItem*>(table->itemAt(1, 3)->innerWidget());
    QVERIFY(name->isEditing());
    // A press outside the rows clears the current cell.
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, table->viewport()->height() - 2));
    QCOMPARE(table->currentRow(), -1);
}

void TestMeasureInfo::cellEdits()
{
    MeasureFixture fixture;
    ZtMeasureInfo info;
    info.appendRecord(rectRecord(0, "R1"));
    MeasureRecord locked = rectRecord(1, "R2");
    locked.locked = true;
    info.appendRecord(locked);
    Posted posted;
    connect(&info, &ZtMeasureInfo::postTableMsg, [&](eMMsg m, int v) { posted.append({int(m), v}); });

    // The visibility button flips the stored flag; a programmatic fill posts nothing.
    info.updateRecord(rectRecord(0, "R1"));
    QVERIFY(posted.isEmpty());
    qobject_cast<QPushButton*>(info.table()->itemAt(0, 0)->innerWidget())->click();
    QCOMPARE(posted, Posted({{1, 0}}));
    QVERIFY(!info.recordAt(0).visible);
    posted.clear();

    // A centre beyond the image is pulled to its edge; (0,0) is not taken.
    auto* centre = qobject_cast<InfoPointItem*>(info.table()->itemAt(0, 6)->innerWidget());
    centre->xItem()->setEditing(true);
    centre->xItem()->lineEdit()->setText("5000");
    centre->xItem()->onEditingFinish();
    QCOMPARE(info.recordAt(0).center, QPointF(1000, 80));
    QCOMPARE(posted, Posted({{1, 0}}));

    // Locked rows: text, number and point cells refuse editing, the others are disabled,
    // the lock button stays usable.
    ZtMeasureItem* name = info.table()->itemAt(1, 3);
    name->beginEdit(5);
    QVERIFY(!qobject_cast<InfoBaseItem*>(name->innerWidget())->isEditing());
    info.table()->itemAt(1, 6)->beginEdit(5);
    QVERIFY(!qobject_cast<InfoPointItem*>(info.table()->itemAt(1, 6)->innerWidget())->xItem()->isEditing());
    QVERIFY(!info.table()->itemAt(1, 16)->innerWidget()->isEnabled());
    QVERIFY(info.table()->itemAt(1, 1)->innerWidget()->isEnabled());
    posted.clear();
    qobject_cast<QPushButton*>(info.table()->itemAt(1, 1)->innerWidget())->click();
    QCOMPARE(posted, Posted({{1, 1}}));
    QVERIFY(!info.recordAt(1).locked);

    // A row inserted in the middle: edits still name the row the cell sits in.
    info.appendRecord(rectRecord(0, "first"));
    posted.clear();
    info.table()->itemAt(1, 16)->setPenWidth(3);
    QCOMPARE(posted, Posted({{1, 1}}));
    QCOMPARE(info.recordAt(1).penWidth, 3);
    QCOMPARE(info.recordAt(1).index, 1);
}

void TestMeasureInfo::columnsHideByFlags()
{
    MeasureFixture fixture;
    ZtMeasureInfo info;
    QList<bool> flags;
    for (int i = 0; i < 19; ++i)
        flags << (i != 9 && i != 18);
    info.setColumnsVisible(flags.mid(0, 18)); // wrong length: nothing
    QVERIFY(!info.table()->isColumnHidden(9));
    info.setColumnsVisible(flags);
    for (int i = 0; i < 19; ++i)
        QCOMPARE(info.table()->isColumnHidden(i), i == 9 || i == 18);
}

void TestMeasureInfo::labelChoice()
{
    MeasureFixture fixture;
    ZtMeasureItem item(ColumnLabel);
    auto* box = qobject_cast<LabelItem*>(item.innerWidget());
    item.setAvailableLabels(0x103);
    QCOMPARE(box->count(), 5);
    QCOMPARE(box->itemText(2), QString("Length & Width"));
    item.setLabelFlags(0x2);
    QCOMPARE(box->currentIndex(), 3);
    QSignalSpy changed(&item, &ZtMeasureItem::contentChanged);
    box->setCurrentIndex(1);
    int flags = 0;
    item.labelFlags(flags);
    QCOMPARE(flags, 0x103);
    box->setCurrentIndex(0);
    item.labelFlags(flags);
    QCOMPARE(flags, 0);
    QCOMPARE(changed.size(), 2);
    item.setAvailableLabels(0x83);
    QCOMPARE(box->count(), 5);
    QCOMPARE(box->itemText(2), QString("Diameter"));
}

void TestMeasureInfo::widgetsTakeInputWhenEditableAndUnlocked_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("enabled");
    for (int kind : {int(ColumnVisible), int(ColumnLock), int(ColumnLabel), int(ColumnLineWidth),
                     int(ColumnLineColor), int(ColumnLineStyle)}) {
        for (bool editable : {false, true}) {
            for (bool locked : {false, true}) {
                // The lock button stays usable on a locked row, so that it can be unlocked.
                const bool enabled = editable && (!locked || kind == ColumnLock);
                QTest::addRow("kind %d%s%s", kind, editable ? " editable" : "", locked ? " locked" : "")
                    << kind << editable << locked << enabled;
            }
        }
    }
}

// The buttons, the label choice and the line items take a click or a key only while
// editable and (all but the lock button) unlocked, whichever setter ran last.
void TestMeasureInfo::widgetsTakeInputWhenEditableAndUnlocked()
{
    QFETCH(int, kind);
    QFETCH(bool, editable);
    QFETCH(bool, locked);
    QFETCH(bool, enabled);
    MeasureFixture fixture;
    ZtMeasureItem item(kind);
    item.setAvailableLabels(0x103);
    item.show();
    QVERIFY(QTest::qWaitForWindowExposed(&item));
    QSignalSpy changed(&item, &ZtMeasureItem::contentChanged);
    for (int order = 0; order < 2; ++order) {
        if (order == 0) {
            item.setEditable(editable);
            item.setLocked(locked);
        } else {
            item.setLocked(locked);
            item.setEditable(editable);
        }
        QCOMPARE(item.innerWidget()->isEnabled(), enabled);
        changed.clear();
        if (kind == ColumnVisible || kind == ColumnLock)
            QTest::mouseClick(item.innerWidget(), Qt::LeftButton);
        else
            QTest::keyClick(item.innerWidget(), kind == ColumnLineWidth ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(changed.size(), enabled ? 1 : 0);
    }
}

void TestMeasureInfo::colourAndNumberItems()
{
    MeasureFixture fixture;
    ZtMeasureItem colour(ColumnLineColor);
    auto* colours = qobject_cast<PenColorItem*>(colour.innerWidget());
    colour.setPenColor(QColor("gold"));
    QCOMPARE(colours->currentIndex(), 9);
    colour.setPenColor(QColor(1, 2, 3));
    QCOMPARE(colours->currentIndex(), 0);
    // Getters of another kind leave the output alone.
    double untouched = -7;
    colour.value(untouched);
    QCOMPARE(untouched, -7.0);

    ZtMeasureItem number(ColumnNumber);
    auto* base = qobject_cast<InfoBaseItem*>(number.innerWidget());
    number.setValue(-1);
    QCOMPARE(base->QLabel::text(), QString("--"));
    number.setValue(3.14159);
    QCOMPARE(base->QLabel::text(), QString("3.14"));

    ZtMeasureItem point(ColumnPoint);
    point.setEditable(true);
    auto* pointItem = qobject_cast<InfoPointItem*>(point.innerWidget());
    point.setPoint(QPointF(5, 0));
    QCOMPARE(pointItem->xItem()->QLabel::text(), QString("5.00"));
    QCOMPARE(pointItem->yItem()->QLabel::text(), QString("0.00"));
    QSignalSpy changed(&point, &ZtMeasureItem::contentChanged);
    pointItem->yItem()->setEditing(true);
    pointItem->yItem()->lineEdit()->setText(fullWidth("12.5"));
    pointItem->yItem()->onEditingFinish();
    QCOMPARE(pointItem->point(), QPointF(5, 12.5));
    QCOMPARE(changed.size(), 1);
    pointItem->yItem()->setEditing(true);
    pointItem->yItem()->lineEdit()->setText("abc");
    pointItem->yItem()->onEditingFinish();
    QCOMPARE(pointItem->point(), QPointF(5, 12.5)); // not a number: the old value stays

    ZtMeasureItem text(ColumnPlainText);
    text.setText(QString());
    QCOMPARE(qobject_cast<InfoBaseItem*>(text.innerWidget())->QLabel::text(), QString("--"));
    text.setEditable(true);
    text.setText(QString());
    QCOMPARE(qobject_cast<InfoBaseItem*>(text.innerWidget())->QLabel::text(), QString());
}

void TestMeasureInfo::textDialog()
{
    MeasureFixture fixture;
    {
        TextEditDialog dialog(QString(), nullptr);
        TestSupport::ModalAnswers answers;
        answers.add([](QWidget* w) { qobject_cast<TextEditDialog*>(w)->onAccept(); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected)); // empty text counts as Cancel
    }
    {
        TextEditDialog dialog(QStringLiteral("first line\nsecond line"), nullptr);
        QCOMPARE(dialog.textBox()->lineWrapMode(), QTextEdit::NoWrap);
        TestSupport::ModalAnswers answers;
        answers.add([](QWidget* w) { qobject_cast<TextEditDialog*>(w)->onAccept(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.text(), QString("first line\nsecond line"));
    }
    // A long-text cell opens the dialog; an unchanged text emits nothing.
    ZtMeasureItem longText(ColumnText);
    longText.setEditable(true);
    longText.setText("note");
    QSignalSpy changed(&longText, &ZtMeasureItem::contentChanged);
    TestSupport::ModalAnswers answers;
    answers.add([](QWidget* w) { qobject_cast<TextEditDialog*>(w)->onAccept(); });
    longText.beginEdit(0);
    QCOMPARE(answers.shown(), 1);
    QCOMPARE(changed.size(), 0);
}

void TestMeasureInfo::propertyDialog()
{
    MeasureFixture fixture;
    InfoDialog dialog;
    MeasureRecord r = rectRecord(0, "R1");
    r.color = QColor(1, 2, 3); // not a listed colour
    r.locked = true;
    dialog.setRecord(r);
    QVERIFY(!dialog.nameEdit->isEnabled());
    QVERIFY(dialog.lockBox->isEnabled());
    // Only the label, centre, perimeter and area rows apply to this record.
    QList<int> shown;
    for (int row = 0; row < dialog.valueTable->rowCount(); ++row)
        if (!dialog.valueTable->isRowHidden(row))
            shown << row;
    QCOMPARE(shown, QList<int>({0, 2, 6, 7}));
    dialog.lockBox->setChecked(false);
    QVERIFY(dialog.nameEdit->isEnabled());
    dialog.onAccepted();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.record.locked);
    QCOMPARE(dialog.record.color, QColor("red")); // shown as red, stored as red

    // OK without a change counts as Cancel.
    dialog.setRecord(rectRecord(0, "R1"));
    dialog.onAccepted();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestMeasureInfo)
#include "tst_measureinfo.moc"
