// The shape layer. The picture is an ARGB32 premultiplied image of the device, drawn over
// the target in the 64-pixel tiles that hold anything; drawing onto a transparent image and
// then over the target gives the colours of drawing straight onto the target, to within
// rounding.
//
// A change is redrawn by parts: the device pixels the changed shapes' drawing reached
// before (kept from when they were drawn) and reaches now (found by drawing them into a
// recorder that only notes where drawing goes) make the damaged part. Every shape whose
// drawing reaches into it is drawn again, in list order and unclipped, into a scratch image
// whose damaged part was cleared; that part is then copied into the picture. Drawn the same
// way at the same places, those pixels are the ones drawing every shape gives.
//
// A full redraw (a zoom or language change) first finds every shape's extent on a few
// threads, which also lays out the labels and refreshes the handles; then threads draw
// horizontal bands of the picture, each through its own image over the picture's pixels
// and clipped to its band, drawing every shape reaching into the band in list order with
// the shape only read. Device coordinates are those of the whole picture, so a band's
// pixels are the ones one painter gives.
#include "shapelayer.h"

#include "exactcompare.h"
#include "labelfonts.h"
#include "measurehost.h"
#include "measureunits.h"
#include "shapedrawstate.h"
#include "ztshape.h"

#include <QFontDatabase>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTextItem>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

const int tileSide = 64;
// The largest device the layer covers (an 8K screen); larger ones are drawn directly.
const qint64 maximumPixels = 7680LL * 4320;
// Pixels added around everything drawn: antialiasing reaches a pixel beyond an edge.
const int edgeMargin = 3;
// Shapes whose extents one job of a full redraw finds; bands of the picture per thread
// drawing it (more bands than threads even out crowded and empty parts).
const int shapesPerJob = 64;
// Laying out labels takes Qt's font lock several times a line: beyond this many threads
// finding the extents mostly waits on it.
const int extentThreads = 4;
const int bandsPerThread = 2;

// While it lives, the installed host is replaced by one answering what the host answered
// when it was made: shapes drawn on other threads read the zoom, resolution and unit from
// it instead of from the main window's widgets.
class FixedHost : public MeasureHost
{
public:
    FixedHost() : m_host(measureHost())
    {
        if (!m_host)
            return;
        m_scale = m_host->currentViewScale();
        m_resolution = m_host->currentResolution();
        m_unit = m_host->currentUnitIndex();
        setMeasureHost(this);
    }
    ~FixedHost() override
    {
        if (m_host)
            setMeasureHost(m_host);
    }
    FixedHost(const FixedHost&) = delete;
    FixedHost& operator=(const FixedHost&) = delete;

    std::optional<double> currentViewScale() const override { return m_scale; }
    double currentResolution() const override { return m_resolution; }
    int currentUnitIndex() const override { return m_unit; }
    ShapeProperty shapeProperty(int type) const override { return m_host->shapeProperty(type); }
    bool editShapeText(QString& text) override { return m_host->editShapeText(text); }
    bool editShapeRecord(MeasureRecord& record) override { return m_host->editShapeRecord(record); }

private:
    MeasureHost* m_host;
    std::optional<double> m_scale;
    double m_resolution = 0.0;
    int m_unit = 0;
};

bool sameScale(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value() && (!a || identicalBits(*a, *b));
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

// A paint engine that draws nothing and notes the device rectangle everything drawn can
// reach: each primitive's bounds in device pixels, widened by the pen and antialiasing.
class ExtentEngine : public QPaintEngine
{
public:
    ExtentEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    QRect extent;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
        if (state.state() & QPaintEngine::DirtyPen)
            m_pen = state.pen();
    }

    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            addStroked(rects[i].normalized());
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            addStroked(QRectF(rects[i]).normalized());
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            addStroked(QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            addStroked(QRectF(QPointF(lines[i].p1()), QPointF(lines[i].p2())).normalized());
    }
    void drawEllipse(const QRectF& r) override { addStroked(r.normalized()); }
    void drawEllipse(const QRect& r) override { addStroked(QRectF(r).normalized()); }
    void drawPath(const QPainterPath& path) override { addStroked(path.controlPointRect()); }
    void drawPoints(const QPointF* points, int count) override { addStroked(bounds(points, count)); }
    void drawPoints(const QPoint* points, int count) override
    {
        for (int i = 0; i < count; ++i)
            addStroked(QRectF(QPointF(points[i]), QSizeF(0, 0)));
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        addStroked(bounds(points, count));
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode) override
    {
        QVector<QPointF> converted;
        converted.reserve(count);
        for (int i = 0; i < count; ++i)
            converted.append(QPointF(points[i]));
        addStroked(bounds(converted.constData(), count));
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { add(r, 0.0); }
    void drawTiledPixmap(const QRectF& r, const QPixmap&, const QPointF&) override { add(r, 0.0); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        add(r, 0.0);
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // Glyphs may reach a little beyond their advances and the font's ascent and
        // descent (italics, overhanging letters, accents): a quarter line to every side.
        const double margin = (item.ascent() + item.descent()) / 4;
        add(QRectF(p.x() - margin, p.y() - item.ascent() - margin, item.width() + 2 * margin,
                   item.ascent() + item.descent() + 2 * margin),
            0.0);
    }

private:
    static QRectF bounds(const QPointF* points, int count)
    {
        if (count <= 0)
            return QRectF();
        double left = points[0].x();
        double right = left;
        double top = points[0].y();
        double bottom = top;
        for (int i = 1; i < count; ++i) {
            left = std::min(left, points[i].x());
            right = std::max(right, points[i].x());
            top = std::min(top, points[i].y());
            bottom = std::max(bottom, points[i].y());
        }
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    // A stroked primitive reaches beyond its outline by the pen's half width, a mitred
    // corner by up to the miter limit times that; a filled one by antialiasing only.
    void addStroked(const QRectF& r)
    {
        double width = 0.0;
        if (m_pen.style() != Qt::NoPen) {
            width = 1.0;
            if (!m_pen.isCosmetic() && m_pen.widthF() > 0.0) {
                const double scale = std::max(std::hypot(m_transform.m11(), m_transform.m12()),
                                              std::hypot(m_transform.m21(), m_transform.m22()));
                width = m_pen.widthF() * scale;
            } else if (m_pen.isCosmetic() && m_pen.widthF() > 1.0) {
                width = m_pen.widthF();
            }
            width *= std::max(1.0, m_pen.miterLimit());
        }
        add(r, width);
    }
    void add(const QRectF& r, double widen)
    {
        if (!std::isfinite(r.left()) || !std::isfinite(r.top()) || !std::isfinite(r.right()) ||
            !std::isfinite(r.bottom()) || !std::isfinite(widen)) {
            extent = QRect(-limit, -limit, 2 * limit, 2 * limit);
            return;
        }
        const QRectF mapped = m_transform.mapRect(r);
        const double margin = widen + edgeMargin;
        const auto clamped = [](double v) { return int(std::clamp(v, -double(limit), double(limit))); };
        const QRect device(QPoint(clamped(std::floor(mapped.left() - margin)),
                                  clamped(std::floor(mapped.top() - margin))),
                           QPoint(clamped(std::ceil(mapped.right() + margin)),
                                  clamped(std::ceil(mapped.bottom() + margin))));
        extent = extent.isNull() ? device : extent.united(device);
    }

    static const int limit = 1 << 28;
    QTransform m_transform;
    QPen m_pen;
};

// The device of the recorder: the target's size and resolution, so that fonts get the
// sizes they get there.
class ExtentDevice : public QPaintDevice
{
public:
    ExtentDevice(const QSize& size, int dpiX, int dpiY) : m_size(size), m_dpiX(dpiX), m_dpiY(dpiY) {}
    ~ExtentDevice() override = default;

    int devType() const override { return shapeExtentDeviceType; }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    ExtentEngine& engine() const { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return qRound(m_size.width() * 25.4 / m_dpiX);
        case PdmHeightMM:
            return qRound(m_size.height() * 25.4 / m_dpiY);
        case PdmNumColors:
            return 0;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_dpiY;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize m_size;
    int m_dpiX;
    int m_dpiY;
    mutable ExtentEngine m_engine;
};

} // namespace

bool ShapeLayer::Target::operator==(const Target& o) const
{
    return identicalTransform(transform, o.transform) && hints == o.hints && direction == o.direction &&
           deviceSize == o.deviceSize && dpiX == o.dpiX && dpiY == o.dpiY &&
           identicalPoint(drawOffset, o.drawOffset) && sameScale(scale, o.scale) &&
           identicalBits(unitFactor, o.unitFactor) && unit == o.unit && texts == o.texts &&
           textsCopy == o.textsCopy;
}

ShapeLayer::ShapeLayer() : m_threadCount(std::max(1, QThread::idealThreadCount())) {}

ShapeLayer::~ShapeLayer() = default;

void ShapeLayer::shapeChanged(const ZtShape* shape)
{
    m_anyChanged = true;
    const auto it = m_entries.find(shape);
    if (it != m_entries.end() && !it->changed) {
        it->changed = true;
        m_changedShapes.append(it->shape);
    }
}

void ShapeLayer::setThreadCount(int count)
{
    m_threadCount = std::max(1, count);
}

void ShapeLayer::runJobs(int count, int threads, const std::function<void(int)>& job)
{
    std::atomic<int> next{0};
    const auto work = [&next, count, &job] {
        LabelFonts fonts;
        for (int i = next++; i < count; i = next++)
            job(i);
    };
    // Text is drawn on other threads only where the platform's fonts allow it.
    static const bool threadedText = QFontDatabase::supportsThreadedFontRendering();
    const int helpers = threadedText ? std::min(threads, count) - 1 : 0;
    // The other threads read the zoom, resolution and unit the host answers now.
    std::optional<FixedHost> fixedHost;
    if (helpers > 0) {
        fixedHost.emplace();
        if (!m_pool)
            m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(std::max(m_pool->maxThreadCount(), helpers));
        for (int i = 0; i < helpers; ++i)
            m_pool->start(QRunnable::create(work));
    }
    work();
    if (helpers > 0)
        m_pool->waitForDone();
}

void ShapeLayer::allChanged()
{
    m_allChanged = true;
    m_anyChanged = true;
}

ShapeLayer::Target ShapeLayer::targetOf(QPainter& painter)
{
    Target t;
    t.transform = painter.combinedTransform();
    t.hints = int(painter.renderHints());
    t.direction = int(painter.layoutDirection());
    t.deviceSize = QSize(painter.device()->width(), painter.device()->height());
    t.dpiX = painter.device()->logicalDpiX();
    t.dpiY = painter.device()->logicalDpiY();
    t.drawOffset = shapeDrawOffset;
    t.scale = currentViewScale();
    t.unitFactor = currentUnitFactor();
    t.unit = currentMeasureUnitIndex();
    t.texts = textDictionary;
    if (textDictionary)
        t.textsCopy = *textDictionary;
    return t;
}

void ShapeLayer::paint(QPainter& painter, const QList<ZtShape*>& shapes)
{
    m_fromLayer = false;
    m_redrewAll = false;
    LabelFonts fonts;
    int shown = 0;
    for (ZtShape* shape : shapes) {
        if (shape->visible) {
            shape->fitLabelFont();
            ++shown;
        }
    }
    if (shown < m_minimumShapes || !layerCanStandIn(painter)) {
        release();
        drawShapes(painter, shapes);
        return;
    }
    Target now = targetOf(painter);
    if (!m_target || !(now == *m_target)) {
        m_target = std::move(now);
        m_allChanged = true;
        m_unusable = false;
    }
    if (m_unusable) {
        drawShapes(painter, shapes);
        return;
    }
    bool drawn = true;
    if (m_allChanged) {
        drawn = redrawAll(shapes);
        m_redrewAll = true;
    } else if ((m_anyChanged || m_drawnList != shapes) && !redrawChanged(shapes)) {
        drawn = redrawAll(shapes);
        m_redrewAll = true;
    }
    if (!drawn) {
        // Drawn directly until the target changes.
        dropPicture();
        m_unusable = true;
        drawShapes(painter, shapes);
        return;
    }
    m_allChanged = false;
    m_anyChanged = false;
    draw(painter, shapes);
    m_fromLayer = true;
}

void ShapeLayer::drawShapes(QPainter& painter, const QList<ZtShape*>& shapes)
{
    for (ZtShape* shape : shapes)
        shape->drawShape(painter);
}

void ShapeLayer::prepareLayerPainter(QPainter& layer) const
{
    layer.setRenderHints(layer.renderHints(), false);
    layer.setRenderHints(QPainter::RenderHints(m_target->hints), true);
    layer.setLayoutDirection(Qt::LayoutDirection(m_target->direction));
    layer.setWorldTransform(m_target->transform);
}

bool ShapeLayer::redrawAll(const QList<ZtShape*>& shapes)
{
    const Target& t = *m_target;
    // Label fonts differ only in size between zooms: usually all shapes share one.
    QVector<QFont> probed;
    for (const ZtShape* shape : shapes) {
        if (!shape->visible || probed.contains(shape->labelFont))
            continue;
        if (subpixelText(shape->labelFont, t.dpiX, t.dpiY))
            return false;
        probed.append(shape->labelFont);
    }
    // The last picture's image is reused: only what it used needs clearing, which each
    // band does for its rows.
    QVector<QRect> cleared;
    if (m_image.size() == t.deviceSize) {
        cleared = m_usedParts;
    } else {
        m_scratch = QImage();
        m_image = QImage(t.deviceSize, QImage::Format_ARGB32_Premultiplied);
        if (m_image.isNull())
            return false;
        m_image.fill(Qt::transparent);
    }
    m_usedParts.clear();
    m_image.setDotsPerMeterX(qRound(t.dpiX / 0.0254));
    m_image.setDotsPerMeterY(qRound(t.dpiY / 0.0254));
    if (m_image.logicalDpiX() != t.dpiX || m_image.logicalDpiY() != t.dpiY)
        return false;
    m_entries.clear();
    m_entries.reserve(shapes.size());
    // Each shape once (threads find the extents of different shapes), and the list in
    // order for drawing.
    QVector<Entry*> all;
    all.reserve(shapes.size());
    for (ZtShape* shape : shapes) {
        if (!m_entries.contains(shape))
            all.append(&m_entries.insert(shape, Entry{shape, QRect(), false}).value());
    }
    QVector<const Entry*> order;
    order.reserve(shapes.size());
    for (ZtShape* shape : shapes)
        order.append(&m_entries[shape]);
    // Finding the extents also lays out every label and refreshes every handle, so that
    // drawing only reads the shapes.
    findExtents(all);

    const int width = m_image.width();
    const int height = m_image.height();
    const int columns = (width + tileSide - 1) / tileSide;
    const int rows = (height + tileSide - 1) / tileSide;
    m_usedTiles.fill(false, columns * rows);
    bool* used = m_usedTiles.data();
    // Each band is whole rows of tiles, drawn by one thread through its own image over the
    // picture's pixels, clipped to the band: every shape reaching into the band is drawn
    // in list order at the same device coordinates as into the whole picture.
    const int bands = std::min(rows, m_threadCount * bandsPerThread);
    uchar* const bits = m_image.bits();
    const qsizetype bytesPerLine = m_image.bytesPerLine();
    const int dotsX = m_image.dotsPerMeterX();
    const int dotsY = m_image.dotsPerMeterY();
    runJobs(bands, m_threadCount, [&](int band) {
        const int firstRow = rows * band / bands;
        const int endRow = rows * (band + 1) / bands;
        const QRect area(0, firstRow * tileSide, width, std::min(endRow * tileSide, height) - firstRow * tileSide);
        QImage view(bits, width, height, bytesPerLine, QImage::Format_ARGB32_Premultiplied);
        view.setDotsPerMeterX(dotsX);
        view.setDotsPerMeterY(dotsY);
        QPainter painter(&view);
        painter.setClipRect(area);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& part : qAsConst(cleared)) {
            if (part.intersects(area))
                painter.fillRect(part & area, Qt::transparent);
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        prepareLayerPainter(painter);
        for (const Entry* entry : qAsConst(order)) {
            if (entry->extent.intersects(area))
                entry->shape->drawPrepared(painter);
        }
        painter.end();
        scanTiles(firstRow, endRow, used, nullptr);
    });
    collectUsedParts();
    m_changedShapes.clear();
    m_drawnList = shapes;
    return true;
}

void ShapeLayer::findExtents(const QVector<Entry*>& entries)
{
    const Target& t = *m_target;
    const QRect whole(QPoint(0, 0), t.deviceSize);
    const int jobs = (entries.size() + shapesPerJob - 1) / shapesPerJob;
    runJobs(jobs, std::min(m_threadCount, extentThreads), [&](int job) {
        ExtentDevice device(t.deviceSize, t.dpiX, t.dpiY);
        QPainter recorder(&device);
        recorder.setRenderHints(QPainter::RenderHints(t.hints), true);
        recorder.setLayoutDirection(Qt::LayoutDirection(t.direction));
        recorder.setWorldTransform(t.transform);
        const int end = std::min(entries.size(), (job + 1) * shapesPerJob);
        for (int i = job * shapesPerJob; i < end; ++i) {
            Entry* entry = entries.at(i);
            device.engine().extent = QRect();
            if (entry->shape->visible)
                entry->shape->drawShape(recorder);
            entry->extent = device.engine().extent & whole;
        }
    });
}

bool ShapeLayer::redrawChanged(const QList<ZtShape*>& shapes)
{
    QRegion damaged;
    if (m_drawnList != shapes) {
        // Shapes may come and go, but the ones staying keep their order (otherwise
        // everything is drawn again).
        QHash<const ZtShape*, int> position;
        position.reserve(shapes.size());
        for (int i = 0; i < shapes.size(); ++i)
            position.insert(shapes.at(i), i);
        int last = -1;
        for (const ZtShape* shape : qAsConst(m_drawnList)) {
            const auto found = position.constFind(shape);
            if (found == position.cend()) {
                // Taken out: what it covered is drawn again without it.
                damaged += m_entries.take(shape).extent;
                continue;
            }
            if (*found < last)
                return false;
            last = *found;
        }
        // New shapes covered nothing yet.
        for (ZtShape* shape : shapes) {
            if (!m_entries.contains(shape)) {
                m_entries.insert(shape, Entry{shape, QRect(), true});
                m_changedShapes.append(shape);
            }
        }
    }
    // Changed shapes: where they were and where they are now.
    QVector<Entry*> changed;
    for (ZtShape* shape : qAsConst(m_changedShapes)) {
        const auto it = m_entries.find(shape);
        if (it == m_entries.end() || !it->changed)
            continue;
        damaged += it->extent;
        it->changed = false;
        changed.append(&it.value());
    }
    m_changedShapes.clear();
    findExtents(changed);
    for (const Entry* entry : qAsConst(changed))
        damaged += entry->extent;
    m_drawnList = shapes;
    if (damaged.isEmpty())
        return true;
    // The shapes reaching into the damaged part, in list order.
    QList<ZtShape*> reaching;
    for (ZtShape* shape : shapes) {
        const Entry& entry = m_entries[shape];
        if (!entry.extent.isEmpty() && damaged.intersects(entry.extent))
            reaching.append(shape);
    }
    if (m_scratch.size() != m_image.size()) {
        m_scratch = QImage(m_image.size(), QImage::Format_ARGB32_Premultiplied);
        if (m_scratch.isNull())
            return false;
        m_scratch.setDotsPerMeterX(m_image.dotsPerMeterX());
        m_scratch.setDotsPerMeterY(m_image.dotsPerMeterY());
    }
    {
        QPainter scratch(&m_scratch);
        scratch.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : damaged)
            scratch.fillRect(r, Qt::transparent);
        scratch.setCompositionMode(QPainter::CompositionMode_SourceOver);
        prepareLayerPainter(scratch);
        drawShapes(scratch, reaching);
    }
    {
        QPainter copy(&m_image);
        copy.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : damaged)
            copy.drawImage(r.topLeft(), m_scratch, r);
    }
    findUsedTiles(damaged);
    return true;
}

void ShapeLayer::findUsedTiles(const QRegion& area)
{
    const int columns = (m_image.width() + tileSide - 1) / tileSide;
    const int rows = (m_image.height() + tileSide - 1) / tileSide;
    const bool whole = m_usedTiles.size() != columns * rows;
    if (whole)
        m_usedTiles.fill(false, columns * rows);
    // The tiles the area touches are looked at again.
    QVector<bool> again(columns * rows, whole);
    if (!whole) {
        for (const QRect& r : area) {
            const QRect clipped = r & m_image.rect();
            if (clipped.isEmpty())
                continue;
            for (int row = clipped.top() / tileSide; row <= clipped.bottom() / tileSide; ++row) {
                for (int c = clipped.left() / tileSide; c <= clipped.right() / tileSide; ++c)
                    again[row * columns + c] = true;
            }
        }
    }
    scanTiles(0, rows, m_usedTiles.data(), again.constData());
    collectUsedParts();
}

void ShapeLayer::scanTiles(int firstRow, int endRow, bool* used, const bool* look) const
{
    const int width = m_image.width();
    const int height = m_image.height();
    const int columns = (width + tileSide - 1) / tileSide;
    for (int row = firstRow; row < endRow; ++row) {
        const bool* lookRow = look ? look + row * columns : nullptr;
        if (lookRow && std::find(lookRow, lookRow + columns, true) == lookRow + columns)
            continue;
        bool* usedRow = used + row * columns;
        for (int c = 0; c < columns; ++c) {
            if (!lookRow || lookRow[c])
                usedRow[c] = false;
        }
        const int top = row * tileSide;
        const int bottom = std::min(top + tileSide, height);
        for (int y = top; y < bottom; ++y) {
            const quint32* line = reinterpret_cast<const quint32*>(m_image.constScanLine(y));
            for (int c = 0; c < columns; ++c) {
                if ((lookRow && !lookRow[c]) || usedRow[c])
                    continue;
                quint32 any = 0;
                for (int x = c * tileSide, end = std::min(x + tileSide, width); x < end; ++x)
                    any |= line[x];
                usedRow[c] = any != 0;
            }
        }
    }
}

void ShapeLayer::collectUsedParts()
{
    const int width = m_image.width();
    const int height = m_image.height();
    const int columns = (width + tileSide - 1) / tileSide;
    const int rows = (height + tileSide - 1) / tileSide;
    m_usedParts.clear();
    for (int row = 0; row < rows; ++row) {
        const bool* used = m_usedTiles.constData() + row * columns;
        const int top = row * tileSide;
        const int bottom = std::min(top + tileSide, height);
        for (int c = 0; c < columns;) {
            if (!used[c]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < columns && used[c])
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

void ShapeLayer::dropPicture()
{
    m_image = QImage();
    m_scratch = QImage();
    m_entries.clear();
    m_changedShapes.clear();
    m_drawnList.clear();
    m_usedTiles.clear();
    m_usedParts.clear();
}

void ShapeLayer::release()
{
    m_target.reset();
    dropPicture();
    m_allChanged = true;
    m_anyChanged = true;
    m_unusable = false;
}
