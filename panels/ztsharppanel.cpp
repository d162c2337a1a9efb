// The sharpening panel.
#include "ztsharppanel.h"

#include "panelheader.h"
#include "sliderrow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

// Turns three sliders into one packed word and back. A moved slider's slot joins its new value
// with the current values of the other two rows, emits the whole word and then refreshes its own
// text; setSharpValue takes words apart to set ranges and positions. Each field is masked to its
// width before it is shifted, so it cannot spill into its neighbour: strength 100, radius 2 and
// threshold 128 give 0x80020064, a negative int.
int ZtSharpPanel::packSharpness(int strength, int radius, int threshold)
{
    const uint32_t word = (uint32_t(strength) & 0xFFFFu) | ((uint32_t(radius) & 0xFFu) << 16) |
                          ((uint32_t(threshold) & 0xFFu) << 24);
    return int(word);
}

// The unsigned copy makes the right shifts bring in zeros: 0x80020064 comes back as strength 100,
// radius 2 and threshold 128.
SharpFields ZtSharpPanel::unpackSharpness(int packed)
{
    const uint32_t word = uint32_t(packed);
    SharpFields f;
    f.strength = int(word & 0xFFFFu);
    f.radius = int((word >> 16) & 0xFFu);
    f.threshold = int((word >> 24) & 0xFFu);
    return f;
}

ZtSharpPanel::ZtSharpPanel(QWidget* parent) : ZtPanel(nullptr), parentWidget(parent)
{
    init();
}

void ZtSharpPanel::initTitle()
{
    makePanelHeader(this, ":/images/usm.png", "ids_sharpen", parentWidget);
}

void ZtSharpPanel::initWidgets()
{
    auto* layout = new QVBoxLayout;
    const auto makeRow = [&](const char* key, int min, int max, int value, void (ZtSharpPanel::*slot)(int)) {
        auto* row = new SliderRow(lookupString(key), QString::number(value), min, max, value);
        // Connected after the row has its starting value. Each slot reads the other two rows, so
        // none may run before all three exist.
        connect(row->slider(), &QSlider::valueChanged, this, slot);
        connect(row->slider(), &QSlider::sliderPressed, this, &ZtSharpPanel::sliderPressed);
        connect(row->slider(), &QSlider::sliderReleased, this, &ZtSharpPanel::sliderReleased);
        layout->addWidget(row);
        return row;
    };
    strength = makeRow("ids_strength", 0, 500, 0, &ZtSharpPanel::onValueChangedStrength);
    radius = makeRow("ids_radius", 1, 10, 2, &ZtSharpPanel::onValueChangedRadius);
    threshold = makeRow("ids_threshold", 0, 255, 0, &ZtSharpPanel::onValueChangedThreshold);
    defaults = new QPushButton(lookupString("ids_defaults"));
    connect(defaults, &QPushButton::clicked, this, &ZtSharpPanel::clickedSharpDft);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    layout->addLayout(buttons);
    body = new QGroupBox;
    body->setLayout(layout);
}

void ZtSharpPanel::onValueChangedStrength(int value)
{
    emit valueSharpChanged(packSharpness(value, radius->value(), threshold->value()));
    strength->setValueText(QString::number(value));
}

void ZtSharpPanel::onValueChangedRadius(int value)
{
    emit valueSharpChanged(packSharpness(strength->value(), value, threshold->value()));
    radius->setValueText(QString::number(value));
}

void ZtSharpPanel::onValueChangedThreshold(int value)
{
    emit valueSharpChanged(packSharpness(strength->value(), radius->value(), value));
    threshold->setValueText(QString::number(value));
}

void ZtSharpPanel::setSharpSupported(bool on)
{
    for (SliderRow* row : {strength, radius, threshold})
        row->setSliderEnabled(on);
    defaults->setEnabled(on);
}

void ZtSharpPanel::setSharpValue(int packed, int min, int max)
{
    const SharpFields value = unpackSharpness(packed);
    const SharpFields low = unpackSharpness(min);
    const SharpFields high = unpackSharpness(max);
    // Tested against 0 and not by sign: a maximum of strength 500, radius 10 and threshold 255 is
    // 0xFF0A01F4, which is negative as an int.
    const bool ranges = min != 0 || max != 0;
    const auto apply = [&](SliderRow* row, int v, int lo, int hi) {
        // The range goes first, so the value is fitted to the new limits and not to the old ones.
        if (ranges)
            row->setRangeByRule(lo, hi);
        row->setValue(v);
    };
    apply(threshold, value.threshold, low.threshold, high.threshold);
    apply(radius, value.radius, low.radius, high.radius);
    apply(strength, value.strength, low.strength, high.strength);
}
