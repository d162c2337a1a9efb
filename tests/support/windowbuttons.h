// Finding the buttons a window test clicks (a tool-bar action's button, a push button by its
// text) and clicking a control of a scrolled dock as a user does.
#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolBar>
#include <QWidget>

namespace TestSupport {

inline QWidget* actionButton(QWidget* window, QAction* action)
{
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (QWidget* button = bar->widgetForAction(action))
            return button;
    }
    return nullptr;
}

// With visibleOnly, a hidden button of the same text (a page not shown) is passed over.
inline QPushButton* buttonWithText(QWidget* parent, const QString& text, bool visibleOnly = false)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text && (!visibleOnly || button->isVisible()))
            return button;
    }
    return nullptr;
}

// Brings a widget inside a scroll area (the dock) into the area's view, as a user scrolls to
// it before clicking.
inline void scrollIntoView(QWidget* widget)
{
    for (QWidget* up = widget; up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            QCoreApplication::processEvents();
            area->ensureWidgetVisible(widget);
            break;
        }
    QCoreApplication::processEvents();
}

// Clicks a shown, enabled control near its left edge, where a check box's or radio button's
// box is. A failed check fails the calling test.
inline void clickAtLeft(QWidget* widget)
{
    QVERIFY(widget->isVisible());
    QVERIFY(widget->isEnabled());
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
}

// Brings a control of the dock into view and clicks it.
inline void clickInView(QWidget* widget)
{
    scrollIntoView(widget);
    clickAtLeft(widget);
}

} // namespace TestSupport
