// The frame speed and bandwidth panel.
#include "ztframepanel.h"

#include "panelheader.h"
#include "rangerule.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

namespace {

// Keeps two sets of speed controls in one grid and shows one set at a time. showSpeedLevels and
// showPreciseFrameRate each hide what the other shows; until one of them runs, neither set has
// been hidden. Moves of the level and bandwidth sliders go out as signals, and because
// valueChanged is the source, moves made from code go out too.
QSlider* makeSlider()
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setMaximumHeight(16);
    return slider;
}

} // namespace

ZtFramePanel::ZtFramePanel(QWidget* owner) : ZtPanel(nullptr), owner(owner)
{
    init();
}

void ZtFramePanel::initTitle()
{
    makePanelHeader(this, ":/images/speed.png", "ids_framerate", owner);
}

void ZtFramePanel::initWidgets()
{
    speed = makeSlider();
    speed->setRange(0, 3);
    speed->setTickInterval(1);
    speed->setTickPosition(QSlider::TicksAbove);
    connect(speed, &QSlider::valueChanged, this, &ZtFramePanel::onValueChangedFrameSpeedLevel);
    speed->setAccessibleName(lookupString("ids_framerate"));
    preciseSlider = makeSlider();
    bandwidthSlider = makeSlider();
    bandwidthSlider->setRange(0, 100);
    bandwidthSlider->setTickInterval(1);
    // Set before the connection below, so the start value of 100 sends no valueBandWidthChanged.
    // The label texts of 100% match it; a later move does not rewrite them here.
    bandwidthSlider->setValue(100);
    connect(bandwidthSlider, &QSlider::valueChanged, this, &ZtFramePanel::valueBandWidthChanged);

    lowLabel = new QLabel(lookupString("ids_low"));
    highLabel = new QLabel(lookupString("ids_high"));
    bandwidthNameLabel = new QLabel(lookupString("ids_bandw"));
    bandwidthSlider->setAccessibleName(bandwidthNameLabel->text());
    bandwidthValueLabel = new QLabel(QStringLiteral("100%"));
    bandwidthMaxLabel = new QLabel(QStringLiteral("100%"));
    frameRateNameLabel = new QLabel(lookupString("ids_framerate"));
    preciseSlider->setAccessibleName(frameRateNameLabel->text());
    frameRateValueLabel = new QLabel;
    frameRateRangeLabel = new QLabel;
    auto* description = new QLabel(lookupString("IDD_CAMERASPEED.com"));
    description->setWordWrap(true);

    const auto labelRow = [](QLabel* name, QLabel* value, QLabel* end) {
        auto* row = new QHBoxLayout;
        row->addWidget(name);
        row->addStretch();
        row->addWidget(value);
        row->addStretch();
        row->addWidget(end);
        return row;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(lowLabel, 0, 0, Qt::AlignLeft);
    grid->addWidget(highLabel, 0, 7, Qt::AlignRight);
    grid->addWidget(speed, 1, 0, 1, 8);
    grid->addLayout(labelRow(bandwidthNameLabel, bandwidthValueLabel, bandwidthMaxLabel), 2, 0, 1, 8);
    grid->addWidget(bandwidthSlider, 3, 0, 1, 8);
    grid->addLayout(labelRow(frameRateNameLabel, frameRateValueLabel, frameRateRangeLabel), 4, 0, 1, 8);
    grid->addWidget(preciseSlider, 5, 0, 1, 8);
    grid->addWidget(description, 6, 0, 4, 8);
    body = new QGroupBox;
    // Makes body the parent of the widgets, including those in the nested rows. They are created
    // without one, and show() on a parentless widget would open a window.
    body->setLayout(grid);
}

void ZtFramePanel::onValueChangedFrameSpeedLevel(int value)
{
    emit valueFrameSpeedChanged(value);
}

void ZtFramePanel::setFrameSpeed(int value, int min, int max)
{
    // The range must come first because setValue clamps to the range in force: with 0 to 3 still
    // set, a level of 4 from a new range 0 to 4 would end as 3.
    applyRange(speed, min, max);
    speed->setValue(value);
}

void ZtFramePanel::showSpeedLevels()
{
    // The casts give the list one element type; a braced mix of QSlider* and QLabel* would not
    // deduce. The description is in neither list, so both modes leave it as it is.
    for (QWidget* w :
         {static_cast<QWidget*>(speed), static_cast<QWidget*>(lowLabel), static_cast<QWidget*>(highLabel)})
        w->show();
    for (QWidget* w : std::initializer_list<QWidget*>{
             preciseSlider, bandwidthSlider, bandwidthNameLabel, bandwidthValueLabel, bandwidthMaxLabel,
             frameRateNameLabel, frameRateValueLabel, frameRateRangeLabel})
        w->hide();
}

void ZtFramePanel::showPreciseFrameRate()
{
    for (QWidget* w :
         {static_cast<QWidget*>(speed), static_cast<QWidget*>(lowLabel), static_cast<QWidget*>(highLabel)})
        w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{
             preciseSlider, bandwidthSlider, bandwidthNameLabel, bandwidthValueLabel, bandwidthMaxLabel,
             frameRateNameLabel, frameRateValueLabel, frameRateRangeLabel})
        w->show();
}
