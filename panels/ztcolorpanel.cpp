// The colour adjustment panel.
#include "ztcolorpanel.h"

#include "panelheader.h"
#include "sliderrow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Builds five labelled slider rows and passes their movements on as signals, one per setting. A
// moved slider reaches its onValueChanged slot, which emits the value and then rewrites the number
// beside the slider. The setters move the same sliders from outside, so their changes take that
// path too. Gamma travels as an integer in hundredths and is only turned into a decimal for
// display.
QString gammaText(int value)
{
    return QString::number(value / 100.0, 'f', 2);
}

void setRow(SliderRow* row, int value, int min, int max)
{
    // The range goes first because a QSlider clamps a value to the range it has at that moment:
    // 300 set while the maximum is still 255 would end as 255.
    row->setRangeByRule(min, max);
    row->setValue(value);
}

} // namespace

ZtColorPanel::ZtColorPanel(QWidget* owner) : ZtPanel(nullptr), owner(owner)
{
    // Called here and not left to the base constructor, where virtual calls would not yet reach
    // this class's initTitle() and initWidgets().
    init();
}

void ZtColorPanel::initTitle()
{
    makePanelHeader(this, ":/images/color.png", "ids_coloradjust", owner);
}

void ZtColorPanel::initWidgets()
{
    auto* layout = new QVBoxLayout;
    const auto makeRow = [&](const char* key, int min, int max, int value, const QString& text,
                             void (ZtColorPanel::*slot)(int)) {
        auto* row = new SliderRow(lookupString(key), text, min, max, value);
        // Connected after the row has its starting value, so building it sends nothing. The slots
        // use the row members, which are still null until makeRow returns.
        connect(row->slider(), &QSlider::valueChanged, this, slot);
        connect(row->slider(), &QSlider::sliderPressed, this, &ZtColorPanel::sliderPressed);
        connect(row->slider(), &QSlider::sliderReleased, this, &ZtColorPanel::sliderReleased);
        layout->addWidget(row);
        return row;
    };
    hue = makeRow("ids_hue", -180, 180, 0, QStringLiteral("0"), &ZtColorPanel::onValueChangedHue);
    saturation = makeRow("ids_sat", 0, 255, 128, QStringLiteral("128"), &ZtColorPanel::onValueChangedSat);
    brightness = makeRow("ids_bri", -255, 255, 0, QStringLiteral("0"), &ZtColorPanel::onValueChangedBri);
    contrast = makeRow("ids_con", -255, 255, 0, QStringLiteral("0"), &ZtColorPanel::onValueChangedContrast);
    // The slider runs from 20 to 180, shown as 0.20 to 1.80; the start value 100 reads 1.00.
    gamma = makeRow("ids_gamma", 20, 180, 100, gammaText(100), &ZtColorPanel::onValueChangedGamma);
    defaults = new QPushButton(lookupString("ids_defaults"));
    // Only passes the click on; no slider moves here.
    connect(defaults, &QPushButton::clicked, this, &ZtColorPanel::clickedColorDft);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    layout->addLayout(buttons);
    body = new QGroupBox;
    body->setLayout(layout);
}

void ZtColorPanel::onValueChangedHue(int value)
{
    emit valueHueChanged(value);
    hue->setValueText(QString::number(value));
}

void ZtColorPanel::onValueChangedSat(int value)
{
    emit valueSatChanged(value);
    saturation->setValueText(QString::number(value));
}

void ZtColorPanel::onValueChangedBri(int value)
{
    emit valueBriChanged(value);
    brightness->setValueText(QString::number(value));
}

void ZtColorPanel::onValueChangedContrast(int value)
{
    emit valueConChanged(value);
    contrast->setValueText(QString::number(value));
}

void ZtColorPanel::onValueChangedGamma(int value)
{
    emit valueGamChanged(value);
    gamma->setValueText(gammaText(value));
}

void ZtColorPanel::setHue(int value, int min, int max)
{
    setRow(hue, value, min, max);
}
void ZtColorPanel::setSaturation(int value, int min, int max)
{
    setRow(saturation, value, min, max);
}
void ZtColorPanel::setBrightness(int value, int min, int max)
{
    setRow(brightness, value, min, max);
}
void ZtColorPanel::setContrast(int value, int min, int max)
{
    setRow(contrast, value, min, max);
}
void ZtColorPanel::setGamma(int value, int min, int max)
{
    // Takes hundredths like the slider: a value of 120 is shown as 1.20.
    setRow(gamma, value, min, max);
}

void ZtColorPanel::setHueEnabled(bool on)
{
    hue->setSliderEnabled(on);
}
void ZtColorPanel::setSaturationEnabled(bool on)
{
    saturation->setSliderEnabled(on);
}
void ZtColorPanel::setBrightnessEnabled(bool on)
{
    brightness->setSliderEnabled(on);
}
void ZtColorPanel::setContrastEnabled(bool on)
{
    contrast->setSliderEnabled(on);
}
void ZtColorPanel::setGammaEnabled(bool on)
{
    gamma->setSliderEnabled(on);
}
