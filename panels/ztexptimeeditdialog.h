// Typing an exposure time as hours, minutes, seconds and milliseconds instead of dragging
// the slider. Only the fields the maximum needs are shown; the entry is checked against
// the range and returned in the camera's unit (microseconds, or milliseconds with the ms
// flag). Times are 64-bit: a long exposure passes the 32-bit range of microseconds.
#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QSpinBox;

class ZtExpTimeEditDialog : public QDialog
{
    Q_OBJECT
public:
    ZtExpTimeEditDialog(qint64 value, qint64 minimum, qint64 maximum, bool msFlag, QWidget* parent = nullptr);

    // The value on entry; after acceptance the accepted value.
    qint64 value() const { return currentValue; }
    // The text of one value in the dialog's unit, as the exposure panel shows it
    // ("1500.00ms", "0.25ms", "01m01s0.00ms").
    QString formatTime(qint64 value) const;
    // The OK button: accepts an entry inside the range, else says so and stays open.
    void checkAndAccept();

    QSpinBox* hoursField() const { return hours; }
    QSpinBox* minutesField() const { return minutes; }
    QSpinBox* secondsField() const { return seconds; }
    QDoubleSpinBox* millisecondsField() const { return milliseconds; }
    QString rangeText() const;

private:
    quint64 microsecondsOf(qint64 value) const;

    qint64 currentValue;
    qint64 minimum;
    qint64 maximum;
    bool msFlag;
    QString minText;
    QString maxText;
    QSpinBox* hours = nullptr;
    QSpinBox* minutes = nullptr;
    QSpinBox* seconds = nullptr;
    QDoubleSpinBox* milliseconds = nullptr;
    QLabel* rangeLabel = nullptr;
};
