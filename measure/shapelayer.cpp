// The shape layer. Each paint takes a snapshot of everything drawing the shapes reads:
// every field of every shape with its text and length, the zoom, unit factor, unit, texts
// and draw offset, and the painter's transform, hints, direction and device. A snapshot
// equal to the last one (numbers compared bit for bit) means the picture is unchanged.
// The layer is an ARGB32 premultiplied image of the device filled by drawing the shapes
// with the target's transform, then drawn over the target in the 64-pixel tiles that hold
// anything; drawing onto a transparent image and then over the target gives the colours
// of drawing straight onto the target, to within rounding.
#include "shapelayer.h"

#include "exactcompare.h"
#include "measurehost.h"
#include "measureunits.h"
#include "shapedrawstate.h"
#include "textdictionary.h"
#include "ztshape.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <optional>

namespace {

const int tileSide = 64;
// The largest device the layer covers (an 8K screen); larger ones are drawn directly.
const qint64 maximumPixels = 7680LL * 4320;

bool sameScale(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value() && (!a || sameBits(*a, *b));
}

// Attributes and which of them are set: the painter fills the unset ones from the device.
bool sameFont(const QFont& a, const QFont& b)
{
    return a == b && a.resolve() == b.resolve();
}

// What the painter makes of a font that sets nothing: the device's font (a widget's own,
// the application font on an image), from which label fonts take what they leave unset.
QFont deviceFont(QPainter& painter)
{
    painter.save();
    painter.setFont(QFont());
    const QFont font = painter.font();
    painter.restore();
    return font;
}

// Whether text in the font gets colour fringes (subpixel antialiasing) on an opaque
// target. A transparent layer only gets grey antialiasing, so such labels would change.
bool subpixelText(const QFont& font, int dpiX, int dpiY)
{
    QImage probe(96, 64, QImage::Format_RGB32);
    probe.setDotsPerMeterX(qRound(dpiX / 0.0254));
    probe.setDotsPerMeterY(qRound(dpiY / 0.0254));
    probe.fill(Qt::white);
    QPainter painter(&probe);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(probe.rect(), Qt::AlignCenter, QStringLiteral("Wg"));
    painter.end();
    for (int y = 0; y < probe.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
        for (int x = 0; x < probe.width(); ++x) {
            if (qRed(line[x]) != qGreen(line[x]) || qGreen(line[x]) != qBlue(line[x]))
                return true;
        }
    }
    return false;
}

// Painting the layer over the target gives what drawing onto the target gives only when
// the target blends normally, fully opaque, with nothing behind dashes, on a device of
// one pixel per unit that a raster engine paints.
bool layerCanStandIn(QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = painter.device();
    return engine && engine->type() == QPaintEngine::Raster && device && device->devicePixelRatioF() == 1.0 &&
           device->width() > 0 && device->height() > 0 &&
           qint64(device->width()) * device->height() <= maximumPixels &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0 &&
           painter.backgroundMode() == Qt::TransparentMode;
}

// What painting reads of one shape.
struct ShapeState {
    explicit ShapeState(const ZtShape& s)
        : type(s.type), visible(s.visible), selected(s.selected), locked(s.locked), penWidth(s.penWidth),
          penStyle(s.penStyle), labelsShown(s.labelsShown), color(s.color), font(s.labelFont),
          points(s.points), decorationPoints(s.decorationPoints), constructionPoints(s.constructionPoints),
          labelOffset(s.labelOffset), text(s.text()), length(s.length())
    {}

    bool operator==(const ShapeState& o) const
    {
        return type == o.type && visible == o.visible && selected == o.selected && locked == o.locked &&
               penWidth == o.penWidth && penStyle == o.penStyle && labelsShown == o.labelsShown &&
               color == o.color && samePoint(labelOffset, o.labelOffset) && sameBits(length, o.length) &&
               samePoints(points, o.points) && samePoints(decorationPoints, o.decorationPoints) &&
               samePoints(constructionPoints, o.constructionPoints) && text == o.text &&
               sameFont(font, o.font);
    }

    int type;
    bool visible;
    bool selected;
    bool locked;
    int penWidth;
    int penStyle;
    int labelsShown;
    QColor color;
    QFont font;
    QList<QPointF> points;
    QList<QPointF> decorationPoints;
    QList<QPointF> constructionPoints;
    QPointF labelOffset;
    QString text;
    double length;
};

} // namespace

struct ShapeLayer::Snapshot {
    Snapshot(QPainter& painter, const QList<ZtShape*>& list)
        : transform(painter.combinedTransform()), hints(painter.renderHints()),
          direction(painter.layoutDirection()),
          deviceSize(painter.device()->width(), painter.device()->height()),
          dpiX(painter.device()->logicalDpiX()), dpiY(painter.device()->logicalDpiY()),
          deviceFont(::deviceFont(painter)), drawOffset(shapeDrawOffset), scale(currentViewScale()),
          unitFactor(currentUnitFactor()), unit(currentMeasureUnitIndex())
    {
        if (textDictionary)
            texts = *textDictionary;
        shapes.reserve(list.size());
        for (const ZtShape* shape : list)
            shapes.append(ShapeState(*shape));
    }

    bool operator==(const Snapshot& o) const
    {
        return shapes.size() == o.shapes.size() && sameTransform(transform, o.transform) &&
               hints == o.hints && direction == o.direction && deviceSize == o.deviceSize && dpiX == o.dpiX &&
               dpiY == o.dpiY && samePoint(drawOffset, o.drawOffset) && sameScale(scale, o.scale) &&
               sameBits(unitFactor, o.unitFactor) && unit == o.unit && texts == o.texts &&
               sameFont(deviceFont, o.deviceFont) && shapes == o.shapes;
    }

    // The painter and its device.
    QTransform transform;
    QPainter::RenderHints hints;
    Qt::LayoutDirection direction;
    QSize deviceSize;
    int dpiX;
    int dpiY;
    QFont deviceFont;
    // The drawing state the shapes read.
    QPointF drawOffset;
    std::optional<double> scale;
    double unitFactor;
    int unit;
    std::optional<TextDictionary> texts;
    QVector<ShapeState> shapes;
};

ShapeLayer::ShapeLayer() = default;

ShapeLayer::~ShapeLayer() = default;

void ShapeLayer::paint(QPainter& painter, const QList<ZtShape*>& shapes)
{
    m_fromLayer = false;
    int shown = 0;
    for (ZtShape* shape : shapes) {
        if (shape->visible) {
            // Drawing sizes the font first; the snapshot must see the size drawn with.
            shape->fitLabelFont();
            ++shown;
        }
    }
    if (shown < m_minimumShapes || !layerCanStandIn(painter)) {
        release();
        drawShapes(painter, shapes);
        return;
    }
    auto now = std::make_unique<Snapshot>(painter, shapes);
    const bool changed = !m_snapshot || !(*now == *m_snapshot);
    if (changed) {
        m_snapshot = std::move(now);
        m_filled = false;
        m_unusable = false;
    }
    // A picture changing on every paint (a shape being dragged) is not worth keeping.
    const bool changing = changed && m_changedBefore;
    m_changedBefore = changed;
    if (changing) {
        drawShapes(painter, shapes);
        return;
    }
    if (!m_filled && (m_unusable || !fill(shapes))) {
        m_unusable = true;
        drawShapes(painter, shapes);
        return;
    }
    draw(painter, shapes);
    m_fromLayer = true;
}

void ShapeLayer::drawShapes(QPainter& painter, const QList<ZtShape*>& shapes)
{
    for (ZtShape* shape : shapes)
        shape->drawShape(painter);
}

bool ShapeLayer::fill(const QList<ZtShape*>& shapes)
{
    const Snapshot& s = *m_snapshot;
    // Label fonts differ only in size between zooms: usually all shapes share one.
    QVector<QFont> probed;
    for (const ShapeState& shape : s.shapes) {
        if (!shape.visible || std::any_of(probed.cbegin(), probed.cend(),
                                          [&](const QFont& f) { return sameFont(f, shape.font); }))
            continue;
        if (subpixelText(shape.font, s.dpiX, s.dpiY))
            return false;
        probed.append(shape.font);
    }
    // The last picture's image is reused: only what it used needs clearing.
    if (m_image.size() == s.deviceSize) {
        QPainter clear(&m_image);
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& part : qAsConst(m_usedParts))
            clear.fillRect(part, Qt::transparent);
    } else {
        m_image = QImage(s.deviceSize, QImage::Format_ARGB32_Premultiplied);
        if (m_image.isNull())
            return false;
        m_image.fill(Qt::transparent);
    }
    m_usedParts.clear();
    m_image.setDotsPerMeterX(qRound(s.dpiX / 0.0254));
    m_image.setDotsPerMeterY(qRound(s.dpiY / 0.0254));
    if (m_image.logicalDpiX() != s.dpiX || m_image.logicalDpiY() != s.dpiY)
        return false;
    QPainter layer(&m_image);
    if (!sameFont(deviceFont(layer), s.deviceFont))
        return false;
    layer.setRenderHints(layer.renderHints(), false);
    layer.setRenderHints(s.hints, true);
    layer.setLayoutDirection(s.direction);
    layer.setWorldTransform(s.transform);
    drawShapes(layer, shapes);
    layer.end();
    findUsedParts();
    m_filled = true;
    return true;
}

void ShapeLayer::findUsedParts()
{
    m_usedParts.clear();
    const int width = m_image.width();
    const int height = m_image.height();
    const int columns = (width + tileSide - 1) / tileSide;
    QVector<bool> used(columns);
    for (int top = 0; top < height; top += tileSide) {
        const int bottom = std::min(top + tileSide, height);
        used.fill(false);
        for (int y = top; y < bottom; ++y) {
            const quint32* line = reinterpret_cast<const quint32*>(m_image.constScanLine(y));
            for (int c = 0; c < columns; ++c) {
                if (used.at(c))
                    continue;
                quint32 any = 0;
                for (int x = c * tileSide, end = std::min(x + tileSide, width); x < end; ++x)
                    any |= line[x];
                used[c] = any != 0;
            }
        }
        for (int c = 0; c < columns;) {
            if (!used.at(c)) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < columns && used.at(c))
                ++c;
            const int left = first * tileSide;
            m_usedParts.append(QRect(left, top, std::min(c * tileSide, width) - left, bottom - top));
        }
    }
}

void ShapeLayer::draw(QPainter& painter, const QList<ZtShape*>& shapes) const
{
    painter.save();
    painter.setViewTransformEnabled(false);
    painter.setWorldTransform(QTransform());
    for (const QRect& part : m_usedParts)
        painter.drawImage(part.topLeft(), m_image, part);
    painter.restore();
    // What drawing the shapes leaves behind: the handles of the selected ones and the
    // painter's font.
    const ZtShape* last = nullptr;
    for (ZtShape* shape : shapes) {
        if (!shape->visible)
            continue;
        if (shape->selected && !shape->locked)
            shape->handleRects();
        last = shape;
    }
    if (last)
        painter.setFont(last->labelFont);
}

void ShapeLayer::release()
{
    m_snapshot.reset();
    m_image = QImage();
    m_usedParts.clear();
    m_filled = false;
    m_unusable = false;
    m_changedBefore = false;
}
