// The caption, value and slider row.
#include "sliderrow.h"

#include "rangerule.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSlider>

// Creates one value widget, either button or label, and leaves the other pointer null;
// valueWidget(), setValueText() and valueText() choose by testing button, so the kind is fixed for
// the row's lifetime.
SliderRow::SliderRow(const QString& captionText, const QString& valueText, int minimum, int maximum,
                     int value, ValueKind kind, QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    caption = new QLabel(captionText, this);
    grid->addWidget(caption, 0, 0, 1, 7, Qt::AlignLeft | Qt::AlignVCenter);
    if (kind == ValueButton) {
        button = new QPushButton(valueText, this);
        // Without a border rule this platform's style fills a transparent button black;
        // "lightgray" is the colour's name ("light gray" is none).
        button->setStyleSheet(
            QStringLiteral("QPushButton{text-align:right;background:transparent;border:none;}"
                           "QPushButton:hover{border:1px solid lightgray;}"));
        grid->addWidget(button, 0, 7, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        label = new QLabel(valueText, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, 0, 7, Qt::AlignRight | Qt::AlignVCenter);
    }
    bar = new QSlider(Qt::Horizontal, this);
    bar->setMaximumHeight(16);
    // The range goes in before the value because a slider holds its value inside the current
    // range, which is 0 to 99 at first: 150 in a 0 to 200 row would otherwise end up as 99.
    bar->setRange(minimum, maximum);
    bar->setValue(value);
    grid->addWidget(bar, 1, 0, 1, 8);
    // Screen readers call the slider by its caption.
    bar->setAccessibleName(captionText);
    // Connected after the starting range and value are set, so construction reports nothing. The
    // flag is read when the signal arrives; a move made directly through slider() leaves it false
    // and so counts as an edit.
    connect(bar, &QSlider::valueChanged, this, [this](int v) {
        if (!programMove)
            emit valueEdited(v);
    });
}

QWidget* SliderRow::valueWidget() const
{
    return button ? static_cast<QWidget*>(button) : static_cast<QWidget*>(label);
}

int SliderRow::value() const
{
    return bar->value();
}

void SliderRow::setValueText(const QString& text)
{
    if (button)
        button->setText(text);
    else
        label->setText(text);
}

QString SliderRow::valueText() const
{
    return button ? button->text() : label->text();
}

void SliderRow::setRangeByRule(qint64 minimum, qint64 maximum)
{
    // A narrower range can push the handle to a new position, so the flag must cover range changes
    // too. The rollback restores the former flag on return, which keeps nested calls quiet until
    // the outermost one ends.
    const QScopedValueRollback<bool> program(programMove, true);
    applyRange(bar, minimum, maximum);
}

void SliderRow::setValue(int value)
{
    const QScopedValueRollback<bool> program(programMove, true);
    bar->setValue(value);
}

void SliderRow::setValueIfFar(int value)
{
    const QScopedValueRollback<bool> program(programMove, true);
    // The 64-bit subtraction cannot overflow for values at opposite ends of int. With the handle
    // at 50, 51 leaves it there and 52 moves it.
    if (qAbs(qint64(value) - bar->value()) > 1)
        bar->setValue(value);
}

void SliderRow::setSliderEnabled(bool enabled)
{
    bar->setEnabled(enabled);
}

bool SliderRow::isSliderEnabled() const
{
    return bar->isEnabled();
}
