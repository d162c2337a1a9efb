// The miscellaneous image panel.
#include "ztmiscpanel.h"

#include "checkrow.h"
#include "comborow.h"
#include "panelheader.h"
#include "sliderrow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

// Turns the user's changes to the image controls into signals and lets the program set the same
// controls. The constructor runs init() only after both members are set, since initTitle() reads
// the one and initWidgets() the other. Slider changes pass through slots that emit the value and
// then renew the row's text; the lists, the anti-shutter box and the defaults button are wired
// signal to signal. A list index set by the program therefore goes out like a user's choice,
// except on the quiet path of setDebayer() and setToneMapping().
ZtMiscPanel::ZtMiscPanel(QWidget* parent, int variant) : ZtPanel(nullptr), parentWidget(parent), kind(variant)
{
    init();
}

void ZtMiscPanel::initTitle()
{
    makePanelHeader(this, ":/images/misc.png", "ids_misc", parentWidget);
}

void ZtMiscPanel::initWidgets()
{
    auto* layout = new QVBoxLayout;
    // Variant 1 keeps a sharpness row that is never placed or shown.
    sharpness =
        new SliderRow(lookupString("ids_srp"), QStringLiteral("0"), 0, 99, 0, SliderRow::ValueLabel, this);
    // The row exists in both variants, so setSharpnessEnabled() needs no null test. It is given
    // this panel as parent because in variant 1 no layout takes it over.
    if (kind == 0) {
        connect(sharpness->slider(), &QSlider::valueChanged, this, &ZtMiscPanel::onValueSharpnessChanged);
        layout->addWidget(sharpness);
    } else {
        // As a child without a layout the row would otherwise appear over the panel's other
        // contents.
        sharpness->hide();
    }
    denoise = new SliderRow(lookupString("ids_den"), QStringLiteral("0"), 0, 99, 0);
    connect(denoise->slider(), &QSlider::valueChanged, this, &ZtMiscPanel::onValueDenoiseChanged);
    layout->addWidget(denoise);

    lowNoise = new CheckRow(lookupString("ids_lnoise"));
    connect(lowNoise->checkBox(), &QCheckBox::stateChanged, this, &ZtMiscPanel::OnLowNoise);
    auto* lowNoiseLine = new QHBoxLayout;
    lowNoiseLine->addWidget(lowNoise, 0);
    auto* lowNoiseTip = new QLabel(lookupString("ids_lntip"));
    lowNoiseTip->setWordWrap(true);
    // The stretch of 1 gives the tip all the width the check box leaves, and the text wraps within
    // it.
    lowNoiseLine->addWidget(lowNoiseTip, 1);
    layout->addLayout(lowNoiseLine);
    antiShutter = new CheckRow(lookupString("ids_antise"));
    // Passed on as the raw Qt state, so a ticked box sends 2, whereas OnLowNoise() turns its state
    // into 0 or 1.
    connect(antiShutter->checkBox(), &QCheckBox::stateChanged, this, &ZtMiscPanel::setAntiShutter);
    layout->addWidget(antiShutter);

    debayer =
        new ComboRow(lookupString("ids_debayer"), {lookupString("ids_bilinear"), lookupString("ids_vng"),
                                                   lookupString("ids_ahd"), lookupString("ids_ea")});
    debayer->comboBox()->setMinimumWidth(150);
    toneMapping = new ComboRow(lookupString("ids_tonem"),
                               {lookupString("ids_dis"), lookupString("ids_poly"), lookupString("ids_log")});
    // The list starts empty; addShutterMode() fills it.
    shutter = new ComboRow(lookupString("ids_sm"), {});
    shutter->comboBox()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // QOverload picks the int form, as Qt 5 also has a currentIndexChanged with a text.
    connect(debayer->comboBox(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtMiscPanel::DebayerCbbIndexChanged);
    connect(toneMapping->comboBox(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtMiscPanel::ToneMappingCbbIndexChanged);
    connect(shutter->comboBox(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtMiscPanel::ShutterCbbIndexChanged);
    // The captions share one width so the three lists line up as a column.
    int captionWidth = 0;
    // The widest caption must be known before any is set: widths of 40, 70 and 55 make all three
    // at least 70.
    for (ComboRow* row : {debayer, toneMapping, shutter})
        captionWidth = std::max(captionWidth, row->captionLabel()->sizeHint().width());
    for (ComboRow* row : {debayer, toneMapping, shutter}) {
        row->captionLabel()->setMinimumWidth(captionWidth);
        layout->addWidget(row);
    }

    defaults = new QPushButton(lookupString("ids_defaults"));
    connect(defaults, &QPushButton::clicked, this, &ZtMiscPanel::clickedMiscDefault);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(defaults);
    buttons->addStretch();
    layout->addLayout(buttons);
    body = new QGroupBox;
    // Installing the layout makes the group box the parent of the widgets placed in it, which is
    // why they were created without one.
    body->setLayout(layout);
}

void ZtMiscPanel::onValueSharpnessChanged(int value)
{
    // Receivers run before the row's text changes.
    emit valueSharpnessChanged(value);
    sharpness->setValueText(QString::number(value));
}

void ZtMiscPanel::onValueDenoiseChanged(int value)
{
    emit valueDenoiseChanged(value);
    denoise->setValueText(QString::number(value));
}

void ZtMiscPanel::OnLowNoise(int val)
{
    // A partially checked state matches neither branch and sends nothing.
    if (val == Qt::Unchecked)
        emit enableLowNoise(0);
    else if (val == Qt::Checked)
        emit enableLowNoise(1);
}

void ZtMiscPanel::setSharpnessEnabled(bool on)
{
    sharpness->setSliderEnabled(on);
}
void ZtMiscPanel::setDenoiseEnabled(bool on)
{
    denoise->setSliderEnabled(on);
}
void ZtMiscPanel::setLowNoiseEnabled(bool on)
{
    lowNoise->checkBox()->setEnabled(on);
}
void ZtMiscPanel::setAntiShutterEnabled(bool on)
{
    antiShutter->checkBox()->setEnabled(on);
}
void ZtMiscPanel::setDebayerEnabled(bool on)
{
    debayer->comboBox()->setEnabled(on);
}
void ZtMiscPanel::setToneMappingEnabled(bool on)
{
    toneMapping->comboBox()->setEnabled(on);
}

void ZtMiscPanel::setSharpness(int value, int min, int max)
{
    if (kind != 0)
        return;
    // The range goes first because a slider clamps a position to the range it has at that moment.
    sharpness->setRangeByRule(min, max);
    sharpness->setValue(value);
}

void ZtMiscPanel::setDenoise(int value, int min, int max)
{
    denoise->setRangeByRule(min, max);
    denoise->setValue(value);
}

namespace {

void setListIndex(ComboRow* row, int index, bool fromParams)
{
    if (fromParams) {
        // The quiet path also enables the list, undoing an earlier setDebayerEnabled(false) or
        // setToneMappingEnabled(false).
        row->comboBox()->setEnabled(true);
        row->setCurrentIndexQuietly(index);
    } else {
        // Choosing the index that is already current emits nothing.
        row->comboBox()->setCurrentIndex(index);
    }
}

} // namespace

void ZtMiscPanel::setDebayer(int index, bool fromParams)
{
    setListIndex(debayer, index, fromParams);
}

void ZtMiscPanel::setToneMapping(int index, bool fromParams)
{
    setListIndex(toneMapping, index, fromParams);
}

void ZtMiscPanel::setShutterMode(int index)
{
    // Not silent: a changed index goes out as ShutterCbbIndexChanged.
    shutter->comboBox()->setCurrentIndex(index);
}

void ZtMiscPanel::clearShutterModes()
{
    // Clearing a list that had a selection reports index -1.
    shutter->comboBox()->clear();
}

void ZtMiscPanel::addShutterMode(QString text)
{
    // The first entry added to an empty list becomes current, so index 0 is reported before the
    // other entries are there.
    shutter->comboBox()->addItem(text);
}
