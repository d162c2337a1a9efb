// The histogram widget: normalisation, painting and marker dragging.
#include "zthistwidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double smallestNormal = 1.1754943508222875e-38;

// Divides values [first, first + count) by their largest value (at least the smallest
// normal float, so zeros stay zeros and nothing divides by zero).
void normalise(float* first, int count)
{
    double m = 0.0;
    for (int i = 0; i < count; ++i)
        m = std::max(m, double(first[i]));
    if (std::fabs(m) < smallestNormal)
        m = smallestNormal;
    for (int i = 0; i < count; ++i)
        first[i] = float(double(first[i]) / m);
}

} // namespace

ZtHistWidget::ZtHistWidget(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setMouseTracking(true);
}

void ZtHistWidget::setHistogram(const float* data)
{
    std::memcpy(curves.data(), data, sizeof(float) * Values);
    // The values come bit for bit from the camera library: a NaN, an infinity or a negative
    // count would spoil the scale or the drawing, so it counts as 0.
    for (float& v : curves)
        if (!std::isfinite(v) || v < 0.0f)
            v = 0.0f;
    normalise(curves.data(), 3 * Bins);
    normalise(curves.data() + 3 * Bins, Bins);
    update();
}

void ZtHistWidget::setChannel(int channel)
{
    shown = quint8(channel);
    if (shown == 3) {
        const ushort low = quint8(std::min({lows[0], lows[1], lows[2]}));
        const ushort high = quint8(std::max({highs[0], highs[1], highs[2]}));
        for (int i = 0; i < 3; ++i) {
            lows[size_t(i)] = low;
            highs[size_t(i)] = high;
        }
        sendLevels();
    }
    update();
}

void ZtHistWidget::setLevels(const ushort* low, const ushort* high)
{
    std::copy(low, low + 4, lows.begin());
    std::copy(high, high + 4, highs.begin());
    update();
}

int ZtHistWidget::pairIndex() const
{
    if (shown <= 2)
        return shown;
    if (shown <= 4)
        return shown - 1;
    return -1;
}

void ZtHistWidget::sendLevels()
{
    std::array<ushort, 4> low = lows;
    std::array<ushort, 4> high = highs;
    emit levelChanged(low.data(), high.data());
}

void ZtHistWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    const QFontMetrics metrics(font());
    const int fh = metrics.height();
    painter.fillRect(0, 0, w, h, Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(0, h - fh, w, h - fh);
    for (int v = 0; v <= 200; v += 50) {
        const int x = v * w / 255;
        painter.drawLine(x, h - fh, x, h - (2 * fh) / 3);
        if (v > 0) {
            const QString text = QString::number(v);
            const int tw = metrics.horizontalAdvance(text);
            painter.drawText(QRect(v * w / 255 - tw / 2, h - fh, tw, fh), Qt::AlignHCenter, text);
        }
    }
    const QString zero = QStringLiteral("0");
    const QString top = QStringLiteral("255");
    painter.drawLine(0, h - fh, 0, h - (2 * fh) / 3);
    painter.drawText(QRect(0, h - fh, metrics.horizontalAdvance(zero), fh), Qt::AlignHCenter, zero);
    painter.drawLine(w, h - fh, w, h - (2 * fh) / 3);
    const int topWidth = metrics.horizontalAdvance(top);
    painter.drawText(QRect(w - topWidth, h - fh, topWidth, fh), Qt::AlignHCenter, top);

    const QColor colours[4] = {QColor(255, 0, 0, 100), QColor(0, 255, 0, 100), QColor(0, 0, 255, 100),
                               QColor(192, 192, 192, 100)};
    const int plotHeight = h - fh;
    if (shown == 3) {
        for (int c = 0; c < 3; ++c)
            drawCurve(painter, c, colours[c], plotHeight);
    } else if (shown == 4) {
        drawCurve(painter, 3, colours[3], plotHeight);
    } else if (shown <= 2) {
        drawCurve(painter, shown, colours[shown], plotHeight);
    }
    drawLevels(painter, plotHeight, fh);
}

void ZtHistWidget::drawCurve(QPainter& painter, int curve, const QColor& colour, int plotHeight)
{
    const double w = width();
    QPolygonF polygon;
    polygon.reserve(Bins + 2);
    const float* values = curves.data() + curve * Bins;
    for (int i = 0; i < Bins; ++i)
        polygon << QPointF(i * w / 255.0, (1.0 - double(values[i])) * plotHeight);
    polygon << QPointF(w, plotHeight) << QPointF(0, plotHeight);
    painter.setPen(QPen(colour, 1));
    painter.setBrush(QBrush(colour));
    painter.drawPolygon(polygon, Qt::OddEvenFill);
}

void ZtHistWidget::drawLevels(QPainter& painter, int plotHeight, int fontHeight)
{
    const int pair = pairIndex();
    if (pair < 0)
        return;
    const double w = width();
    const int h = height();
    const QFontMetrics metrics(font());
    painter.setBrush(Qt::NoBrush);
    const auto marker = [&](ushort level, const QColor& colour, bool low) {
        const double x = w * level / 255.0;
        painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(QPointF(x, 0), QPointF(x, h - fontHeight / 2.0));
        const QString text = QString::number(level);
        const int tw = metrics.horizontalAdvance(text);
        const QRectF box(low ? x + 2 : x - tw - 2, plotHeight / 2.0, tw, fontHeight);
        painter.drawText(box, low ? Qt::AlignLeft : Qt::AlignRight, text);
    };
    marker(lows[size_t(pair)], QColor(255, 0, 255), true);
    marker(highs[size_t(pair)], QColor(0, 255, 255), false);
}

void ZtHistWidget::mousePressEvent(QMouseEvent* event)
{
    const int pair = pairIndex();
    if (event->button() != Qt::LeftButton || pair < 0)
        return;
    const int p = qRound(event->localPos().x());
    const double w = width();
    if (std::fabs(w * lows[size_t(pair)] / 255.0 - p) < 3) {
        dragLow = true;
        dragHigh = false;
    } else if (std::fabs(w * highs[size_t(pair)] / 255.0 - p) < 3) {
        dragHigh = true;
        dragLow = false;
    }
}

void ZtHistWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragLow = false;
        dragHigh = false;
    }
}

void ZtHistWidget::mouseMoveEvent(QMouseEvent* event)
{
    const int p = qRound(event->localPos().x());
    const int w = width();
    const int pair = pairIndex();
    if (p < 0 || p > w || pair < 0 || w <= 0)
        return;
    const auto near = [&](ushort level) { return std::fabs(double(w) * level / 255.0 - p) < 3; };
    setCursor(near(lows[size_t(pair)]) || near(highs[size_t(pair)]) ? Qt::SizeHorCursor : Qt::ArrowCursor);
    const auto step = [&](bool low) {
        ushort& level = low ? lows[size_t(pair)] : highs[size_t(pair)];
        level = ushort(p * 255 / w);
        if (lows[size_t(pair)] > highs[size_t(pair)]) {
            std::swap(lows[size_t(pair)], highs[size_t(pair)]);
            std::swap(dragLow, dragHigh);
        }
        if (shown == 3) {
            for (int i = 0; i < 3; ++i) {
                lows[size_t(i)] = lows[size_t(pair)];
                highs[size_t(i)] = highs[size_t(pair)];
            }
        }
        update();
        sendLevels();
    };
    // The low step may hand the drag to the high marker; that step then runs as well.
    if (dragLow)
        step(true);
    if (dragHigh)
        step(false);
    QWidget::mouseMoveEvent(event);
}
