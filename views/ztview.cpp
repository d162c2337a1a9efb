// View base: layout, zoom steps, scroll bars, the save dialog and saving.
#include "ztview.h"

#include "imagefiles.h"
#include "startup.h"
#include "textdictionary.h"
#include "textformat.h"
#include "viewhost.h"
#include "ztmessagebox.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

// Turns zoom steps into a scale and scroll bar settings, and runs saves from choosing a path to
// reporting a failure. A zoom goes from this table to setScale and then updateScrollBars; bar
// movements return through the slots to setPanX and setPanY. The image, its size and the actual
// writing come from virtual methods, whose versions here give neutral answers for views that lack
// the feature.
const int zoomScaleTable[13] = {10, 15, 20, 25, 33, 50, 67, 75, 100, 150, 200, 300, 400};

namespace {

constexpr int zoomSteps = int(sizeof(zoomScaleTable) / sizeof(zoomScaleTable[0]));
constexpr int fullSizeIndex = 8;

} // namespace

ZtView::ZtView(QWidget* parent) : QWidget(parent)
{
    // Registration lets the enum travel as an argument of queued signals.
    qRegisterMetaType<eViewType>("eViewType");
    verticalBar = new QScrollBar(Qt::Vertical, this);
    horizontalBar = new QScrollBar(Qt::Horizontal, this);
    for (QScrollBar* bar : {verticalBar, horizontalBar}) {
        bar->setTracking(true);
        // Both bars stay hidden until updateScrollBars finds an image larger than the viewport.
        bar->hide();
    }
    verticalBar->setFixedWidth(dpiScaled(14));
    horizontalBar->setFixedHeight(dpiScaled(14));
    connect(verticalBar, &QScrollBar::valueChanged, this, &ZtView::onVerScrollBarChanged);
    connect(horizontalBar, &QScrollBar::valueChanged, this, &ZtView::onHorScrollBarChanged);

    canvasRow = new QHBoxLayout;
    canvasRow->setSpacing(2);
    canvasRow->setContentsMargins(0, 0, 0, 0);
    canvasRow->addWidget(verticalBar);
    auto* barRow = new QHBoxLayout;
    // The right margin, as wide as the vertical bar's size hint, ends the horizontal bar short of
    // the row's edge.
    barRow->setContentsMargins(0, 0, verticalBar->sizeHint().width(), 0);
    barRow->addWidget(horizontalBar);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(2);
    column->addLayout(canvasRow);
    column->addLayout(barRow);
}

ZtView::~ZtView() = default;

void ZtView::allocFrame(int, int) {}
void ZtView::refreshImageSize() {}

ZtMeasureManager* ZtView::measureManager()
{
    return nullptr;
}

QPointF ZtView::centerPoint()
{
    return QPointF(0, 0);
}

double ZtView::visibleImageWidth()
{
    const double s = scale();
    const double width = imageSize().width();
    if (s <= 0.0)
        return width;
    // The result is in image pixels: a viewport 800 wide at scale 0.5 shows 1600 of a 2000-pixel
    // image, while at 0.25 it could show 3200 and the result is capped at 2000.
    return std::min(width, viewportSize().width() / s);
}

QString ZtView::sizeText()
{
    const QSize size = imageSize();
    if (size.width() > 0 && size.height() > 0)
        return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
    return QString();
}

QString ZtView::resolutionText()
{
    return QString();
}

bool ZtView::isModified()
{
    return false;
}

bool ZtView::isLive()
{
    return false;
}

void ZtView::setBusy(const bool& on)
{
    busy = on;
}

double ZtView::scale()
{
    return 1.0;
}

QImage ZtView::image()
{
    return QImage();
}

bool ZtView::canMeasure()
{
    return true;
}

bool ZtView::closeView(bool)
{
    return true;
}

void ZtView::setWatermark(const QString&) {}
void ZtView::setPicture(const LivePicture&) {}

QString ZtView::watermark()
{
    return QString();
}

void ZtView::setScale(const double&) {}

QSize ZtView::viewportSize()
{
    return QSize(-1, -1);
}

QSize ZtView::imageSize()
{
    // A negative size means no image; sizeText and fitToWindow test for it.
    return QSize(-1, -1);
}

QSize ZtView::canvasSize()
{
    return imageSize();
}

bool ZtView::writeImage(const QString&, const bool&)
{
    return false;
}

void ZtView::setPanY(const int&) {}
void ZtView::setPanX(const int&) {}

QPoint ZtView::panOffset()
{
    return QPoint(0, 0);
}

void ZtView::onVerScrollBarChanged(int y)
{
    // One bar unit is ten units of pan. updateScrollBars divides by the same ten, so the two
    // factors must change together.
    setPanY(10 * y);
}

void ZtView::onHorScrollBarChanged(int x)
{
    setPanX(10 * x);
}

void ZtView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const double s = scale();
    // A resize keeps the zoom, even a fitted one; only the bars follow the new viewport.
    if (s > 0.0)
        updateScrollBars(s);
}

void ZtView::followChanges(QUndoStack* stack)
{
    // The sense is inverted: a stack that becomes clean reports false. The signal comes only when
    // the clean state flips, not at each command.
    connect(stack, &QUndoStack::cleanChanged, this, [this](bool clean) { emit canUndoChanged(!clean); });
}

void ZtView::fitToWindow()
{
    const QSize canvas = canvasSize();
    // Without a canvas size the divisions below would have a zero or negative divisor; the zoom
    // and the fitted flag stay as they were.
    if (canvas.width() <= 0 || canvas.height() <= 0)
        return;
    const QSize viewport = viewportSize();
    const double fit =
        std::min(double(viewport.width()) / canvas.width(), double(viewport.height()) / canvas.height()) *
        100.0;
    int index = 0;
    for (int i = 0; i < zoomSteps; ++i) {
        // The comparison is strict: a 2000 x 1500 canvas in a 900 x 700 viewport gives a fit of 45
        // and so the 33 % step, and a fit of exactly 50 also gives 33 %. When no step is smaller,
        // index 0 (10 %) remains.
        if (zoomScaleTable[i] < fit)
            index = i;
    }
    // A small image is not enlarged: a fit of 225 finds the 200 % step, index 10, and is brought
    // back to 8.
    index = std::min(index, fullSizeIndex);
    fitted = true;
    const double s = zoomScaleTable[index] / 100.0;
    setScale(s);
    updateScrollBars(s);
    emit scaleIndexChanged(index);
}

int ZtView::currentScaleIndex()
{
    // The fraction is cut off before the exact comparison: a scale of 0.335 counts as the 33 %
    // step, while 0.6 matches none and falls back to index 8.
    const int percent = int(scale() * 100.0);
    for (int i = zoomSteps - 1; i >= 0; --i) {
        if (zoomScaleTable[i] == percent)
            return i;
    }
    return fullSizeIndex;
}

// Unlike fitToWindow, this neither emits scaleIndexChanged nor touches the fitted flag. An index
// outside the table is ignored.
void ZtView::zoomToIndex(int index)
{
    if (index < 0 || index >= zoomSteps)
        return;
    const double s = zoomScaleTable[index] / 100.0;
    if (s > 0.0) {
        setScale(s);
        updateScrollBars(s);
    }
}

void ZtView::updateScrollBars(const double& s)
{
    if (!(s > 0.0))
        return;
    const QSize viewport = viewportSize();
    const QSize image = imageSize();
    // The pan is read before the bars change, because setRange can clamp a bar's value and thereby
    // call setPanX or setPanY through the slots.
    const QPoint pan = panOffset();
    const int vw = qRound(viewport.width() / s);
    const int vh = qRound(viewport.height() / s);
    const int px = qRound(pan.x() / 10.0);
    const int py = qRound(pan.y() / 10.0);
    if (image.width() > vw) {
        // Half of the hidden part, in units of ten, lies on each side of the centre. A 2000-pixel
        // image with 1800 visible gives 200 / 20 = 10, so the bar runs from -10 to 10 and the pan
        // from -100 to 100.
        const int r = (image.width() - vw) / 20;
        horizontalBar->setRange(-r, r);
        if (horizontalBar->value() != px)
            horizontalBar->setValue(px);
        horizontalBar->show();
    } else {
        // An image that fits is centred again; an old pan would leave it shifted with no visible
        // bar to move it back.
        setPanX(0);
        horizontalBar->hide();
    }
    if (image.height() > vh) {
        const int r = (image.height() - vh) / 20;
        verticalBar->setRange(-r, r);
        if (verticalBar->value() != py)
            verticalBar->setValue(py);
        verticalBar->show();
    } else {
        setPanY(0);
        verticalBar->hide();
    }
}

QString ZtView::askSavePath()
{
    ViewHost* host = viewHost();
    const QString filter = QStringLiteral("*.png;;*.jpg;;*.tif;;*.tiff;;*.fits;;") +
                           lookupString("ids_allsupported") + QStringLiteral("(*.*)");
    for (;;) {
        QString selected = host->defaultImgFmt();
        // Qt's own dialog shows a filter without a description as an empty entry when
        // asked to hide filter details, and then loses the selected filter: the details
        // stay shown.
        const QString path =
            QFileDialog::getSaveFileName(this, QString(), host->defaultWorkDir(), filter, &selected);
        // An empty path means the dialog was cancelled. It skips the question and is returned
        // below, after the selected filter has been remembered all the same.
        if (!path.isEmpty() && !imageFilterForFile(path, &selected)) {
            const QString text = lookupString("IDD_SFT.com") + QStringLiteral("\n  JPEG(*.jpg;*.jpeg)") +
                                 QStringLiteral("\n  PNG(*.png)") +
                                 QStringLiteral("\n  TIFF(*.tif;*.tiff)");
            ZtMessageBox box(host->window(), text,
                             ZtMessageBox::Continue | ZtMessageBox::Cancel | ZtMessageBox::Reselect,
                             ZtMessageBox::Continue);
            const int answer = box.execute();
            if (answer == ZtMessageBox::Reselect)
                continue;
            // Continue keeps the path as entered despite its unrecognised type; any other answer
            // here gives the empty path that save takes as cancelled.
            if (answer != ZtMessageBox::Continue)
                return QString();
        }
        host->setDefaultImgFmt(selected);
        return path;
    }
}

QString ZtView::save(bool quick, bool withLayer)
{
    ViewHost* host = viewHost();
    if (quick) {
        // A quick save asks nothing; the caller reports a write that failed or left the
        // shapes out.
        failedQuickSave.clear();
        const QString path = host->makeQuickSavePath();
        if (path.isEmpty())
            return QString();
        const bool written = writeImage(path, withLayer);
        // lastWriteLostShapes describes the latest write, so it is read after writeImage. A file
        // missing only its shapes is recorded as failed, yet its path is still returned.
        if (!written || lastWriteLostShapes())
            failedQuickSave = path;
        return written ? path : QString();
    }
    const QString path = askSavePath();
    // confirmWrite runs only with a real path and before writeImage, so a refusal leaves the file
    // untouched.
    if (path.isEmpty() || !confirmWrite(path, withLayer))
        return QString();
    if (!writeImage(path, withLayer)) {
        // The gathering list replaces only this box; the one about lost shapes below still appears
        // for each view.
        if (gatheredFailures) {
            *gatheredFailures << path;
            return QString();
        }
        ZtMessageBox box(host->window(), formatMessage(lookupString("ids_savefilefail2"), path),
                         ZtMessageBox::Ok, ZtMessageBox::Ok);
        box.execute();
        return QString();
    }
    // The image itself is stored, so after the message the save goes on as a success and returns a
    // name.
    if (lastWriteLostShapes()) {
        ZtMessageBox box(host->window(), formatMessage(lookupString("ids_savelayerfail"), path),
                         ZtMessageBox::Ok, ZtMessageBox::Ok);
        box.execute();
    }
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // For "/data/run/a.tif" the slash is at 9: "/data/run" becomes the default folder and "a.tif"
    // is returned. For "/a.tif" it is at 0, where the folder part would be empty, so the default
    // stays. A failed write never gets this far.
    if (slash >= 1)
        host->setDefaultWorkDir(path.left(slash));
    if (slash >= 0 && slash < path.size() - 1)
        return path.mid(slash + 1);
    return path;
}
