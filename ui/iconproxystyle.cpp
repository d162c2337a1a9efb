// The icon-only menu style.
#include "iconproxystyle.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

// Paints a menu entry as a background tint and a centred icon, leaving out text, shortcut and
// arrow. The pixel metric fixes the icon's edge, and the size method derives the cell that the
// drawing centres it in.
void IconProxyStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    painter->save();
    const QRect r = item->rect;
    // Hover is tested first, so a checked entry under the mouse turns blue, not grey.
    if (item->state & State_Selected)
        painter->fillRect(r, QColor(0, 150, 250, 170));
    else if (item->checked)
        painter->fillRect(r, QColor(170, 170, 170, 170));
    if (!item->icon.isNull()) {
        const int edge = pixelMetric(PM_SmallIconSize, option, widget);
        const QPixmap pixmap = item->icon.pixmap(QSize(edge, edge), QIcon::Active, QIcon::Off);
        // In a cell 39 wide and 26 high, (39 - 26 + 2) / 2 puts the icon 7 pixels in.
        painter->drawPixmap(r.left() + (r.width() - r.height() + 2) / 2, r.top() + 1, pixmap);
    }
    painter->restore();
}

int IconProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_SmallIconSize)
        return 24;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize IconProxyStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const
{
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    // The text's width is dropped: height 26 gives 39.
    if (type == CT_MenuItem)
        s.setWidth(s.height() * 3 / 2);
    return s;
}
