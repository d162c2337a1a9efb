// DPI scaling and the start-up placement of the main window.
#include "startup.h"

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QSize>
#include <QWidget>

#include <climits>
#include <csignal>
#include <cstdlib>

// Scales pixel sizes from a 96 DPI base and places the main window. dpiScaled reads the stored DPI
// on each call, but the icon and button sizes change only in applyScreenDpi, so that must run
// before they are used.
int screenDpi = 96;
int toolIconSize = 22;
int captureButtonHeight = 48;
int languageCount = 21;
int zoomStepCount = 13;

namespace {
constexpr int baseToolIconSize = 22;
constexpr int baseCaptureButtonHeight = 48;
constexpr int windowWidth = 1000;
constexpr int windowHeight = 800;
} // namespace

void applyScreenDpi(int dpi)
{
    screenDpi = dpi;
    // Scaled from the fixed base, so repeated calls do not compound.
    toolIconSize = mulDiv(baseToolIconSize, screenDpi, 96);
    captureButtonHeight = mulDiv(baseCaptureButtonHeight, screenDpi, 96);
}

int mulDiv(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(value) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const long long p = std::llabs(product);
    const long long d = std::llabs(static_cast<long long>(denominator));
    // Adding half the divisor to the magnitudes rounds halves away from zero: 22 at 120 DPI is
    // (2640 + 48) / 96 = 28, from 27.5.
    long long q = (p + d / 2) / d;
    if (negative)
        q = -q;
    if (q > INT_MAX || q < INT_MIN)
        return -1;
    return static_cast<int>(q);
}

int dpiScaled(int pixels)
{
    return mulDiv(pixels, screenDpi, 96);
}

QPoint centredWindowPosition(const QSize& desktop)
{
    // A desktop 800 wide gives x = -100.
    return QPoint((desktop.width() - windowWidth) / 2, (desktop.height() - windowHeight) / 2);
}

void placeMainWindow(QWidget* window)
{
    // Without a screen this size stays and the position is (0, 0).
    QSize desktop(windowWidth, windowHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        desktop = screen->virtualGeometry().size();
    window->move(centredWindowPosition(desktop));
    window->setWindowState(Qt::WindowMaximized);
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
