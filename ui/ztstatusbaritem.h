// A label of the status bar that hides itself while it has nothing to say and reports a
// double click.
#pragma once

#include <QLabel>

class ZtStatusBarItem : public QLabel
{
    Q_OBJECT
public:
    explicit ZtStatusBarItem(QString text, QWidget* parent = nullptr);

    // Hidden for an empty text, else shown with it.
    void setItemText(QString text);

signals:
    void itemDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
