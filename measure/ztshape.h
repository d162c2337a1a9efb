// ZtShape: the base of every measurement shape. It holds the defining points in image
// pixels, the appearance, selection state and label of the shape, answers hit tests and
// quantities in pixels, and draws itself; the kinds override its virtual operations.
#pragma once

#include "shapetypes.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QPainter;

class ZtShape
{
public:
    // One line of a label block: a quantity kind and its index (2 for the second length
    // or diameter; above 0 also numbers the quantity's name).
    struct LabelLine {
        int kind;
        int index;
        bool operator==(const LabelLine& o) const { return kind == o.kind && index == o.index; }
    };

    explicit ZtShape(int type);
    // Copies everything but the saved points; the label font is a default font until the
    // first draw sizes it.
    ZtShape(const ZtShape& other);
    ZtShape& operator=(const ZtShape&) = delete;
    virtual ~ZtShape();

    virtual bool hitTest(const QPointF& point);
    virtual bool hitHandle(const QPointF& point) const;
    virtual void moveBy(const QPointF& delta);
    virtual void setPoint(int i, const QPointF& p);
    virtual QRectF boundingRect() const;
    virtual QList<QRectF> handleRects();
    // The union of the shown label lines; empty when the kind shows none.
    virtual QRectF labelRect() const;
    virtual QPointF labelAnchor() const;
    virtual QPointF constructionPoint(int i) const;
    virtual QRegion hitRegion(int tolerance) const = 0;
    virtual double length() const;
    virtual double width() const;
    virtual QPointF startPoint() const;
    virtual QPointF endPoint() const;
    virtual QPointF center() const;
    virtual QString text() const;
    virtual void setText(const QString& text);
    virtual void updateDecoration();
    virtual void updateConstruction();
    virtual double angle() const;
    virtual double axisA() const;
    virtual double axisB() const;
    virtual double diameter() const;
    virtual double diameter2() const;
    virtual double perimeter() const;
    virtual double area() const;
    virtual double length2() const;
    virtual double distance() const;
    // Draws outline, decoration and label with the painter drawShape prepared. A
    // manager's kept picture draws a shape again when the manager marks it changed (every
    // edit through the manager does), wherever its drawing reaches. It must only read
    // the shape: a full redraw of the picture draws bands of it on several threads at once.
    virtual void paint(QPainter& painter) const = 0;
    virtual QPointF position() const;

    QPointF pointAt(int i) const;
    QPointF decorationPoint(int i) const;
    // The handle square centred on p: 8 image pixels at 1:1, shrinking with the zoom.
    QRectF handleSquare(const QPointF& p) const;
    int handleIndexAt(const QPointF& p) const;
    bool labelHit(const QPointF& p) const;
    QString labelLineText(int kind, int index) const;
    QRectF labelLineRect(const QString& text, int line) const;
    QString quantityName(int kind) const;
    QString quantityText(int kind, int index) const;
    void clampLabelOffset();
    // Saves the points, and which of them are placed, for an undo step to restore.
    void savePoints();
    // Point i now stands where the user put it (dragged or typed there).
    void placePoint(int i);
    void removeLastPoint();
    // Mirror the points about the image's centre column or row.
    void flipHorizontally();
    void flipVertically();
    QPen shapePen() const;
    // Sizes labelFont for the current zoom: the first step of drawShape.
    void fitLabelFont();
    // Sizes the label font, refreshes the handles, lays out the label and its glyphs for
    // the painter, then draws as drawPrepared.
    void drawShape(QPainter& painter);
    // Draws outline, decoration, label and selection with the font, handles and label
    // layout the last drawShape left. It only reads the shape, so several threads may
    // draw one shape at once, each into its own painter.
    void drawPrepared(QPainter& painter) const;

    // Fields, in the order the shape model lists them.
    const int type;
    QFont labelFont;
    QList<QPointF> savedPoints;
    QPointF labelOffset;
    QRegion hitRegionCache;
    QString name;
    int penStyle = 0;
    bool regionStale = true;
    bool visible = true;
    bool locked = false;
    bool selected = true;
    int penWidth = 0;
    QList<QPointF> points;
    QList<QPointF> constructionPoints;
    QList<QPointF> decorationPoints;
    QList<QRectF> handles;
    int labelsAvailable = 0;
    int labelsShown = 0;
    QColor color;
    // While the shape is drawn click by click: how many of its points a click placed (the
    // point after them follows the mouse and is no place the user chose). -1: all of them.
    // Only that following point can lack a place, and a drag or a typed point places it
    // or one placed already, so a count is enough.
    int placedPoints = -1;
    int savedPlacedPoints = -1;

protected:
    // The label lines the kind shows now, line 0 first; none while the shape is incomplete.
    // Kinds whose label cannot be dragged (no dashed frame) draw it themselves and keep
    // this empty.
    virtual QList<LabelLine> shownLabelLines() const;
    bool isShown(int flags) const { return (labelsShown & flags) != 0; }
    // A point or rectangle in image pixels where the painter draws it.
    static QPointF drawPoint(const QPointF& p);
    static QRectF drawRect(const QRectF& r);
    // Line `line` of the label block for a text of the width and font height.
    QRectF labelLineBox(double width, double textHeight, int line) const;
    // The union of the line rectangles, each widened to whole pixels; empty for none.
    QRectF labelLinesRect(const QList<LabelLine>& lines) const;
    // The label block: line k of the list directly above the lines before it, in red.
    // Reads the shape only (see drawPrepared).
    void drawLabelLines(QPainter& painter, const QList<LabelLine>& lines, bool antialiased = false) const;
    // A line between two points in image pixels.
    static void drawSegment(QPainter& painter, const QPointF& a, const QPointF& b);
    // Switches the painter to a dashed copy of its pen (companion and construction lines).
    static void useDashedPen(QPainter& painter);
    // A dashed line between two points, the painter left as it was.
    static void drawDashedSegment(QPainter& painter, const QPointF& a, const QPointF& b);
    // The eight squares of a two-point frame (corners and edge middles); none otherwise.
    QList<QRectF> frameHandleRects();

private:
    struct LabelLayout;
    struct LineGlyphs;
    // The handle squares and the dashed label frame of a selected shape.
    void drawSelection(QPainter& painter) const;
    // Gives the painter the label font.
    void useLabelFont(QPainter& painter) const;
    // Lays out the glyphs of the label lines for the painter's font and resolution.
    void prepareLabelGlyphs(const QPainter& painter);
    static QVector<LineGlyphs> layOutGlyphs(const QStringList& texts, const QFont& font, int dpi);
    // The shown label lines laid out (texts, line rectangles, their union, the glyphs),
    // rebuilt only when the points, the label offset, the shown quantities, the
    // font, the unit or the dictionary changed: hit tests of every label run on each
    // mouse move.
    LabelLayout& labelLayout() const;
    mutable std::unique_ptr<LabelLayout> m_labelLayout;
};
