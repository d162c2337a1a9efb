// Depth-of-field canvas with its live thumbnail.
#include "ztedfwidget.h"

#include "startup.h"
#include "ztmeasuremanager.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QUndoStack>

namespace {

// Places the live thumbnail in a corner of the canvas through a layout alignment. During a drag
// the thumbnail signals the region it would take, which is stored and painted as a highlight; on
// release it signals a corner, which clears the highlight and becomes the new alignment. Any value
// but the other three corners means bottom left.
Qt::Alignment cornerAlignment(int corner)
{
    switch (corner) {
    case POS_TOPLEFT:
        return Qt::AlignLeft | Qt::AlignTop;
    case POS_TOPRIGHT:
        return Qt::AlignRight | Qt::AlignTop;
    case POS_BOTTOMRIGHT:
        return Qt::AlignRight | Qt::AlignBottom;
    default:
        return Qt::AlignLeft | Qt::AlignBottom;
    }
}

// The corner the thumbnail shows at: any value but the four corners is bottom left.
ePOS shownCorner(int corner)
{
    switch (corner) {
    case POS_TOPLEFT:
    case POS_TOPRIGHT:
    case POS_BOTTOMRIGHT:
        return ePOS(corner);
    default:
        return POS_BOTTOMLEFT;
    }
}

} // namespace

ZtEdfWidget::ZtEdfWidget(ZtView* view, int corner) : ZtPresentWidget(false, view)
{
    // The thumbnail starts at the corner it is shown at, so that a click on it without a
    // drag leaves it there.
    corner = shownCorner(corner);
    // Created without a parent; setLayout() below makes this canvas its parent, and with that its
    // owner.
    thumbnail = new ZtAdditionWidget(nullptr, ePOS(corner));
    thumbnail->setFixedWidth(dpiScaled(300));
    thumbnailLayout = new QHBoxLayout;
    thumbnailLayout->setContentsMargins(0, 0, 0, 0);
    // With an alignment the layout keeps the thumbnail at its own size in the corner instead of
    // stretching it over the canvas.
    thumbnailLayout->addWidget(thumbnail, 0, cornerAlignment(corner));
    setLayout(thumbnailLayout);
    connect(thumbnail, &ZtAdditionWidget::regionWillChange, this, &ZtEdfWidget::onAdditionRegionWillChange);
    connect(thumbnail, &ZtAdditionWidget::regionDidChange, this, &ZtEdfWidget::onAdditionRegionDidChange);
}

ZtEdfWidget::~ZtEdfWidget() = default;

Qt::Alignment ZtEdfWidget::thumbnailAlignment() const
{
    return thumbnailLayout->itemAt(0)->alignment();
}

void ZtEdfWidget::setThumbnailFrame(const void* data, int w, int h)
{
    if (!data || w <= 0 || h <= 0)
        return;
    // setFixedWidth() also set the minimum width, so this reads the fixed width even before the
    // first layout. The height follows the frame's proportions: 300 wide with a 1920 x 1080 frame
    // gives 168.
    thumbnail->setFixedHeight(int(double(thumbnail->minimumWidth()) * double(h) / double(w)));
    thumbnail->setImage(data, w, h);
}

void ZtEdfWidget::setRunning(const bool& running)
{
    thumbnail->setVisible(!running);
    measureManager()->undoStack()->clear();
}

void ZtEdfWidget::onAdditionRegionWillChange(QRect rect)
{
    highlight = rect;
    update();
}

void ZtEdfWidget::onAdditionRegionDidChange(ePOS position)
{
    // A null rectangle is not valid, which ends the highlight in paintEvent().
    highlight = QRect();
    thumbnailLayout->setAlignment(thumbnail, cornerAlignment(position));
    update();
}

void ZtEdfWidget::paintEvent(QPaintEvent* event)
{
    // The canvas fills its whole area, so it must paint before the highlight; its painter is also
    // finished by then, as a widget takes one painter at a time.
    ZtPresentWidget::paintEvent(event);
    if (highlight.isValid()) {
        QPainter painter(this);
        // Alpha 120 of 255 lets the image show through.
        painter.fillRect(highlight, QColor(102, 102, 102, 120));
    }
}
