// A caption, an integer spin box and an optional unit label on one line, for panel
// values typed or stepped rather than dragged.
#pragma once

#include <QWidget>

class QLabel;
class QSpinBox;

class SpinRow : public QWidget
{
    Q_OBJECT
public:
    SpinRow(const QString& caption, int minimum, int maximum, int value, const QString& unit = QString(),
            QWidget* parent = nullptr);

    QSpinBox* spinBox() const { return box; }
    QLabel* captionLabel() const { return caption; }
    int value() const;
    // Range by the panels' rule (only when minimum or maximum is non-zero), then value.
    void setValueByRule(qint64 value, qint64 minimum, qint64 maximum);
    // Without the box's valueChanged: for values that come from the camera.
    void setValueQuietly(int value);

private:
    QLabel* caption = nullptr;
    QSpinBox* box = nullptr;
};
