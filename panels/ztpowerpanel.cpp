// The power-line frequency panel.
#include "ztpowerpanel.h"

#include "panelheader.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

// Offers three kinds of lighting as radio buttons and turns the choice into a frequency code and
// an exposure step. A click and a call of setLightFrequency both end in the radios' toggled
// signal, so a choice made by the program is announced just like the user's.
ZtPowerPanel::ZtPowerPanel(QWidget* owner) : ZtPanel(nullptr), owner(owner)
{
    init();
}

void ZtPowerPanel::initTitle()
{
    makePanelHeader(this, ":/images/light.png", "ids_power", owner);
}

void ZtPowerPanel::initWidgets()
{
    ac50 = new QRadioButton(lookupString("IDD_CAMERALS.ac50"));
    ac60 = new QRadioButton(lookupString("IDD_CAMERALS.ac60"));
    dc = new QRadioButton(lookupString("IDD_CAMERALS.dc"));
    auto* description = new QLabel(lookupString("IDD_CAMERALS.desc"));
    description->setWordWrap(true);
    auto* layout = new QVBoxLayout;
    for (QRadioButton* radio : {ac50, ac60, dc}) {
        connect(radio, &QRadioButton::toggled, this, &ZtPowerPanel::onClickedLightFrequency);
        layout->addWidget(radio);
    }
    layout->addWidget(description);
    body = new QGroupBox;
    body->setLayout(layout);
}

float ZtPowerPanel::exposureStep(int index)
{
    // Mains light peaks twice per period: 1000 / (2 * 60) gives 8.333 ms and 1000 / (2 * 50) gives
    // 10 ms.
    switch (index) {
    case 0:
        return 8.333333f;
    case 1:
        return 10.0f;
    default:
        return 0.001f;
    }
}

void ZtPowerPanel::onClickedLightFrequency(bool checked)
{
    // The radio switched off by the change stays silent; the one switched on speaks.
    if (!checked)
        return;
    // The codes don't follow the order on screen: AC 50 Hz is the first radio but code 1, so it
    // sends 1 and then 10 ms.
    const int index = ac50->isChecked() ? 1 : ac60->isChecked() ? 0 : dc->isChecked() ? 2 : -1;
    emit clickedLightFrequency(index, checked);
    emit expTimeStepChanged(exposureStep(index));
}

void ZtPowerPanel::setLightFrequency(int index, bool checked)
{
    // Qt won't uncheck the checked radio of an exclusive set, so false leaves the current choice
    // in place.
    switch (index) {
    case 0:
        ac60->setChecked(checked);
        break;
    case 1:
        ac50->setChecked(checked);
        break;
    case 2:
        dc->setChecked(checked);
        break;
    default:
        break;
    }
}
