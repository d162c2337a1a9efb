// A camera name in the camera list: underlined blue under the pointer and reporting a
// left click with its row; the placeholder (kind 0) neither lights up nor reacts.
// A label the list retires while its own click is being handled deletes itself only once
// that click has returned.
#pragma once

#include <QLabel>

class ZtLabel : public QLabel
{
    Q_OBJECT
public:
    ZtLabel(const QString& text, int kind, int row, QWidget* parent = nullptr);

    int kind() const { return entryKind; }
    int row() const { return entryRow; }
    // Deletes the label later, and not before a click it is handling has returned.
    void retire();

signals:
    void onCamClicked(int index);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int entryKind;
    int entryRow;
    bool inClick = false;
    bool retired = false;
};
