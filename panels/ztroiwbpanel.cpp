// The region white-balance panel.
#include "ztroiwbpanel.h"

#include "sliderrow.h"
#include "textdictionary.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Keeps three exclusive white-balance modes and the gain sliders in step. A click reaches
// onWBRadioClicked, which works out the mode, applies it through setAWBChecked and then emits
// stateAutoWBChanged. The program calls setAWBChecked directly; checking a radio from code raises
// no clicked signal, so a mode set that way is shown without being reported back.
ZtROIWBPanel::ZtROIWBPanel(QWidget* owner) : ZtWBPanel(owner)
{
    init();
}

void ZtROIWBPanel::initWidgets()
{
    auto* layout = new QVBoxLayout;
    automaticRadio = new QRadioButton(lookupString("ids_glauto"));
    manual = new QRadioButton(lookupString("ids_mau"));
    region = new QRadioButton(lookupString("ids_roi"));
    auto* group = new QButtonGroup(this); // exclusive, none checked until a mode is known
    for (QRadioButton* radio : {automaticRadio, manual, region}) {
        group->addButton(radio);
        layout->addWidget(radio, 0, Qt::AlignLeft);
        connect(radio, &QRadioButton::clicked, this, &ZtROIWBPanel::onWBRadioClicked);
    }
    makeGainRows();
    layout->addWidget(red);
    layout->addWidget(green);
    layout->addWidget(blue);
    layout->addWidget(makeDefaultsButton());
    setBody(layout);
}

void ZtROIWBPanel::onWBRadioClicked()
{
    int mode = WB_MODE_MANUAL;
    // sender() is set only while a signal runs this slot; a direct call would fall through to
    // manual.
    if (sender() == automaticRadio)
        mode = WB_MODE_AUTO;
    else if (sender() == region)
        mode = WB_MODE_REGION;
    setAWBChecked(mode);
    emit stateAutoWBChanged(mode);
}

void ZtROIWBPanel::setDefaultEnabled(bool on)
{
    defaults->setEnabled(on);
}

void ZtROIWBPanel::setModeEnabled(bool on)
{
    for (QRadioButton* radio : {automaticRadio, manual, region})
        radio->setEnabled(on);
}

// A state outside 0 to 3 leaves the radios as they were but still locks the gain sliders, since
// only manual mode unlocks them.
void ZtROIWBPanel::setAWBChecked(int state)
{
    if (state == WB_MODE_MANUAL)
        manual->setChecked(true);
    else if (state == WB_MODE_AUTO || state == 3)
        automaticRadio->setChecked(true);
    else if (state == WB_MODE_REGION)
        region->setChecked(true);
    for (SliderRow* row : {red, green, blue})
        row->setSliderEnabled(state == WB_MODE_MANUAL);
}

bool ZtROIWBPanel::isManualMode()
{
    return manual->isChecked();
}

bool ZtROIWBPanel::isWBRectActive()
{
    return region->isChecked();
}
