// The red, green and blue white-balance panel.
#include "ztrgbwbpanel.h"

#include "sliderrow.h"
#include "textdictionary.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Shows the white-balance gains with or without mode radios and decides which controls may work in
// the current mode. A click on a radio is sent out as wbMode, while setWBMode only moves the
// radios. The enabling setters pass through allowedByMode, which reads the radios, so the mode has
// to be set before them. layoutMode must be set before init(), because initWidgets reads it.
ZtRGBWBPanel::ZtRGBWBPanel(QWidget* owner, int mode) : ZtWBPanel(owner), layoutMode(mode)
{
    init();
}

void ZtRGBWBPanel::initWidgets()
{
    auto* layout = new QVBoxLayout;
    automaticRadio = new QRadioButton(lookupString("IDD_CAMERAWB.gl"));
    manual = new QRadioButton(lookupString("IDD_CAMERAWB.m"));
    region = new QRadioButton(lookupString("IDD_CAMERAWB.roi"));
    modeGroup = new QButtonGroup(this);
    modeGroup->setExclusive(true);
    modeGroup->addButton(automaticRadio, 0);
    modeGroup->addButton(manual, 1);
    modeGroup->addButton(region, 2);
    automaticRadio->setChecked(true);
    // idClicked reports user clicks only, so setWBMode can show the camera's mode without sending
    // it back as a new request.
    connect(modeGroup, &QButtonGroup::idClicked, this, &ZtRGBWBPanel::onRadioClickedWB);
    for (QRadioButton* radio : {automaticRadio, manual, region})
        layout->addWidget(radio);

    makeGainRows();
    layout->addWidget(red);
    layout->addWidget(green);
    layout->addWidget(blue);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(makeOnePushButton());
    buttons->addWidget(makeDefaultsButton());
    layout->addLayout(buttons);
    setBody(layout);

    if (layoutMode == 1) {
        region->hide();
        green->hide();
    } else {
        // Hidden radios keep their state: automatic stays checked here, and isManualMode returns
        // false until setWBMode selects manual.
        for (QRadioButton* radio : {automaticRadio, manual, region})
            radio->hide();
    }
}

void ZtRGBWBPanel::onRadioClickedWB()
{
    switch (modeGroup->checkedId()) {
    case 1:
        emit wbMode(WB_MODE_MANUAL);
        break;
    case 2:
        emit wbMode(WB_MODE_REGION);
        break;
    default:
        emit wbMode(WB_MODE_AUTO);
        break;
    }
}

bool ZtRGBWBPanel::allowedByMode(bool on, QRadioButton* needed) const
{
    // The answer holds only for the moment of the call; a later mode change does not update the
    // controls. In layout 1 with manual checked, setREnabled(true) enables red, but
    // setOnePushEnabled(true) leaves the button disabled because region is not checked. Other
    // layouts skip the test, as their radios are hidden.
    return layoutMode == 1 ? on && needed->isChecked() : on;
}

void ZtRGBWBPanel::setButtonsEnabled(bool on)
{
    // The defaults button follows the flag in every mode; only the one-push button is filtered.
    defaults->setEnabled(on);
    setOnePushEnabled(on);
}

void ZtRGBWBPanel::setOnePushEnabled(bool on)
{
    onePush->setEnabled(allowedByMode(on, region));
}

void ZtRGBWBPanel::setDefaultEnabled(bool on)
{
    defaults->setEnabled(on);
}

void ZtRGBWBPanel::setREnabled(bool on)
{
    ZtWBPanel::setREnabled(allowedByMode(on, manual));
}

void ZtRGBWBPanel::setGEnabled(bool on)
{
    ZtWBPanel::setGEnabled(allowedByMode(on, manual));
}

void ZtRGBWBPanel::setBEnabled(bool on)
{
    ZtWBPanel::setBEnabled(allowedByMode(on, manual));
}

void ZtRGBWBPanel::setModeEnabled(bool on)
{
    for (QRadioButton* radio : {automaticRadio, manual, region})
        radio->setEnabled(on);
}

bool ZtRGBWBPanel::isManualMode()
{
    return manual->isChecked();
}

void ZtRGBWBPanel::setWBMode(int mode)
{
    // An unknown mode leaves the checked radio as it is.
    switch (mode) {
    case WB_MODE_MANUAL:
        manual->setChecked(true);
        break;
    case WB_MODE_AUTO:
        automaticRadio->setChecked(true);
        break;
    case WB_MODE_REGION:
        region->setChecked(true);
        break;
    default:
        break;
    }
}
