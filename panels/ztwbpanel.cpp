// The white-balance panel base: rows, their signals and the setters every variant with
// the control shares.
#include "ztwbpanel.h"

#include "checkrow.h"
#include "sliderrow.h"
#include "textdictionary.h"
#include "ztnavbar.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// A null row means the variant lacks this control, and the call then does nothing.
void setRowValue(SliderRow* row, int value, int min, int max)
{
    if (!row)
        return;
    // The range goes in before the value because a QSlider clamps to its current limits: a value
    // valid only in the new range would be cut off by the old one.
    row->setRangeByRule(min, max);
    row->setValue(value);
}

void setRowText(SliderRow* row, int value)
{
    if (row)
        row->setValueText(QString::number(value));
}

void setRowEnabled(SliderRow* row, bool on)
{
    if (row)
        row->setSliderEnabled(on);
}

// Answers 0 for a row that does not exist. For the gain rows, which start with -127 to 127, that
// cannot be told from a real middle position.
int rowValue(SliderRow* row)
{
    return row ? row->value() : 0;
}

} // namespace

// The panel base gets no owner; the pointer is kept here because initTitle hands it to the header.
ZtWBPanel::ZtWBPanel(QWidget* owner) : ZtPanel(nullptr), owner(owner) {}

void ZtWBPanel::initTitle()
{
    iconPath = QStringLiteral(":/images/wb.png");
    title = lookupString("ids_whitebalance");
    header = new ZtNavBar(makeIcon(iconPath), title, owner);
}

void ZtWBPanel::onHideStatusChanged()
{
    emit wbPanelHideStatusChanged(2);
}

// Forwards signal to signal, so presses on all rows arrive as the same two panel signals and do
// not tell which slider was touched.
void ZtWBPanel::watchPresses(SliderRow* row)
{
    connect(row->slider(), &QSlider::sliderPressed, this, &ZtWBPanel::sliderPressed);
    connect(row->slider(), &QSlider::sliderReleased, this, &ZtWBPanel::sliderReleased);
}

SliderRow* ZtWBPanel::makeTemperatureRow()
{
    temperature = new SliderRow(lookupString("IDD_CAMERAWB.tem"), QStringLiteral("6503"), 2000, 15000, 6503);
    // Connected only after the row exists with its start value, so setting up 6503 is not sent on
    // as a change.
    connect(temperature->slider(), &QSlider::valueChanged, this, &ZtWBPanel::onValueChangedWBTemp);
    watchPresses(temperature);
    return temperature;
}

SliderRow* ZtWBPanel::makeTintRow()
{
    tint = new SliderRow(lookupString("IDD_CAMERAWB.tint"), QStringLiteral("1000"), 200, 2500, 1000);
    connect(tint->slider(), &QSlider::valueChanged, this, &ZtWBPanel::onValueChangedWBTint);
    watchPresses(tint);
    return tint;
}

// Only fills the three members; placing the rows in a layout is left to the variant, and setR,
// setG and setB later replace both range and value.
void ZtWBPanel::makeGainRows()
{
    red = new SliderRow(lookupString("ids_red"), QStringLiteral("-101"), -127, 127, -101);
    green = new SliderRow(lookupString("ids_green"), QStringLiteral("-112"), -127, 127, -112);
    blue = new SliderRow(lookupString("ids_blue"), QStringLiteral("-95"), -127, 127, -95);
    connect(red->slider(), &QSlider::valueChanged, this, &ZtWBPanel::onValueChangedWBR);
    connect(green->slider(), &QSlider::valueChanged, this, &ZtWBPanel::onValueChangedWBG);
    connect(blue->slider(), &QSlider::valueChanged, this, &ZtWBPanel::onValueChangedWBB);
    for (SliderRow* row : {red, green, blue})
        watchPresses(row);
}

QPushButton* ZtWBPanel::makeOnePushButton()
{
    onePush = new QPushButton(lookupString("ids_whitebalance"));
    connect(onePush, &QPushButton::clicked, this, &ZtWBPanel::clickedWB);
    return onePush;
}

QPushButton* ZtWBPanel::makeDefaultsButton()
{
    defaults = new QPushButton(lookupString("ids_defaults"));
    connect(defaults, &QPushButton::clicked, this, &ZtWBPanel::clickedWBDft);
    return defaults;
}

// Setting the layout on the group box gives the box ownership of it and makes it the parent of the
// widgets added so far, which were created without one.
void ZtWBPanel::setBody(QVBoxLayout* layout)
{
    body = new QGroupBox;
    body->setLayout(layout);
}

// The signal goes out before the text is updated. QSlider reports only real changes, so setting
// the same value again neither sends nor redraws anything.
void ZtWBPanel::onValueChangedWBTemp(int value)
{
    emit valueWBTempChanged(value);
    setTempText(value);
}

void ZtWBPanel::onValueChangedWBTint(int value)
{
    emit valueWBTintChanged(value);
    setTintText(value);
}

void ZtWBPanel::onValueChangedWBR(int value)
{
    emit valueWBRChanged(value);
    setRText(value);
}

void ZtWBPanel::onValueChangedWBG(int value)
{
    emit valueWBGChanged(value);
    setGText(value);
}

void ZtWBPanel::onValueChangedWBB(int value)
{
    emit valueWBBChanged(value);
    setBText(value);
}

void ZtWBPanel::setTempEnabled(bool on)
{
    setRowEnabled(temperature, on);
}

void ZtWBPanel::setTintEnabled(bool on)
{
    setRowEnabled(tint, on);
}

void ZtWBPanel::setAWBEnabled(bool on)
{
    if (automatic)
        automatic->checkBox()->setEnabled(on);
}

// The base may hold both buttons, yet these setters leave them alone: a variant that wants them
// switched has to override, as ZtTWBPanel does with setButtonsEnabled.
void ZtWBPanel::setButtonsEnabled(bool) {}
void ZtWBPanel::setOnePushEnabled(bool) {}
void ZtWBPanel::setDefaultEnabled(bool) {}

void ZtWBPanel::setREnabled(bool on)
{
    setRowEnabled(red, on);
}

void ZtWBPanel::setGEnabled(bool on)
{
    setRowEnabled(green, on);
}

void ZtWBPanel::setBEnabled(bool on)
{
    setRowEnabled(blue, on);
}

void ZtWBPanel::setModeEnabled(bool) {}
void ZtWBPanel::setAWBChecked(int) {}

void ZtWBPanel::setTemp(int value, int min, int max)
{
    setRowValue(temperature, value, min, max);
}

void ZtWBPanel::setTint(int value, int min, int max)
{
    setRowValue(tint, value, min, max);
}

void ZtWBPanel::setR(int value, int min, int max)
{
    setRowValue(red, value, min, max);
}

void ZtWBPanel::setG(int value, int min, int max)
{
    setRowValue(green, value, min, max);
}

void ZtWBPanel::setB(int value, int min, int max)
{
    setRowValue(blue, value, min, max);
}

bool ZtWBPanel::isAWBChecked()
{
    return false;
}

// Unlike isAWBChecked this answers true by default, so a panel without mode controls counts as
// manual; a variant with modes has to override it.
bool ZtWBPanel::isManualMode()
{
    return true;
}

bool ZtWBPanel::isWBRectActive()
{
    return true;
}

void ZtWBPanel::setWBMode(int) {}

// Read from the row at the time of the call, not from a stored copy. Without a row the answer is
// 0, which lies below the initial range of 2000 to 15000.
int ZtWBPanel::tempValue()
{
    return rowValue(temperature);
}

int ZtWBPanel::tintValue()
{
    return rowValue(tint);
}

int ZtWBPanel::rValue()
{
    return rowValue(red);
}

int ZtWBPanel::gValue()
{
    return rowValue(green);
}

int ZtWBPanel::bValue()
{
    return rowValue(blue);
}

void ZtWBPanel::setTempText(int value)
{
    setRowText(temperature, value);
}

void ZtWBPanel::setTintText(int value)
{
    setRowText(tint, value);
}

void ZtWBPanel::setRText(int value)
{
    setRowText(red, value);
}

void ZtWBPanel::setGText(int value)
{
    setRowText(green, value);
}

void ZtWBPanel::setBText(int value)
{
    setRowText(blue, value);
}
