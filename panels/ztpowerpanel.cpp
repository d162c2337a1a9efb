// The power-line frequency panel.
#include "ztpowerpanel.h"

#include "panelheader.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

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

void ZtPowerPanel::onClickedLightFrequency(bool checked)
{
    // The radio switched off by the change stays silent; the one switched on speaks.
    if (!checked)
        return;
    int index;
    float step;
    if (ac50->isChecked()) {
        index = 1;
        step = 10.0f;
    } else if (ac60->isChecked()) {
        index = 0;
        step = 8.333333f;
    } else {
        index = dc->isChecked() ? 2 : -1;
        step = 0.001f;
    }
    emit clickedLightFrequency(index, checked);
    emit expTimeStepChanged(step);
}

void ZtPowerPanel::setLightFrequency(int index, bool checked)
{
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
