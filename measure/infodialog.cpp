// The property dialog of one shape.
#include "infodialog.h"

#include "dialogbuttons.h"
#include "shapenames.h"
#include "textdictionary.h"
#include "ztmeasureinfo.h"
#include "ztmeasureitem.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The editor kind of each value row, indexed by row. setRecord and onAccepted address rows by
// number, so the order here must match theirs: 0 labels, 1 text, 2 to 4 centre, start and end, 8
// length text, the rest numbers.
const int rowKinds[] = {ColumnLabel,  ColumnText,   ColumnPoint,     ColumnPoint,  ColumnPoint,  ColumnNumber,
                        ColumnNumber, ColumnNumber, ColumnPlainText, ColumnNumber, ColumnNumber, ColumnNumber};
// Exactly (0, 0) stands for a point the shape does not have; (0, 0.5) is present.
bool isAbsent(const QPointF& p)
{
    return p.x() == 0.0 && p.y() == 0.0;
}
} // namespace

// Builds the widgets once with placeholder values; setRecord fills them for a shape.
InfoDialog::InfoDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(lookupString("ids_property"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMaximizeButtonHint);

    auto* basic = new QGroupBox(lookupString("ids_basic"), this);
    auto* basicGrid = new QGridLayout(basic);
    typeLabel = new QLabel(QStringLiteral("type"), basic);
    nameEdit = new QLineEdit(basic);
    visibleBox = new QCheckBox(lookupString("ids_layer0"), basic);
    lockBox = new QCheckBox(lookupString("ids_lock"), basic);
    basicGrid->addWidget(new QLabel(lookupString("ids_type"), basic), 0, 0);
    basicGrid->addWidget(typeLabel, 0, 1);
    basicGrid->addWidget(new QLabel(lookupString("ids_name"), basic), 1, 0);
    basicGrid->addWidget(nameEdit, 1, 1);
    basicGrid->addWidget(visibleBox, 2, 0);
    basicGrid->addWidget(lockBox, 2, 1);
    connect(lockBox, &QCheckBox::toggled, this, &InfoDialog::onLockBoxToggled);

    auto* values = new QGroupBox(this);
    auto* valuesLayout = new QVBoxLayout(values);
    valueTable = new InfoTable(measureColumnNames(true), false, values);
    // The 140 taken off is the width given to the value column below: a hint of 300 leaves 160 for
    // the row names, and one under 200 falls back to 60.
    valueTable->verticalHeader()->setFixedWidth(std::max(60, valueTable->sizeHint().width() - 140));
    valueTable->setColumnWidth(0, 140);
    // The table takes ownership of each editor. Rows past the twelve listed kinds get a number
    // editor, which keeps the index inside the array.
    for (int row = 0; row < valueTable->rowCount(); ++row)
        valueTable->setCellWidget(row, 0, new ZtMeasureItem(row < 12 ? rowKinds[row] : ColumnNumber));
    valuesLayout->addWidget(valueTable);

    auto* appearance = new QGroupBox(lookupString("ids_appearance"), this);
    auto* appearanceGrid = new QGridLayout(appearance);
    widthItem = new PenWidthItem(0, appearance);
    colorItem = new PenColorItem(QColor(Qt::red), appearance);
    styleItem = new PenStyleItem(0, appearance);
    appearanceGrid->addWidget(new QLabel(lookupString("ids_linewidth"), appearance), 0, 0);
    appearanceGrid->addWidget(widthItem, 0, 1);
    appearanceGrid->addWidget(new QLabel(lookupString("ids_linecolor"), appearance), 1, 0);
    appearanceGrid->addWidget(colorItem, 1, 1);
    appearanceGrid->addWidget(new QLabel(lookupString("ids_linestyle"), appearance), 2, 0);
    appearanceGrid->addWidget(styleItem, 2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basic);
    layout->addWidget(values);
    layout->addWidget(appearance);
    connect(addCancelOkRow(this, layout), &QPushButton::released, this, &InfoDialog::onAccepted);
    // Taken after all groups are laid out; rows hidden later do not change the window's size.
    setFixedSize(sizeHint());
}

// Keeps the record as the baseline that onAccepted copies and compares with, then shows, row by
// row, only the values the shape has.
void InfoDialog::setRecord(const MeasureRecord& rec)
{
    record = rec;
    typeLabel->setText(shapeGroupName(rec.type));
    nameEdit->setText(rec.name);
    visibleBox->setChecked(rec.visible);
    lockBox->setChecked(rec.locked);
    // Called directly because setChecked emits toggled only on a change: an unlocked record
    // following an unlocked one would not run the slot.
    onLockBoxToggled(rec.locked);
    widthItem->setValue(rec.penWidth);
    colorItem->setColor(rec.color);
    // Styles 0 to 4 are passed on; any other, 7 for instance, becomes -1.
    styleItem->setCurrentIndex(rec.penStyle >= 0 && rec.penStyle < 5 ? rec.penStyle : -1);

    valueTable->setCurrentCell(-1, -1);
    const double numbers[] = {rec.diameter, rec.perimeter, rec.area, rec.angle, rec.distance, rec.width};
    // Pairs with numbers by index: the angle, at index 3, goes to row 9 because row 8 holds the
    // length text. onAccepted uses the same pairing.
    const int numberRows[] = {5, 6, 7, 9, 10, 11};
    auto item = [this](int row) { return valueTable->itemAt(row, 0); };
    item(0)->setEditable(true);
    item(0)->setAvailableLabels(rec.labelsAvailable);
    item(0)->setLabelFlags(rec.labelsShown);
    valueTable->setRowHidden(0, false);
    // Tests for null, not empty: a shape whose text is empty still gets an editable row.
    valueTable->setRowHidden(1, rec.text.isNull());
    item(1)->setEditable(!rec.text.isNull());
    item(1)->setText(rec.text);
    const QPointF points[] = {rec.center, rec.start, rec.end};
    for (int i = 0; i < 3; ++i) {
        valueTable->setRowHidden(2 + i, isAbsent(points[i]));
        item(2 + i)->setEditable(!isAbsent(points[i]));
        item(2 + i)->setPoint(points[i]);
    }
    for (int i = 0; i < 6; ++i) {
        // A negative number means the shape has no such value, so -1 hides the row while 0 is
        // shown.
        valueTable->setRowHidden(numberRows[i], numbers[i] < 0.0);
        item(numberRows[i])->setEditable(false);
        item(numberRows[i])->setValue(numbers[i]);
    }
    valueTable->setRowHidden(8, rec.lengthText.isNull());
    item(8)->setEditable(!rec.lengthText.isNull());
    item(8)->setText(rec.lengthText);
}

// The lock box is left out of the list, so a locked shape can be unlocked here. The casts give the
// braced list one element type.
void InfoDialog::onLockBoxToggled(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(visibleBox), static_cast<QWidget*>(nameEdit),
                       static_cast<QWidget*>(valueTable), static_cast<QWidget*>(widthItem),
                       static_cast<QWidget*>(colorItem), static_cast<QWidget*>(styleItem)})
        w->setEnabled(!on);
}

void InfoDialog::onAccepted()
{
    // Starting from a copy carries over the fields that have no editor, such as the type.
    MeasureRecord edited = record;
    edited.name = nameEdit->text();
    edited.visible = visibleBox->isChecked();
    edited.locked = lockBox->isChecked();
    edited.penWidth = widthItem->value();
    edited.color = colorItem->penColor();
    edited.penStyle = styleItem->currentIndex();
    auto item = [this](int row) { return valueTable->itemAt(row, 0); };
    item(0)->labelFlags(edited.labelsShown);
    QString text;
    item(1)->text(text);
    // A null text leaves the record's own in place; an empty one replaces it.
    if (!text.isNull())
        edited.text = text;
    QString length;
    item(8)->text(length);
    if (!length.isNull())
        edited.lengthText = length;
    QPointF* points[] = {&edited.center, &edited.start, &edited.end};
    for (int i = 0; i < 3; ++i) {
        // Starts as absent, so a point the editor does not set keeps the record's value.
        QPointF p;
        item(2 + i)->point(p);
        if (!isAbsent(p))
            *points[i] = clampRecordPoint(p);
    }
    double* numbers[] = {&edited.diameter, &edited.perimeter, &edited.area, &edited.angle, &edited.distance, &edited.width};
    const int numberRows[] = {5, 6, 7, 9, 10, 11};
    for (int i = 0; i < 6; ++i) {
        // The same scheme for numbers: -1 unless the editor supplies one, and a negative result
        // changes nothing.
        double v = -1.0;
        item(numberRows[i])->value(v);
        if (v >= 0.0)
            *numbers[i] = v;
    }
    // With nothing changed the dialog ends as rejected, so a caller that applies edits on
    // acceptance has nothing to do.
    if (sameMeasureRecord(edited, record)) {
        reject();
        return;
    }
    // Stored before accept, so slots run by the accepted signal already find the edited record.
    record = edited;
    accept();
}
