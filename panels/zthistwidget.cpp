// The histogram widget: normalisation, painting and marker dragging.
#include "zthistwidget.h"

#include <QMouseEvent>
#include <QPainter>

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
    if (w > 0 && plotHeight > 0) {
        if (layer.size() != QSize(w, plotHeight))
            layer = QImage(w, plotHeight, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
    }
    if (w <= 0 || plotHeight <= 0) {
        // Nothing to plot in.
    } else if (shown == 3) {
        for (int c = 0; c < 3; ++c)
            drawCurve(c, colours[c], plotHeight);
    } else if (shown == 4) {
        drawCurve(3, colours[3], plotHeight);
    } else if (shown <= 2) {
        drawCurve(shown, colours[shown], plotHeight);
    }
    if (w > 0 && plotHeight > 0)
        painter.drawImage(0, 0, layer);
    drawLevels(painter, plotHeight, fh);
}

namespace {

// Each of the four 8-bit channels of a premultiplied pixel times a / 255, rounded.
inline QRgb byteMul(QRgb x, uint a)
{
    uint t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

// Source-over of a premultiplied colour onto a premultiplied pixel.
inline void blendOver(QRgb& pixel, QRgb source)
{
    pixel = source + byteMul(pixel, 255u - qAlpha(source));
}

// Blends the premultiplied colour over rows [top, bottom) of one column; the rows the ends
// cut get their share of it.
void blendSpan(QImage& layer, int x, double top, double bottom, QRgb colour)
{
    top = std::max(top, 0.0);
    bottom = std::min(bottom, double(layer.height()));
    if (bottom <= top)
        return;
    const int first = int(std::floor(top));
    const int last = int(std::ceil(bottom)) - 1;
    const qsizetype stride = layer.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb* pixel = reinterpret_cast<QRgb*>(layer.scanLine(first)) + x;
    for (int y = first; y <= last; ++y, pixel += stride) {
        const double cover = std::min(bottom, y + 1.0) - std::max(top, double(y));
        blendOver(*pixel, cover >= 1.0 ? colour : byteMul(colour, uint(cover * 255.0 + 0.5)));
    }
}

} // namespace

double ZtHistWidget::curveY(int curve, double x, int plotHeight) const
{
    // The polygon's point i lies at i * w / 255; between points the edge is straight.
    const double t = std::min(std::max(x * 255.0 / width(), 0.0), 255.0);
    const int i = std::min(int(t), Bins - 2);
    const double f = t - i;
    const float* values = curves.data() + curve * Bins;
    const double v = values[i] * (1.0 - f) + values[i + 1] * f;
    return (1.0 - std::min(std::max(v, 0.0), 1.0)) * plotHeight;
}

void ZtHistWidget::drawCurve(int curve, const QColor& colour, int plotHeight)
{
    const QRgb premultiplied = qPremultiply(colour.rgba());
    // The filled polygon under the curve, column by column: the area is x-monotone, so
    // every pixel column is one span from the curve down to the axis, its top pixel covered
    // in part. The 1-pixel outline along the curve is a band half a pixel either side of
    // it, joined to the next column's height so steep edges stay closed.
    const int w = width();
    for (int x = 0; x < w; ++x) {
        const double top = curveY(curve, x + 0.5, plotHeight);
        blendSpan(layer, x, top, plotHeight, premultiplied);
        const double next = curveY(curve, std::min(x + 1.5, double(w)), plotHeight);
        const double previous = curveY(curve, std::max(x - 0.5, 0.0), plotHeight);
        const double high = std::min({top, (top + next) / 2, (top + previous) / 2});
        const double low = std::max({top, (top + next) / 2, (top + previous) / 2});
        blendSpan(layer, x, high - 0.5, low + 0.5, premultiplied);
    }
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
