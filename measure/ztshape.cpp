// Base behaviour of the measurement shapes: the cached hit region, clamped moves, handle
// squares, label lines and their placement, flips, the pen and the drawing sequence.
#include "ztshape.h"

#include "exactcompare.h"
#include "labelfonts.h"
#include "measurehost.h"
#include "measureunits.h"
#include "shapedrawstate.h"
#include "shapegeometry.h"
#include "textdictionary.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Types without an appearance record of their own (the cross lines) look like lines.
int appearanceType(int type)
{
    return type >= 0 && type < ShapePropertyCount ? type : int(ShapeArbLine);
}

// QString::number ignores the user's locale, so 1234.5 becomes "1234.50" everywhere, with a point
// and no digit grouping.
QString fixed2(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// One label line laid out: its advance and its glyphs, placed from the line's top left.
// Glyph indexes are those of the font's primary face and hold on every thread; a line
// needing another face (a script the font lacks) is drawn as text.
struct ZtShape::LineGlyphs {
    // The width labelLineBox centres the line by.
    double advance = 0.0;
    // True only when the primary face is valid and supplied every glyph run of the line. When
    // false, the two lists below may hold just part of the line and must not be drawn.
    bool primary = false;
    // Runs parallel to positions: glyph k stands at position k.
    QVector<quint32> indexes;
    QVector<QPointF> positions;
};

namespace {

// Without a device the answer is 0, the same resolution labelLayout passes for its own layout.
int deviceDpi(const QPainter& painter)
{
    return painter.device() ? painter.device()->logicalDpiY() : 0;
}

} // namespace

// The cached label block of one shape: first the key it was made from, then the results. Glyphs
// are held twice at most, once in the label font and once for a painter of another resolution.
struct ZtShape::LabelLayout {
    // What the layout was made from.
    bool valid = false;
    QList<QPointF> points;
    QPointF offset;
    int shown = 0;
    QFont font;
    double factor = 0.0;
    int unit = 0;
    // Empty while no dictionary is in use, which the comparison in labelLayout keeps apart from
    // any dictionary that is present.
    std::optional<TextDictionary> texts;
    // The layout.
    QList<LabelLine> lines;
    // lineTexts, lineRects and glyphs run parallel to lines: entry k of each belongs to label line
    // k.
    QStringList lineTexts;
    QList<QRectF> lineRects;
    // The union of lineRects, each widened to whole pixels; a zero rectangle when there are no
    // lines.
    QRectF rect;
    // Font ascent plus descent, without the extra line spacing labelLineBox adds.
    double textHeight = 0.0;
    // The lines laid out in the label font, whose face has this pixel size; they serve
    // every painter font of that size.
    QVector<LineGlyphs> glyphs;
    double glyphPixelSize = 0.0;
    // The lines laid out for a painter font of another size (a device of another
    // resolution).
    bool deviceGlyphsValid = false;
    // deviceFont and deviceDpi are the key of deviceGlyphs. One such set is held, so drawing in
    // turn on two further resolutions lays the lines out again each time.
    QFont deviceFont;
    int deviceDpi = 0;
    QVector<LineGlyphs> deviceGlyphs;

    // The lines laid out for the painter font on a device of the resolution; null when
    // drawShape has not laid them out.
    const QVector<LineGlyphs>* glyphsFor(const QRawFont& face, const QFont& painterFont, int dpi) const
    {
        // Comparing the size is enough because the painter has been given the label font before
        // this is asked; only the device's resolution can still make its face differ.
        if (face.pixelSize() == glyphPixelSize)
            return &glyphs;
        if (deviceGlyphsValid && deviceDpi == dpi && deviceFont == painterFont)
            return &deviceGlyphs;
        return nullptr;
    }
};

// Shapes each text by itself and returns one entry per text in the same order, so callers can
// index the result by line number. It touches no shape state, which lets a drawing thread call it
// for itself.
QVector<ZtShape::LineGlyphs> ZtShape::layOutGlyphs(const QStringList& texts, const QFont& font, int dpi)
{
    QVector<ZtShape::LineGlyphs> lines;
    lines.reserve(texts.size());
    const QRawFont primary = LabelFonts::rawFont(font, dpi);
    QTextOption option;
    // createLine is called once per text, so a wrapped remainder would be lost.
    option.setWrapMode(QTextOption::NoWrap);
    for (const QString& text : texts) {
        LineGlyphs line;
        QTextLayout layout(text, LabelFonts::font(font, dpi));
        // Shaped with the primary face of this thread, the layout finds its fonts without
        // Qt's font lock; it gives the glyphs and advances the font gives.
        if (primary.isValid())
            layout.setRawFont(primary);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        if (textLine.isValid()) {
            textLine.setNumColumns(text.size());
            // The glyph positions thereby count from the line's top left corner, and
            // drawLabelLines only has to add the place of the line.
            textLine.setPosition(QPointF(0.0, 0.0));
        }
        layout.endLayout();
        // The same advance as the font's metrics give.
        line.advance = textLine.isValid() ? textLine.horizontalAdvance() : 0.0;
        line.primary = primary.isValid();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            // A run from another face makes glyph indexes meaningless for the primary one. Glyphs
            // gathered before the break stay in the lists but are ignored, as primary is now
            // false.
            if (!(run.rawFont() == primary)) {
                line.primary = false;
                break;
            }
            line.indexes += run.glyphIndexes();
            line.positions += run.positions();
        }
        lines.append(line);
    }
    return lines;
}

// Pen and colour come from the current settings for the type. The 20 pixel label font is a
// starting value: fitLabelFont replaces it with a point size once there is a view scale, and
// without a view it stays.
ZtShape::ZtShape(int type) : type(type)
{
    const ShapeProperty property = currentShapeProperty(appearanceType(type));
    penWidth = property.penWidth;
    penStyle = property.penStyle;
    color = property.color;
    labelFont.setPixelSize(20);
}

// Written out by hand because the unique_ptr to the label layout cannot be copied; the copy starts
// without a layout and builds its own on first use. A field added to the class has to be added
// here too, or copies get its default value.
ZtShape::ZtShape(const ZtShape& other)
    : type(other.type), labelOffset(other.labelOffset), hitRegionCache(other.hitRegionCache),
      name(other.name), penStyle(other.penStyle), regionStale(other.regionStale), visible(other.visible),
      locked(other.locked), selected(other.selected), penWidth(other.penWidth), points(other.points),
      constructionPoints(other.constructionPoints), decorationPoints(other.decorationPoints),
      handles(other.handles), labelsAvailable(other.labelsAvailable), labelsShown(other.labelsShown),
      color(other.color), placedPoints(other.placedPoints)
{}

// Defined here because LabelLayout is complete only in this file, and unique_ptr needs the
// complete type to delete it.
ZtShape::~ZtShape() = default;

// The region is built on the first test after a change, not at the change itself, so a drag with
// many moves costs nothing here. Code that alters the geometry must set regionStale, as moveBy,
// setPoint and the flips do, or the old outline keeps answering.
bool ZtShape::hitTest(const QPointF& point)
{
    if (!visible || locked)
        return false;
    if (regionStale) {
        hitRegionCache = hitRegion(5);
        regionStale = false;
    }
    // QRegion works in whole pixels, so the point is rounded before the test.
    return hitRegionCache.contains(roundedPoint(point));
}

// Tests the squares as the last handleRects call left them; nothing is recomputed here, so after a
// move or zoom they are out of date until the handles are refreshed, normally by drawShape.
bool ZtShape::hitHandle(const QPointF& point) const
{
    if (!visible || locked)
        return false;
    for (const QRectF& square : handles) {
        if (square.contains(point))
            return true;
    }
    return false;
}

// One limited delta, worked out from the bounds of all points, is added to each point, so the
// shape keeps its form at the image edge. The derived points follow from the moved ones, and the
// label is clamped last because its place depends on the anchor.
void ZtShape::moveBy(const QPointF& delta)
{
    const QPointF moved = clampedMoveDelta(pointsBoundingRect(points), delta, shapeImageSize);
    for (QPointF& p : points)
        p += moved;
    regionStale = true;
    updateDecoration();
    updateConstruction();
    clampLabelOffset();
}

// An index equal to the point count appends, which is how a shape grows: with 2 points, i = 2 adds
// a third, while i = 3 or a negative index does nothing. Decoration and construction points are
// not recomputed here.
void ZtShape::setPoint(int i, const QPointF& p)
{
    if (i < 0 || i > points.size())
        return;
    if (i == points.size())
        points.append(p);
    else
        points[i] = p;
    regionStale = true;
}

QRectF ZtShape::boundingRect() const
{
    return pointsBoundingRect(points);
}

// Rebuilds the handles member as well as returning it; hitHandle, handleIndexAt and drawSelection
// read that member. In this version handle i belongs to point i.
QList<QRectF> ZtShape::handleRects()
{
    handles.clear();
    for (const QPointF& p : points)
        handles.append(handleSquare(p));
    return handles;
}

QRectF ZtShape::labelRect() const
{
    return labelLayout().rect;
}

// Returns the cached layout while its key still matches, otherwise rebuilds it in place, although
// the method is const. The key covers all that a shown line may depend on: a quantity computed
// from other state would keep its old text. Since a rebuild writes shared data, drawShape brings
// the layout up to date before several threads may draw.
ZtShape::LabelLayout& ZtShape::labelLayout() const
{
    if (!m_labelLayout)
        m_labelLayout = std::make_unique<LabelLayout>();
    LabelLayout& layout = *m_labelLayout;
    const double factor = currentUnitFactor();
    const int unit = currentMeasureUnitIndex();
    // Exact comparisons: a point moved by less than Qt's tolerance can change a rounded
    // value, and a dictionary can change in place.
    const bool sameTexts = textDictionary ? layout.texts == *textDictionary : !layout.texts;
    if (layout.valid && layout.shown == labelsShown && identicalBits(layout.factor, factor) &&
        layout.unit == unit && sameTexts && identicalPoint(layout.offset, labelOffset) &&
        identicalPoints(layout.points, points) && layout.font == labelFont)
        return layout;
    // The key is stored before the results are made. Nothing called below, such as
    // shownLabelLines, labelAnchor or a quantity, may ask for the label rectangle: it would find a
    // matching key and get the half-built layout.
    layout.valid = true;
    layout.points = points;
    layout.offset = labelOffset;
    layout.shown = labelsShown;
    layout.font = labelFont;
    layout.factor = factor;
    layout.unit = unit;
    layout.texts.reset();
    if (textDictionary)
        layout.texts = *textDictionary;
    layout.lines = shownLabelLines();
    layout.lineTexts.clear();
    layout.lineRects.clear();
    layout.glyphs.clear();
    // The device glyphs were shaped from the old texts, so they are dropped with them;
    // prepareLabelGlyphs makes new ones when a painter needs them.
    layout.deviceGlyphsValid = false;
    layout.deviceGlyphs.clear();
    layout.rect = QRectF(0.0, 0.0, 0.0, 0.0);
    for (const LabelLine& line : qAsConst(layout.lines))
        layout.lineTexts << labelLineText(line.kind, line.index);
    if (layout.lineTexts.isEmpty()) {
        layout.textHeight = QFontMetricsF(LabelFonts::font(labelFont, 0)).height();
    } else {
        // One layout of each line gives both its width and its glyphs; the primary face
        // gives the font's height as its metrics do.
        layout.glyphs = layOutGlyphs(layout.lineTexts, labelFont, 0);
        const QRawFont face = LabelFonts::rawFont(labelFont, 0);
        layout.glyphPixelSize = face.pixelSize();
        layout.textHeight = face.ascent() + face.descent();
    }
    for (int k = 0; k < layout.lines.size(); ++k) {
        const QRectF r = labelLineBox(layout.glyphs.at(k).advance, layout.textHeight, k);
        layout.lineRects << r;
        // Each edge moves outwards to a whole pixel: a line from 10.3 to 52.1 becomes 10 to 53, a
        // width of 43.
        const double left = std::floor(r.left());
        const double top = std::floor(r.top());
        const QRectF whole(left, top, std::ceil(r.right()) - left, std::ceil(r.bottom()) - top);
        layout.rect = k == 0 ? whole : layout.rect.united(whole);
    }
    return layout;
}

// With no lines, labelRect is a zero rectangle, so clampLabelOffset changes nothing, labelHit
// fails and drawSelection draws no label frame.
QList<ZtShape::LabelLine> ZtShape::shownLabelLines() const
{
    return {};
}

QPointF ZtShape::labelAnchor() const
{
    return QPointF(0.0, 0.0);
}

// An index outside the list, negative ones included, gives (0, 0), which a caller cannot tell from
// a real point there. pointAt and decorationPoint behave the same way.
QPointF ZtShape::constructionPoint(int i) const
{
    return constructionPoints.value(i, QPointF(0.0, 0.0));
}

// -1 marks a quantity the kind does not have, here and in the other measures below. quantityText
// does not test for it and would print "-1.00" at a factor of 1, so shownLabelLines must list only
// quantities the kind overrides.
double ZtShape::length() const
{
    return -1.0;
}

double ZtShape::width() const
{
    return -1.0;
}

QPointF ZtShape::startPoint() const
{
    return QPointF(0.0, 0.0);
}

QPointF ZtShape::endPoint() const
{
    return QPointF(0.0, 0.0);
}

// Goes through the virtual boundingRect, so a kind that overrides the bounds gets a matching
// centre.
QPointF ZtShape::center() const
{
    return boundingRect().center();
}

QString ZtShape::text() const
{
    return QString();
}

void ZtShape::setText(const QString&) {}

// This hook and updateConstruction are called after moveBy or a flip has changed the points. A
// kind that keeps derived points recomputes them here from the new ones.
void ZtShape::updateDecoration() {}

void ZtShape::updateConstruction() {}

double ZtShape::angle() const
{
    return -1.0;
}

double ZtShape::axisA() const
{
    return -1.0;
}

double ZtShape::axisB() const
{
    return -1.0;
}

double ZtShape::diameter() const
{
    return -1.0;
}

double ZtShape::diameter2() const
{
    return -1.0;
}

double ZtShape::perimeter() const
{
    return -1.0;
}

double ZtShape::area() const
{
    return -1.0;
}

double ZtShape::length2() const
{
    return -1.0;
}

double ZtShape::distance() const
{
    return -1.0;
}

QPointF ZtShape::position() const
{
    return QPointF(0.0, 0.0);
}

QPointF ZtShape::pointAt(int i) const
{
    return points.value(i, QPointF(0.0, 0.0));
}

QPointF ZtShape::decorationPoint(int i) const
{
    return decorationPoints.value(i, QPointF(0.0, 0.0));
}

// Halving an integer makes the extent even: at a zoom of 1.5, 8 / 1.5 truncates to 5, half is 2
// and the square is 4 wide. At zoom 2 it is also 4 wide, at zoom 4 it is 2, and without a view it
// is 8.
QRectF ZtShape::handleSquare(const QPointF& p) const
{
    // Both truncations are deliberate: past a zoom of 4 the square has no extent.
    const std::optional<double> scale = currentViewScale();
    const int side = scale ? truncatedPixel(8.0 / *scale) : 8;
    const int half = side / 2;
    return QRectF(p.x() - half, p.y() - half, 2 * half, 2 * half);
}

// Where squares overlap, the lowest index wins. Unlike hitHandle this does not look at visible or
// locked, so the caller has to.
int ZtShape::handleIndexAt(const QPointF& p) const
{
    for (int i = 0; i < handles.size(); ++i) {
        if (handles.at(i).contains(p))
            return i;
    }
    return -1;
}

bool ZtShape::labelHit(const QPointF& p) const
{
    if (!visible || locked)
        return false;
    const QRectF r = labelRect();
    const int ix = truncatedPixel(p.x());
    const int iy = truncatedPixel(p.y());
    // The outermost pixel columns and rows do not count as the label. For a label from x = 10 to
    // 53, a point at 10.7 truncates to 10 and misses, 11 hits, and 53 misses again.
    if (ix == truncatedPixel(r.x()) || ix == truncatedPixel(r.x() + r.width()))
        return false;
    if (iy == truncatedPixel(r.y()) || iy == truncatedPixel(r.y() + r.height()))
        return false;
    return r.contains(p);
}

// Builds name, index, colon, value and unit in that order. A second length of 12.5 reads as the
// length name followed by "2:12.50", the unit abbreviation and a space. An empty name drops the
// colon, so only the value and unit remain.
QString ZtShape::labelLineText(int kind, int index) const
{
    QString name = quantityName(kind);
    if (index > 0)
        name += QString::number(index);
    QString line = name;
    if (!name.isEmpty())
        line += QLatin1Char(':');
    line += quantityText(kind, index);
    // quantityText has already added the degree sign to an angle, which does not depend on the
    // length unit.
    if (kind != QuantityAngle) {
        line += currentUnitAbbreviation();
        if (kind == QuantityArea)
            line += QChar(0x00B2);
    }
    line += QLatin1Char(' ');
    return line;
}

// Measures the given text afresh instead of reading the layout, for lines the cached block does
// not hold. The box comes from the same labelLineBox, so both ways place a line alike.
QRectF ZtShape::labelLineRect(const QString& text, int line) const
{
    const QFontMetricsF metrics(LabelFonts::font(labelFont, 0));
    return labelLineBox(metrics.horizontalAdvance(text), metrics.height(), line);
}

QRectF ZtShape::labelLineBox(double w, double textHeight, int line) const
{
    const double lineHeight = textHeight * 1.2;
    const QPointF anchor = labelAnchor();
    return QRectF(anchor.x() - w / 2 + labelOffset.x(),
                  anchor.y() - (line + 1) * lineHeight + labelOffset.y(), w, lineHeight);
}

// An empty name tells labelLineText to leave out the colon. Scale bars and calibrations show a
// bare value, and so does any kind without a case here, such as a position.
QString ZtShape::quantityName(int kind) const
{
    if (type == ShapeScaleBar || type == ShapeCalibration)
        return QString();
    switch (kind) {
    case QuantityPerimeter:
        return lookupString("ids_perimeter");
    case QuantityArea:
        return lookupString("ids_sheet4");
    case QuantityAxisA:
        return lookupString("ids_sheet3") + QLatin1Char('A');
    case QuantityAxisB:
        return lookupString("ids_sheet3") + QLatin1Char('B');
    case QuantityLength:
        return lookupString("ids_sheet5");
    case QuantityAngle:
        return lookupString("ids_angle");
    case QuantityDistance:
        return lookupString("ids_sheet9");
    case QuantityDiameter:
        return lookupString("ids_sheet3");
    case QuantityWidth:
        return lookupString("ids_width");
    default:
        return QString();
    }
}

// The shape's measures are in pixels and are converted only here, so a change of unit needs no
// change to the shape.
QString ZtShape::quantityText(int kind, int index) const
{
    const double f = currentUnitFactor();
    switch (kind) {
    case QuantityPerimeter:
        return fixed2(perimeter() * f);
    case QuantityArea:
        // An area scales with the square of the factor: at 0.5 units per pixel, 100 square pixels
        // read "25.00".
        return fixed2(area() * f * f);
    case QuantityAxisA:
        return fixed2(axisA() * f);
    case QuantityAxisB:
        return fixed2(axisB() * f);
    case QuantityLength: {
        // Index 2 picks the second length, any other index the first. On a scale bar a value of 50
        // then reads "50", 50.5 reads "50.50" and 0 reads "0.00".
        const double v = (index == 2 ? length2() : length()) * f;
        // A scale bar of a whole length reads without decimals.
        if (type == ShapeScaleBar && std::trunc(v) != 0.0 && std::trunc(v) == v)
            return QString::number(v, 'f', 0);
        return fixed2(v);
    }
    case QuantityPosition: {
        const QPointF p = position();
        return QLatin1Char('(') + fixed2(p.x() * f) + QLatin1Char(',') + fixed2(p.y() * f) + QLatin1Char(')');
    }
    case QuantityAngle:
        return fixed2(angle()) + QChar(0x00B0);
    case QuantityDistance:
        return fixed2(distance() * f);
    case QuantityDiameter:
        return fixed2((index == 2 ? diameter2() : diameter()) * f);
    case QuantityWidth:
        return fixed2(width() * f);
    default:
        return QString();
    }
}

// Shifts the offset by just the amount the label sticks out: in an image 500 wide, a label from
// 470 to 530 gets -30 and ends at 500. The right and bottom edges are tested first, so a label
// sticking out on both sides is aligned to those. The new offset makes labelLayout rebuild on its
// next call.
void ZtShape::clampLabelOffset()
{
    const QRectF r = labelRect();
    if (r.width() == 0.0 && r.height() == 0.0)
        return;
    const QSizeF image = shapeImageSize;
    if (r.x() + r.width() > image.width())
        labelOffset.rx() += image.width() - (r.x() + r.width());
    else if (r.x() < 0)
        labelOffset.rx() += -r.x();
    if (r.y() + r.height() > image.height())
        labelOffset.ry() += image.height() - (r.y() + r.height());
    else if (r.y() < 0)
        labelOffset.ry() += -r.y();
}

// One state is held, and another call replaces it. The placed count is saved along with the points
// because it means something only for the list it was taken with.
void ZtShape::savePoints()
{
    savedPoints = points;
    savedPlacedPoints = placedPoints;
}

// With 3 points and placedPoints at 2, the third still follows the mouse. Placing point 0 leaves
// the count at 2; placing point 2 raises it to 3, which covers the whole list and turns it into
// -1. Once at -1 the count no longer changes here.
void ZtShape::placePoint(int i)
{
    if (placedPoints < 0 || i < 0)
        return;
    placedPoints = std::max(placedPoints, i + 1);
    if (placedPoints >= points.size())
        placedPoints = -1;
}

void ZtShape::removeLastPoint()
{
    // QList::removeLast must not be called on an empty list.
    if (points.isEmpty())
        return;
    points.removeLast();
    regionStale = true;
}

// The points are mirrored first, since the decoration and construction points are then derived
// from them. With c fixed, x to 2c - x is its own inverse, so a second flip brings the points
// back.
void ZtShape::flipHorizontally()
{
    const int c = (truncatedPixel(shapeImageSize.width()) - 1) / 2;
    for (QPointF& p : points)
        p.setX(2 * c - p.x());
    regionStale = true;
    updateDecoration();
    updateConstruction();
}

void ZtShape::flipVertically()
{
    const int c = (truncatedPixel(shapeImageSize.height()) - 1) / 2;
    for (QPointF& p : points)
        p.setY(2 * c - p.y());
    regionStale = true;
    updateDecoration();
    updateConstruction();
}

// A width above 0 is in image pixels and grows with the zoom. A width of 0 is turned into the
// image width of one screen pixel, for instance 0.25 at a zoom of 4.
QPen ZtShape::shapePen() const
{
    QPen pen(color);
    double w = penWidth;
    if (penWidth == 0) {
        // One screen pixel at every zoom; without a view, Qt's cosmetic width 0.
        const std::optional<double> scale = currentViewScale();
        w = scale ? 1.0 / *scale : 0.0;
    }
    pen.setWidthF(w);
    // Style 0 and any number without a case draw a solid line.
    switch (penStyle) {
    case 1:
        pen.setStyle(Qt::DashLine);
        break;
    case 2:
        pen.setStyle(Qt::DotLine);
        break;
    case 3:
        pen.setStyle(Qt::DashDotLine);
        break;
    case 4:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    return pen;
}

// Dividing by the zoom keeps the label the same size on screen: 20 points at 1:1, 10 at a zoom of
// 2. A font still sized in pixels reports a point size of -1, so the first call with a view sets
// it. Without a view the font is left alone.
void ZtShape::fitLabelFont()
{
    // An unchanged size keeps the font's resolved engine.
    if (const std::optional<double> scale = currentViewScale()) {
        if (labelFont.pointSizeF() != 20.0 / *scale)
            labelFont.setPointSizeF(20.0 / *scale);
    }
}

// The order matters. The font is sized first because it is part of the layout's key, the handles
// are refreshed because their size follows the zoom, and the glyphs need the painter's final font.
// All writing to the shape ends before drawPrepared, so this must not run at the same time as
// another draw of the same shape.
void ZtShape::drawShape(QPainter& painter)
{
    if (!visible)
        return;
    fitLabelFont();
    if (selected && !locked)
        handleRects();
    useLabelFont(painter);
    prepareLabelGlyphs(painter);
    drawPrepared(painter);
}

// The labelLayout call counts even when no device glyphs are needed: it refreshes the cache here,
// so that drawPrepared finds it valid and only reads it.
void ZtShape::prepareLabelGlyphs(const QPainter& painter)
{
    LabelLayout& layout = labelLayout();
    if (layout.lineTexts.isEmpty())
        return;
    const int dpi = deviceDpi(painter);
    if (layout.glyphsFor(LabelFonts::rawFont(painter.font(), dpi), painter.font(), dpi))
        return;
    layout.deviceGlyphs = layOutGlyphs(layout.lineTexts, painter.font(), dpi);
    layout.deviceFont = painter.font();
    layout.deviceDpi = dpi;
    layout.deviceGlyphsValid = true;
}

void ZtShape::useLabelFont(QPainter& painter) const
{
    // A painter font equal to the label font is kept: text drawn with it finds the font
    // engine it loaded for the shapes before.
    if (!(painter.font() == labelFont))
        painter.setFont(labelFont);
}

void ZtShape::drawPrepared(QPainter& painter) const
{
    if (!visible)
        return;
    // Set before save, so that restore does not undo it and the next shape finds the font already
    // in place.
    useLabelFont(painter);
    painter.save();
    painter.setPen(shapePen());
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The save and restore around this let a kind change pen, brush and render hints freely
    // without affecting the selection or the next shape.
    paint(painter);
    painter.restore();
    if (selected && !locked)
        drawSelection(painter);
}

void ZtShape::drawSelection(QPainter& painter) const
{
    painter.save();
    // Qt draws a pen of width 0 one device pixel wide whatever the zoom.
    QPen pen(QColor(Qt::blue), 0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QRectF& square : handles)
        painter.drawRect(drawRect(square));
    const QRectF label = labelRect();
    if (label.width() != 0.0 || label.height() != 0.0) {
        // The painter holds its own copy of the pen, so the changed style takes effect only when
        // the pen is set again.
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.drawRect(drawRect(label));
    }
    painter.restore();
}

// The offset belongs to painting alone. Points, handles and hit tests stay in unshifted image
// pixels, so it must not be added to stored coordinates.
QPointF ZtShape::drawPoint(const QPointF& p)
{
    return p + shapeDrawOffset;
}

QRectF ZtShape::drawRect(const QRectF& r)
{
    return r.translated(shapeDrawOffset);
}

QRectF ZtShape::labelLinesRect(const QList<LabelLine>& lines) const
{
    const LabelLayout& layout = labelLayout();
    // The usual case is the block already laid out. Other lines are measured one by one below,
    // with the same widening to whole pixels, so both ways agree.
    if (layout.lines == lines)
        return layout.rect;
    QRectF united;
    for (int k = 0; k < lines.size(); ++k) {
        const QRectF r = labelLineRect(labelLineText(lines.at(k).kind, lines.at(k).index), k);
        const double left = std::floor(r.left());
        const double top = std::floor(r.top());
        const QRectF whole(left, top, std::ceil(r.right()) - left, std::ceil(r.bottom()) - top);
        united = k == 0 ? whole : united.united(whole);
    }
    return united;
}

// Draws in one of three ways: plain boxes for an extent device, cached glyphs when the lines and
// font match the layout, and otherwise text measured on the spot. It leaves the pen and the
// antialiasing hint changed, which drawPrepared undoes after paint.
void ZtShape::drawLabelLines(QPainter& painter, const QList<LabelLine>& lines, bool antialiased) const
{
    if (lines.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    painter.setPen(QPen(QColor(255, 0, 0)));
    LabelLayout& layout = labelLayout();
    if (layout.lines == lines && painter.font() == labelFont) {
        // A device of this type gets each line's box instead of its glyphs, widened by a quarter
        // of the text height: 5 on every side for a height of 20.
        if (painter.device() && painter.device()->devType() == shapeExtentDeviceType) {
            // Glyphs may reach a little past a line's advance and height.
            const double margin = layout.textHeight / 4;
            for (const QRectF& r : qAsConst(layout.lineRects))
                painter.drawRect(drawRect(r).adjusted(-margin, -margin, margin, margin));
            return;
        }
        // Laid out once per change; drawn left-aligned and centred in each line's height,
        // with the font of the drawing thread.
        const int dpi = deviceDpi(painter);
        const QRawFont font = LabelFonts::rawFont(painter.font(), dpi);
        // Glyphs that were not prepared go into this local list and not into the shared layout,
        // which other threads may be reading.
        QVector<LineGlyphs> unprepared;
        const QVector<LineGlyphs>* glyphs = layout.glyphsFor(font, painter.font(), dpi);
        if (!glyphs) {
            unprepared = layOutGlyphs(layout.lineTexts, painter.font(), dpi);
            glyphs = &unprepared;
        }
        // Lines wholly outside the clip (a band of the picture) are left out; glyphs reach
        // a little past a line's rectangle.
        const bool clipped = painter.hasClipping();
        // clipBoundingRect answers in the painter's logical coordinates, the same ones drawRect
        // gives, so the two can be compared directly.
        const QRectF clip = clipped ? painter.clipBoundingRect() : QRectF();
        const double margin = layout.textHeight / 2;
        for (int k = 0; k < lines.size(); ++k) {
            if (clipped &&
                !drawRect(layout.lineRects.at(k)).adjusted(-margin, -margin, margin, margin).intersects(clip))
                continue;
            const LineGlyphs& line = glyphs->at(k);
            if (!line.primary) {
                const QString& text = layout.lineTexts.at(k);
                painter.drawText(drawRect(layout.lineRects.at(k)), Qt::AlignLeft | Qt::AlignVCenter, text);
                continue;
            }
            const QRectF& r = layout.lineRects.at(k);
            // The box is 1.2 text heights tall, so a text height of 20 in a box of 24 starts 2
            // below the top.
            const QPointF topLeft(r.left(), r.top() + (r.height() - layout.textHeight) / 2);
            QGlyphRun run;
            run.setRawFont(font);
            run.setGlyphIndexes(line.indexes);
            run.setPositions(line.positions);
            painter.drawGlyphRun(drawPoint(topLeft), run);
        }
        return;
    }
    // Reached by lines the layout does not hold, as for kinds that keep shownLabelLines empty and
    // draw their label themselves, or by a painter font that is not the label font. Each text is
    // built and measured again on every draw.
    for (int k = 0; k < lines.size(); ++k) {
        const QString text = labelLineText(lines.at(k).kind, lines.at(k).index);
        painter.drawText(drawRect(labelLineRect(text, k)), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

void ZtShape::drawSegment(QPainter& painter, const QPointF& a, const QPointF& b)
{
    painter.drawLine(drawPoint(a), drawPoint(b));
}

// The painter keeps the dashed pen afterwards; a caller that needs the old one must save and
// restore around this, as drawDashedSegment does.
void ZtShape::useDashedPen(QPainter& painter)
{
    QPen dashed = painter.pen();
    dashed.setStyle(Qt::DashLine);
    painter.setPen(dashed);
}

void ZtShape::drawDashedSegment(QPainter& painter, const QPointF& a, const QPointF& b)
{
    painter.save();
    useDashedPen(painter);
    drawSegment(painter, a, b);
    painter.restore();
}

// Gives no handles unless there are exactly two points, so a frame still being drawn with one
// point has none to grab.
QList<QRectF> ZtShape::frameHandleRects()
{
    handles.clear();
    if (points.size() == 2) {
        const QPointF p0 = points.at(0);
        const QPointF p1 = points.at(1);
        const double midX = (p0.x() + p1.x()) / 2;
        const double midY = (p0.y() + p1.y()) / 2;
        // The order fixes what handleIndexAt returns, so code acting on an index relies on it. For
        // points (0, 0) and (10, 20) the centres are (0, 0), (0, 10), (0, 20), (5, 0), (5, 20),
        // (10, 0), (10, 10) and (10, 20). Index 0 is the first point and 7 the second even when
        // the second lies to the left or above.
        const QPointF centres[8] = {p0,
                                    QPointF(p0.x(), midY),
                                    QPointF(p0.x(), p1.y()),
                                    QPointF(midX, p0.y()),
                                    QPointF(midX, p1.y()),
                                    QPointF(p1.x(), p0.y()),
                                    QPointF(p1.x(), midY),
                                    p1};
        for (const QPointF& centre : centres)
            handles.append(handleSquare(centre));
    }
    return handles;
}
