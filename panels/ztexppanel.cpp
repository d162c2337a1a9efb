// The exposure panel base: the rows of both variants and the setters they share.
#include "ztexppanel.h"

#include "checkrow.h"
#include "exposuretext.h"
#include "sliderrow.h"
#include "textdictionary.h"
#include "ztnavbar.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

// Only stores the choices; the widgets come from initWidgets. Until that has run, setters that use
// the exposure, gain or automatic exposure row would follow a null pointer. The panel itself gets
// no parent here; owner is kept for the title bar.
ZtExpPanel::ZtExpPanel(QWidget* owner, bool withTarget, bool withLowLight)
    : ZtPanel(nullptr), owner(owner), withTarget(withTarget), withLowLight(withLowLight)
{}

void ZtExpPanel::initTitle()
{
    iconPath = QStringLiteral(":/images/exposure.png");
    title = lookupString("ids_expandgain");
    header = new ZtNavBar(makeIcon(iconPath), title, owner);
}

void ZtExpPanel::initWidgets()
{
    auto* layout = new QVBoxLayout;
    autoExposure = new CheckRow(lookupString("ids_autoe"));
    connect(autoExposure->checkBox(), &QCheckBox::stateChanged, this, &ZtExpPanel::stateAEChanged);
    layout->addWidget(autoExposure);
    // Without the flag lowLight stays null, and the low-light setters then do nothing. The box
    // starts disabled until setLLCEnabled turns it on.
    if (withLowLight) {
        lowLight = new CheckRow(lookupString("IDD_CAMERAEXPOSURE.ll"));
        lowLight->checkBox()->setEnabled(false);
        connect(lowLight->checkBox(), &QCheckBox::stateChanged, this, &ZtExpPanel::stateLLCChanged);
        layout->addWidget(lowLight);
    }
    if (withTarget) {
        target = new SliderRow(lookupString("ids_expta"), QStringLiteral("120"), 16, 220, 120);
        connect(target->slider(), &QSlider::valueChanged, this, &ZtExpPanel::onValueChangedAETgt);
        layout->addWidget(target);
    }
    exposure =
        new SliderRow(lookupString("ids_expti"), QStringLiteral("10ms"), 0, 99, 0, SliderRow::ValueButton);
    connect(exposure, &SliderRow::valueEdited, this, &ZtExpPanel::onValueChangedExpTime);
    connect(exposure->slider(), &QSlider::sliderReleased, this, &ZtExpPanel::expTimeSliderReleased);
    connect(exposure->valueButton(), &QPushButton::clicked, this, &ZtExpPanel::valueExpTimeEdit);
    layout->addWidget(exposure);
    gain = new SliderRow(lookupString("ids_gain"), QStringLiteral("1.00"), 0, 99, 0);
    connect(gain->slider(), &QSlider::valueChanged, this, &ZtExpPanel::onValueChangedExpGain);
    layout->addWidget(gain);
    // target is null in the variant without a target row, so the loop has to skip it.
    for (SliderRow* row : {target, exposure, gain}) {
        if (!row)
            continue;
        // These two signals do not say which slider was used. The exposure slider's release is
        // therefore also sent as expTimeSliderReleased, connected earlier and so emitted first.
        connect(row->slider(), &QSlider::sliderPressed, this, &ZtExpPanel::sliderPressed);
        connect(row->slider(), &QSlider::sliderReleased, this, &ZtExpPanel::sliderReleased);
    }
    defaults = new QPushButton(lookupString("ids_defaults"));
    connect(defaults, &QPushButton::clicked, this, &ZtExpPanel::clickedExpDft);
    layout->addWidget(defaults);

    body = new QGroupBox;
    body->setLayout(layout);
}

void ZtExpPanel::onHideStatusChanged()
{
    emit expPanelHideStatusChanged(1);
}

void ZtExpPanel::onValueChangedAETgt(int value)
{
    // The target only counts under automatic exposure, so it is sent only then. The text is
    // updated in both cases to keep it in step with the slider.
    if (isAEChecked())
        emit valueAETgtChanged(value);
    target->setValueText(QString::number(value));
}

void ZtExpPanel::onValueChangedExpTime(int value)
{
    // Connected to the user's moves only (mouse, keys, accessibility): positions the
    // program sets, such as those of automatic exposure, stay here.
    if (!isAEChecked())
        emit valueExpTimeChanged(value);
}

void ZtExpPanel::onValueChangedExpGain(int value)
{
    // The reverse of the target: gain is set by hand only while automatic exposure is off. When it
    // moves the slider, the text follows but nothing is emitted.
    if (!isAEChecked())
        emit valueExpGainChanged(value);
    setGainText(value);
}

void ZtExpPanel::setAETargetEnabled(bool on)
{
    if (target)
        target->setSliderEnabled(on && isAEChecked());
}

void ZtExpPanel::setExpTimeEnabled(bool on)
{
    // A request to enable is granted only in manual mode; a request to disable always holds. With
    // automatic exposure on, true && !true leaves the slider disabled.
    exposure->setSliderEnabled(on && !isAEChecked());
    // Reads the slider state just set, so this line must stay second. The button also needs
    // expTimeEditable.
    exposure->valueButton()->setEnabled(exposure->isSliderEnabled() && expTimeEditable);
}

void ZtExpPanel::setGainEnabled(bool on)
{
    gain->setSliderEnabled(on && !isAEChecked());
}

void ZtExpPanel::setLLCEnabled(bool on)
{
    if (lowLight)
        lowLight->checkBox()->setEnabled(on);
}

void ZtExpPanel::setAEEnabled(bool on)
{
    autoExposure->checkBox()->setEnabled(on);
}

void ZtExpPanel::setDefaultEnabled(bool on)
{
    defaults->setEnabled(on);
}

void ZtExpPanel::setAEChecked(bool on)
{
    // The box must change first, because the three setters below read it through isAEChecked. For
    // on = true they disable time and gain and enable the target; with the old state still in the
    // box, the target would stay disabled.
    autoExposure->setChecked(on);
    setExpTimeEnabled(!on);
    setGainEnabled(!on);
    setAETargetEnabled(on);
}

void ZtExpPanel::setLLCChecked(bool on)
{
    if (lowLight)
        lowLight->setChecked(on);
}

bool ZtExpPanel::isAEChecked()
{
    return autoExposure->isChecked();
}

void ZtExpPanel::setAETarget(int value, int min, int max)
{
    if (!target)
        return;
    // The range goes first, since a QSlider clamps a value to the range in force: 200 set under an
    // old maximum of 100 would end as 100.
    target->setRangeByRule(min, max);
    target->setValue(value);
}

void ZtExpPanel::setGain(int value, int min, int max)
{
    gain->setRangeByRule(min, max);
    gain->setValue(value);
}

void ZtExpPanel::setExpTimeSlider(int position, int min, int max)
{
    exposure->setRangeByRule(min, max);
    exposure->setValueIfFar(position);
}

int ZtExpPanel::expTimeSliderValue()
{
    return exposure->value();
}

int ZtExpPanel::gainSliderValue()
{
    return gain->value();
}

void ZtExpPanel::setAETargetText(int value)
{
    if (target)
        target->setValueText(QString::number(value));
}

quint64 ZtExpPanel::exposureMicroseconds(qint64 value) const
{
    // A negative value cast to quint64 would wrap to a huge time, so it counts as 0.
    return value > 0 ? quint64(value) : 0;
}

void ZtExpPanel::setExpTimeText(qint64 value)
{
    // The conversion is virtual, so a derived panel can change the unit without touching the text
    // code.
    exposure->setValueText(exposureTimeText(exposureMicroseconds(value)));
}
