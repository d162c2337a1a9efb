// Circle shapes.
#include "ztcircle.h"

#include "shapegeometry.h"

#include <QPainter>

// Computes circles from their defining points and shares the measuring, hit testing and drawing
// among three ways of defining one. The subclasses supply circleCentre, diameter and the two ends
// of the dashed diameter; perimeter, area, bounding square and hit band here follow from those. A
// diameter of -1.0 stands for missing points and is passed on unchanged by perimeter and area. The
// list handles is shared state: handleRects fills it and hitHandle searches it.
ZtCircleShape::ZtCircleShape(int type, int neededPoints, int centreHandle)
    : ZtShape(type), m_neededPoints(neededPoints), m_centreHandle(centreHandle)
{
    labelsAvailable = LabelPerimeter | LabelArea | LabelDiameter;
    labelsShown = LabelDiameter;
}

bool ZtCircleShape::hitTest(const QPointF& point)
{
    if (!visible || locked || points.size() < m_neededPoints)
        return false;
    // The grip follows the circle wherever it was moved, drawn selected or not.
    if (handleSquare(circleCentre()).contains(point))
        return true;
    return ZtShape::hitTest(point);
}

// Searches the squares as handleRects last left them. The centre square is skipped because it
// grips the whole circle, which hitTest reports instead.
bool ZtCircleShape::hitHandle(const QPointF& point) const
{
    if (!visible || locked)
        return false;
    for (int i = 0; i < handles.size(); ++i) {
        if (i != m_centreHandle && handles.at(i).contains(point))
            return true;
    }
    return false;
}

QRectF ZtCircleShape::boundingRect() const
{
    if (!hasCircle())
        return QRectF(0.0, 0.0, 0.0, 0.0);
    return circleSquare(circleCentre(), diameter() / 2);
}

QList<QRectF> ZtCircleShape::handleRects()
{
    ZtShape::handleRects();
    // A ZtCircle has its centre as point 0, so its centre index 0 differs from the 2 points needed
    // and nothing is added. The other two circles have no point at the centre and get an extra
    // square, at index 2 or 3; it must land at m_centreHandle, or hitHandle would take it for a
    // point.
    if (m_centreHandle == m_neededPoints && points.size() == m_neededPoints)
        handles.append(handleSquare(circleCentre()));
    return handles;
}

QRegion ZtCircleShape::hitRegion(int tolerance) const
{
    return hasCircle() ? ellipseBandRegion(boundingRect(), tolerance) : QRegion();
}

double ZtCircleShape::perimeter() const
{
    const double d = diameter();
    // The exact comparison works because diameter returns the literal -1.0, never a computed value
    // near it. A diameter of 0 is a real result and gives 0.
    return d == -1.0 ? -1.0 : d * shapePi;
}

double ZtCircleShape::area() const
{
    const double d = diameter();
    return d == -1.0 ? -1.0 : (d / 2) * shapePi * (d / 2);
}

bool ZtCircleShape::hasCircle() const
{
    return points.size() >= m_neededPoints;
}

void ZtCircleShape::paintCircle(QPainter& painter, const QPointF& a, const QPointF& b) const
{
    if (hasCircle()) {
        painter.drawEllipse(drawRect(boundingRect()));
        if (isShown(LabelDiameter))
            drawDashedSegment(painter, a, b);
    }
    // The labels do not depend on hasCircle: three collinear points draw no circle but still get
    // their label lines.
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> ZtCircleShape::shownLabelLines() const
{
    QList<LabelLine> lines;
    // No label lines while points are still being placed. The order of the checks below is the
    // order of the lines in the block.
    if (points.size() != m_neededPoints)
        return lines;
    if (isShown(LabelArea))
        lines.append({QuantityArea, 0});
    if (isShown(LabelPerimeter))
        lines.append({QuantityPerimeter, 0});
    if (isShown(LabelDiameter))
        lines.append({QuantityDiameter, 0});
    return lines;
}

// ---- ZtCircle ----

ZtCircle::ZtCircle() : ZtCircleShape(Type, 2, 0) {}

QPointF ZtCircle::circleCentre() const
{
    return pointAt(0);
}

QPointF ZtCircle::labelAnchor() const
{
    return points.size() == 2 ? points.at(0) : QPointF(0.0, 0.0);
}

double ZtCircle::diameter() const
{
    // The points are a centre and a rim point, so their distance is the radius: (0, 0) and (3, 4)
    // give 10.
    return points.size() >= 2 ? 2 * pointDistance(points.at(1), points.at(0)) : -1.0;
}

void ZtCircle::paint(QPainter& painter) const
{
    if (points.size() != 2)
        return;
    // The diameter ends at the rim point, from the point opposite it.
    paintCircle(painter, 2 * points.at(0) - points.at(1), points.at(1));
}

// ---- Zt2PtCircle ----

Zt2PtCircle::Zt2PtCircle() : ZtCircleShape(Type, 2, 2) {}

QPointF Zt2PtCircle::circleCentre() const
{
    return (pointAt(0) + pointAt(1)) / 2;
}

QPointF Zt2PtCircle::labelAnchor() const
{
    return points.size() > 1 ? circleCentre() : QPointF(0.0, 0.0);
}

double Zt2PtCircle::diameter() const
{
    // Here the distance is already the whole diameter: (0, 0) and (6, 8) give 10.
    return points.size() >= 2 ? pointDistance(points.at(1), points.at(0)) : -1.0;
}

void Zt2PtCircle::paint(QPainter& painter) const
{
    if (points.size() != 2)
        return;
    paintCircle(painter, points.at(0), points.at(1));
}

// ---- Zt3PtCircle ----

Zt3PtCircle::Zt3PtCircle() : ZtCircleShape(Type, 3, 3) {}

QPointF Zt3PtCircle::circleCentre() const
{
    if (points.size() <= 2)
        return QPointF(0.0, 0.0);
    // Without a circumcentre the first point stands in, so diameter measures from that point to
    // itself and gets 0, which hasCircle rejects.
    return circumcentre(points.at(0), points.at(1), points.at(2)).value_or(points.at(0));
}

// The label hangs on the first rim point, so it stays put even when nearly collinear points throw
// the centre far away.
QPointF Zt3PtCircle::labelAnchor() const
{
    return points.size() > 2 ? points.at(0) : QPointF(0.0, 0.0);
}

double Zt3PtCircle::diameter() const
{
    return points.size() >= 3 ? 2 * pointDistance(points.at(0), circleCentre()) : -1.0;
}

bool Zt3PtCircle::hasCircle() const
{
    return points.size() >= 3 && diameter() > 0;
}

void Zt3PtCircle::paint(QPainter& painter) const
{
    if (points.size() == 2) {
        // While the third point is placed: the chord of the first two.
        drawSegment(painter, points.at(0), points.at(1));
        return;
    }
    if (points.size() != 3)
        return;
    // The diameter ends at the third point.
    const QPointF c = circleCentre();
    paintCircle(painter, 2 * c - points.at(2), points.at(2));
}
