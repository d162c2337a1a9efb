// The heating panel.
#include "ztheatpanel.h"

#include "panelheader.h"
#include "rangerule.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

// Shows a slider between an off and a high label and emits heatvalchanged when its value changes.
// The source is valueChanged, so a level written by setHeatLevel is sent too if it differs.
ZtHeatPanel::ZtHeatPanel(QWidget* parent) : ZtPanel(nullptr), parentWidget(parent)
{
    init();
}

void ZtHeatPanel::initTitle()
{
    makePanelHeader(this, ":/images/heat.png", "ids_heat", parentWidget);
}

void ZtHeatPanel::initWidgets()
{
    heat = new QSlider(Qt::Horizontal);
    heat->setRange(0, 5);
    heat->setTickPosition(QSlider::TicksAbove);
    heat->setTickInterval(1);
    heat->setAccessibleName(lookupString("ids_heat"));
    connect(heat, &QSlider::valueChanged, this, &ZtHeatPanel::heatvalchanged);
    auto* ends = new QHBoxLayout;
    ends->addWidget(new QLabel(lookupString("ids_off")));
    ends->addStretch();
    ends->addWidget(new QLabel(lookupString("ids_high")));
    auto* layout = new QVBoxLayout;
    layout->addLayout(ends);
    layout->addWidget(heat);
    body = new QGroupBox;
    body->setLayout(layout);
}

void ZtHeatPanel::setHeatLevel(int value, int min, int max)
{
    // Range before value, since QSlider clamps: under the initial 0 to 5, a level of 8 would be
    // stored as 5.
    applyRange(heat, min, max);
    heat->setValue(value);
}
