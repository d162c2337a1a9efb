// One quantity of a camera panel: a left-aligned caption with its value shown right-aligned
// on the same line (a label, or a flat button where the value can be typed in a dialog),
// and a horizontal slider at most 16 pixels high on the line below.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

class SliderRow : public QWidget
{
    Q_OBJECT
public:
    enum ValueKind { ValueLabel, ValueButton };

    SliderRow(const QString& caption, const QString& valueText, int minimum, int maximum, int value,
              ValueKind kind = ValueLabel, QWidget* parent = nullptr);

    QSlider* slider() const { return bar; }
    QLabel* captionLabel() const { return caption; }
    // The label or the button that shows the value.
    QWidget* valueWidget() const;
    QPushButton* valueButton() const { return button; }

    int value() const;
    void setValueText(const QString& text);
    QString valueText() const;
    // Range by the panels' rule (only when minimum or maximum is non-zero).
    void setRangeByRule(qint64 minimum, qint64 maximum);
    // Moves the slider; a changed position emits the slider's valueChanged as usual.
    void setValue(int value);
    // Moves the slider only when the position differs by more than 1, so a round trip
    // through another unit does not make it jitter.
    void setValueIfFar(int value);
    // Only the slider: caption and value stay readable while it is disabled.
    void setSliderEnabled(bool enabled);
    bool isSliderEnabled() const;

signals:
    // The user moved the slider: a drag, a click beside the handle, a key, the wheel or an
    // accessibility client. Positions and ranges the program sets through this row never
    // emit it.
    void valueEdited(int value);

private:
    bool programMove = false;
    QLabel* caption = nullptr;
    QLabel* label = nullptr;
    QPushButton* button = nullptr;
    QSlider* bar = nullptr;
};
