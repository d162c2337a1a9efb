// The caption and list row.
#include "comborow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

ComboRow::ComboRow(const QString& captionText, const QStringList& items, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    caption = new QLabel(captionText, this);
    box = new QComboBox(this);
    box->addItems(items);
    // A list's name is its current choice; screen readers take the caption from the buddy.
    caption->setBuddy(box);
    row->addWidget(caption, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(box, 1);
}

int ComboRow::currentIndex() const
{
    return box->currentIndex();
}

void ComboRow::setCurrentIndexQuietly(int index)
{
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}
