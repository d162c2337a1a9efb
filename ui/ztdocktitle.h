// The title bar of the camera dock: a single hide button on the right that asks the main
// window to shrink the dock into the dock bar.
#pragma once

#include <QWidget>

class QPushButton;

class ZtDockTitle : public QWidget
{
    Q_OBJECT
public:
    explicit ZtDockTitle(int index, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(250, 20); }
    QSize minimumSizeHint() const override { return QSize(250, 20); }
    int index() const { return dockIndex; }
    QPushButton* hideButton() const { return button; }

signals:
    void hideDock();

private:
    int dockIndex;
    QPushButton* button = nullptr;
};
