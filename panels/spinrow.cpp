// The caption, spin box and unit row.
#include "spinrow.h"

#include "rangerule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

SpinRow::SpinRow(const QString& captionText, int minimum, int maximum, int value, const QString& unit,
                 QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    caption = new QLabel(captionText, this);
    box = new QSpinBox(this);
    // Range before value: a new spin box spans 0 to 99 and would cut a larger starting value to
    // 99.
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setAccessibleName(captionText);
    row->addWidget(caption, 1, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(box);
    if (!unit.isEmpty())
        row->addWidget(new QLabel(unit, this));
}

int SpinRow::value() const
{
    return box->value();
}

void SpinRow::setValueByRule(qint64 value, qint64 minimum, qint64 maximum)
{
    // The new range must be in place first, or the box would hold the value at the old limits.
    // With (150, 0, 0) on a box spanning 0 to 99 the range stays and the value becomes 99.
    applyRange(box, minimum, maximum);
    box->setValue(clampToInt(value));
}

void SpinRow::setValueQuietly(int value)
{
    // Silences the box's own signals until return.
    const QSignalBlocker blocker(box);
    box->setValue(value);
}
