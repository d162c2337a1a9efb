// The automatic white-balance panel.
#include "ztawbpanel.h"

#include "checkrow.h"
#include "sliderrow.h"
#include "textdictionary.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

ZtAWBPanel::ZtAWBPanel(QWidget* owner) : ZtWBPanel(owner)
{
    // Called from this constructor's body, where virtual calls already reach this class's
    // overrides; from a base constructor they would not.
    init();
}

void ZtAWBPanel::initWidgets()
{
    auto* layout = new QVBoxLayout;
    automatic = new CheckRow(lookupString("ids_auto"));
    // Starts disabled, and setButtonsEnabled() does not change that: it touches only the defaults
    // button.
    automatic->checkBox()->setEnabled(false);
    connect(automatic->checkBox(), &QCheckBox::stateChanged, this, &ZtAWBPanel::onStateChangedAWB);
    layout->addWidget(automatic);
    layout->addWidget(makeTemperatureRow());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(makeDefaultsButton());
    layout->addLayout(buttons);
    setBody(layout);
}

void ZtAWBPanel::onStateChangedAWB(int state)
{
    // Qt reports a checked box as 2, which goes out as 1.
    emit stateAutoWBChanged(state != 0 ? 1 : 0);
}

void ZtAWBPanel::setButtonsEnabled(bool on)
{
    defaults->setEnabled(on);
}

void ZtAWBPanel::setAWBChecked(int state)
{
    automatic->setChecked(state != 0);
    // The temperature is adjustable only in manual mode: state 1 disables it, state 0 enables it.
    setTempEnabled(state == 0);
}

bool ZtAWBPanel::isAWBChecked()
{
    return automatic->isChecked();
}
