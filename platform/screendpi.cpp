// Linux form of the display-context DPI query: the primary screen's logical DPI.
#include "screendpi.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

int platformScreenDpi()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    const qreal dpi = screen->logicalDotsPerInchX();
    if (!std::isfinite(dpi) || dpi < 1 || dpi > 10000)
        return 96;
    return static_cast<int>(std::lround(dpi));
}
