// A camera name in the camera list: underlined blue under the pointer and reporting a
// left click with its row; the placeholder (kind 0) neither lights up nor reacts.
// A camera's name also takes the keyboard focus (Tab, Up and Down between names), opens on
// Enter or Space and shows itself to accessibility clients as a button with a press action.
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
    // Reports the entry as a left click does; nothing for the placeholder.
    void activate();

signals:
    void onCamClicked(int index);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The next (step 1) or previous (-1) camera name of the same list, or null.
    ZtLabel* neighbour(int step) const;

    int entryKind;
    int entryRow;
    bool inClick = false;
    bool retired = false;
};
