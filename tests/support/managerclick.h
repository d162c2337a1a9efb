// A left click at a point of a measurement manager, in image coordinates, as the canvas
// hands its mouse events on: a move to the point, a press and a release there.
#pragma once

#include "ztmeasuremanager.h"

#include <QMouseEvent>

namespace TestSupport {

inline void clickManager(ZtMeasureManager* manager, const QPointF& p)
{
    QMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    manager->mouseMove(&move, p);
    QMouseEvent press(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    manager->mousePress(&press, p);
    QMouseEvent release(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    manager->mouseRelease(&release, p);
}

} // namespace TestSupport
