// The camera dock's title bar.
#include "ztdocktitle.h"

#include <QHBoxLayout>
#include <QPushButton>

// Builds a strip with one borderless button at the right and forwards its click as hideDock,
// leaving the hiding to the receiver; the index is only stored for callers to read.
ZtDockTitle::ZtDockTitle(int index, QWidget* parent) : QWidget(parent), dockIndex(index)
{
    setStyleSheet(QStringLiteral(";"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button = new QPushButton(this);
    button->setMinimumSize(20, 20);
    button->setIcon(QIcon(QStringLiteral(":/images/hide.png")));
    button->setStyleSheet(QStringLiteral("border: 0px"));
    layout->addWidget(button, 0, Qt::AlignRight);
    connect(button, &QPushButton::clicked, this, &ZtDockTitle::hideDock);
}
