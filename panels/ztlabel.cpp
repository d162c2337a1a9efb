// The clickable camera name.
#include "ztlabel.h"

#include <QMouseEvent>

ZtLabel::ZtLabel(const QString& text, int kind, int row, QWidget* parent)
    : QLabel(parent), entryKind(kind), entryRow(row)
{
    setText(text);
}

void ZtLabel::retire()
{
    if (inClick)
        retired = true;
    else
        deleteLater();
}

void ZtLabel::enterEvent(QEvent* event)
{
    if (entryKind != 0) {
        setStyleSheet(QStringLiteral("QLabel{color:rgb(0, 100, 255); text-decoration: underline}"));
        setCursor(Qt::PointingHandCursor);
    }
    QLabel::enterEvent(event);
}

void ZtLabel::leaveEvent(QEvent* event)
{
    if (entryKind != 0) {
        setStyleSheet(QStringLiteral("color:rgb(38, 38, 38);"));
        setCursor(Qt::ArrowCursor);
    }
    QLabel::leaveEvent(event);
}

void ZtLabel::mousePressEvent(QMouseEvent* event)
{
    if (entryKind == 0 || event->button() != Qt::LeftButton)
        return;
    // Opening the camera may run a message box, during which a hot plug can empty the
    // list and retire this label: it must outlive this call.
    inClick = true;
    emit onCamClicked(entryRow);
    inClick = false;
    if (retired)
        deleteLater();
}
