// The panel header: layout of title and collapse button, and the clicks that toggle the
// panel's body.
#include "ztnavbar.h"

#include "startup.h"
#include "textdictionary.h"
#include "textformat.h"
#include "zttoolbutton.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>

ZtNavBar::ZtNavBar(QIcon icon, QString label, QWidget* parent) : QToolBar(parent)
{
    initBar(icon, label);
    setAttribute(Qt::WA_MouseTracking);
    installEventFilter(this);
}

ZtNavBar::~ZtNavBar()
{
    restoreCursor();
}

void ZtNavBar::initBar(QIcon icon, QString label)
{
    if (content)
        return; // built once, by the constructor
    contentLayout = new QHBoxLayout;
    contentLayout->setContentsMargins(0, 0, 0, 0);

    titleButton = new ZtToolButton(icon, label, this);
    // Mouse clicks on the title reach the bar; a press from an accessibility client
    // arrives as a click.
    connect(titleButton, &QAbstractButton::clicked, this, &ZtNavBar::requestToggle);

    collapseButton = new QPushButton(QIcon(QStringLiteral(":/images/collapse.png")), QString());
    collapseButton->setFlat(true);
    collapseButton->setStyleSheet(QStringLiteral(
        "QPushButton{border:0px;background-color: qlineargradient(spread:reflect, x1:0, y1:0, x2:0, "
        "y2:1, stop:0 rgba(90, 90, 90, 0), stop:1 rgba(50, 50, 50, 0));}"));
    // A click, Space with the focus on it, or an accessibility client's press.
    connect(collapseButton, &QAbstractButton::clicked, this, &ZtNavBar::requestToggle);
    panelTitle = label;
    nameCollapseButton(false);

    content = new QWidget;
    content->setLayout(contentLayout);
    relayout(false);
    addWidget(content);

    setFixedHeight(dpiScaled(28));
    setAutoFillBackground(true);
}

void ZtNavBar::relayout(bool foldedLayout)
{
    while (QLayoutItem* item = contentLayout->takeAt(0))
        delete item; // the widgets stay; only their layout items go
    if (foldedLayout) {
        contentLayout->addStretch(0);
        contentLayout->addWidget(titleButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
        contentLayout->addStretch(0);
    } else {
        contentLayout->addWidget(titleButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
        contentLayout->addStretch(0);
        contentLayout->addWidget(collapseButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void ZtNavBar::setFolded(bool value)
{
    folded = value;
    titleButton->setIconHidden(value);
    collapseButton->setVisible(!value);
    relayout(value);
}

void ZtNavBar::toggleFolded()
{
    setFolded(!folded);
}

void ZtNavBar::updateCollapseIcon(bool collapsed)
{
    collapseButton->setIcon(QIcon(collapsed ? QStringLiteral(":/images/expansion.png")
                                            : QStringLiteral(":/images/collapse.png")));
    nameCollapseButton(collapsed);
}

void ZtNavBar::nameCollapseButton(bool collapsed)
{
    collapseButton->setAccessibleName(
        formatText(lookupString(collapsed ? "ids_unfoldpanel" : "ids_foldpanel"), panelTitle));
}

void ZtNavBar::requestToggle()
{
    if (!folded)
        emit switchHideStatus();
}

void ZtNavBar::restoreCursor()
{
    if (cursorPushed) {
        QGuiApplication::restoreOverrideCursor();
        cursorPushed = false;
    }
}

bool ZtNavBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Leave && watched == this)
        restoreCursor();
    if (folded)
        return false;
    // The title lets mouse events through, so a release on it or on an empty part of the
    // header ends here; the collapse button reports its own clicks.
    if (watched == this) {
        if (event->type() == QEvent::MouseButtonRelease) {
            emit switchHideStatus();
        } else if (event->type() == QEvent::Enter && !cursorPushed) {
            QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
            cursorPushed = true;
        }
    }
    return false;
}
