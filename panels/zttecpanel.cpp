// The cooling panel.
#include "zttecpanel.h"

#include "panelheader.h"
#include "rangerule.h"
#include "spinrow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

// Links a cooler switch, a target temperature and a fan slider so that each follows the others.
// Both radios report through toggled, so a click, setTecOn and a fan moved to 0 all end in
// onTecStatusChanged, which enables the target controls and emits tecStatusChanged. A new
// temperature goes out only when the apply button is clicked or the cooler is switched on.
ZtTecPanel::ZtTecPanel(QWidget* parent) : ZtPanel(nullptr), parentWidget(parent)
{
    init();
}

void ZtTecPanel::initTitle()
{
    makePanelHeader(this, ":/images/cooling.png", "ids_cool", parentWidget);
}

void ZtTecPanel::initWidgets()
{
    apply = new QPushButton(lookupString("ids_apply"));
    on = new QRadioButton(lookupString("ids_on"));
    off = new QRadioButton(lookupString("ids_off"));
    const QString caption =
        lookupString("ids_ttemp") + QStringLiteral("(") + lookupString("ids_ucelsius") + QStringLiteral("):");
    target = new SpinRow(caption, 0, 99, 0);
    fan = new QSlider(Qt::Horizontal);
    fan->setTickPosition(QSlider::TicksAbove);
    fan->setTickInterval(1);
    connect(on, &QRadioButton::toggled, this, &ZtTecPanel::onTecStatusChanged);
    connect(off, &QRadioButton::toggled, this, &ZtTecPanel::onTecStatusChanged);
    connect(apply, &QPushButton::clicked, this, &ZtTecPanel::onTecTempChanged);
    connect(fan, &QSlider::valueChanged, this, &ZtTecPanel::onFanSpeedLevelChanged);

    auto* cooler = new QGroupBox(lookupString("ids_tec"));
    auto* coolerGrid = new QGridLayout(cooler);
    coolerGrid->addWidget(on, 0, 0);
    coolerGrid->addWidget(target, 1, 0, 1, 3);
    coolerGrid->addWidget(apply, 1, 3, Qt::AlignRight);
    coolerGrid->addWidget(off, 2, 0);
    auto* fanBox = new QGroupBox(lookupString("ids_fan"));
    auto* fanGrid = new QGridLayout(fanBox);
    fanGrid->addWidget(new QLabel(lookupString("ids_off")), 0, 0, Qt::AlignLeft);
    fanGrid->addWidget(new QLabel(lookupString("ids_high")), 0, 7, Qt::AlignRight);
    fanGrid->addWidget(fan, 1, 0, 1, 8);
    auto* layout = new QVBoxLayout;
    layout->addWidget(cooler);
    layout->addWidget(fanBox);
    body = new QGroupBox;
    body->setLayout(layout);
}

// Runs for a toggle of either radio, so it reads the radios themselves. Switching on moves the fan
// to its maximum, which reaches onFanSpeedLevelChanged if the slider was lower.
void ZtTecPanel::onTecStatusChanged()
{
    const bool running = on->isChecked();
    target->spinBox()->setEnabled(running);
    apply->setEnabled(running);
    if (running) {
        emit tecStatusChanged(true, target->value());
        fan->setValue(fan->maximum());
    } else if (off->isChecked()) {
        emit tecStatusChanged(false, 0);
    }
}

void ZtTecPanel::onTecTempChanged()
{
    emit tecTempChanged(target->value());
}

void ZtTecPanel::onFanSpeedLevelChanged(int value)
{
    // Switching off here emits tecStatusChanged(false, 0) before the fan speed itself is reported.
    // If the cooler is already off, checking the radio again does nothing.
    if (value == 0)
        off->setChecked(true);
    emit fanSpeedLevelChanged(value);
}

// Support alone does not enable the target and the apply button; they follow the on radio in
// onTecStatusChanged.
void ZtTecPanel::setTecSupported(bool supported)
{
    on->setEnabled(supported);
    off->setEnabled(supported);
    if (!supported) {
        target->spinBox()->setEnabled(false);
        apply->setEnabled(false);
    }
}

void ZtTecPanel::setFanEnabled(bool enabled)
{
    fan->setEnabled(enabled);
}

void ZtTecPanel::setTargetTemperature(int value, int min, int max)
{
    // The range comes before the value, or a negative target would be cut to the old minimum. With
    // value -155, min -400 and max 300 the box runs from -40 to 30 and shows -15.
    if (min != 0 || max != 0)
        target->spinBox()->setRange(min / 10, max / 10);
    target->spinBox()->setValue(value / 10);
}

void ZtTecPanel::setTecOn(bool running)
{
    // Takes the same path as a click: a change to on also drives the fan to full speed, replacing
    // a speed set earlier.
    if (running)
        on->setChecked(true);
    else
        off->setChecked(true);
}

void ZtTecPanel::setFanSpeed(int value, int min, int max)
{
    applyRange(fan, min, max);
    fan->setValue(value);
}
