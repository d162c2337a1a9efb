// The black-level panel.
#include "ztblacklevelpanel.h"

#include "panelheader.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

ZtBlackLevelPanel::ZtBlackLevelPanel(QWidget* owner) : ZtPanel(nullptr), owner(owner)
{
    init();
}

void ZtBlackLevelPanel::initTitle()
{
    makePanelHeader(this, ":/images/blacklevel.png", "ids_bl", owner);
}

void ZtBlackLevelPanel::initWidgets()
{
    slider = new QSlider(Qt::Horizontal);
    slider->setMaximumHeight(16);
    // The upper end matches the starting text of maxLabel. The two are not linked, so whoever
    // changes the range must also rewrite that label.
    slider->setRange(0, 31);
    slider->setTickInterval(1);
    slider->setValue(0);
    // The panel's one quantity, with no caption of its own.
    slider->setAccessibleName(lookupString("ids_bl"));
    // Signal to signal, connected after the starting value so that construction emits nothing.
    // Later moves by the program are passed on just like the user's, and valueLabel is not updated
    // here.
    connect(slider, &QSlider::valueChanged, this, &ZtBlackLevelPanel::sliderValChanged);
    valueLabel = new QLabel(QStringLiteral("0"));
    maxLabel = new QLabel(QStringLiteral("31"));

    auto* layout = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(valueLabel);
    auto* ends = new QHBoxLayout;
    // The lower end is a fixed 0 with no member to reach it; only the maximum can be relabelled.
    ends->addWidget(new QLabel(QStringLiteral("0")));
    ends->addStretch();
    ends->addWidget(maxLabel);
    // Top to bottom: the value, the two range ends, then the slider.
    layout->addLayout(top);
    layout->addLayout(ends);
    layout->addWidget(slider);
    body = new QGroupBox;
    body->setLayout(layout);
}
