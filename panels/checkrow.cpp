// The check box row.
#include "checkrow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

CheckRow::CheckRow(const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    box = new QCheckBox(text, this);
    // The stretch gives the row's spare width to this cell, while the alignment keeps the box at
    // its own size on the left.
    row->addWidget(box, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

bool CheckRow::isChecked() const
{
    return box->isChecked();
}

void CheckRow::setChecked(bool on)
{
    box->setChecked(on);
}

void CheckRow::setCheckedQuietly(bool on)
{
    // Blocks the box's signals until the function returns, then restores their previous blocking
    // state.
    const QSignalBlocker blocker(box);
    box->setChecked(on);
}
