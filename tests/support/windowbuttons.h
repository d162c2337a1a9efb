// Finding the buttons a window test clicks: a tool-bar action's button and a push button
// by its text.
#pragma once

#include <QAction>
#include <QPushButton>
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

} // namespace TestSupport
