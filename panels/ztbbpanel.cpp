// The black-balance panel.
#include "ztbbpanel.h"

#include "panelheader.h"
#include "sliderrow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

ZtBBPanel::ZtBBPanel(QWidget* owner) : ZtPanel(nullptr), owner(owner)
{
    // The member owner is already set when this body runs, so initTitle() can hand it to the
    // header. The base gets no parent widget.
    init();
}

void ZtBBPanel::initTitle()
{
    makePanelHeader(this, ":/images/bb.png", "ids_blackbalance", owner);
}

void ZtBBPanel::initWidgets()
{
    auto* layout = new QVBoxLayout;
    // Builds, connects and places one colour row, so the four rows differ only in caption and
    // slot. They appear in the order of the calls below.
    const auto makeRow = [&](const char* key, void (ZtBBPanel::*slot)(int)) {
        auto* row = new SliderRow(lookupString(key), QStringLiteral("0"), 0, 99, 0);
        // Listens to the slider itself and not to the row's valueEdited, so positions set by the
        // program are sent as well: setRedValue(10) on a row at 0 emits valueBBRedChanged(10) and
        // updates the text.
        connect(row->slider(), &QSlider::valueChanged, this, slot);
        layout->addWidget(row);
        return row;
    };
    // The slots use these members, which are still null while makeRow() runs. That works because
    // the row sets its starting value before the connection exists, so no slot is called before
    // the assignment.
    red = makeRow("ids_red", &ZtBBPanel::onValueChangedBBRed);
    green = makeRow("ids_green", &ZtBBPanel::onValueChangedBBGreen);
    blue = makeRow("ids_blue", &ZtBBPanel::onValueChangedBBBlue);
    gray = makeRow("ids_gray", &ZtBBPanel::onValueChangedBBGray);
    onePush = new QPushButton(lookupString("ids_blackbalance"));
    defaults = new QPushButton(lookupString("ids_defaults"));
    connect(onePush, &QPushButton::clicked, this, &ZtBBPanel::clickedBB);
    connect(defaults, &QPushButton::clicked, this, &ZtBBPanel::clickedBBDft);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(onePush);
    buttons->addWidget(defaults);
    layout->addLayout(buttons);
    body = new QGroupBox;
    body->setLayout(layout);
}

void ZtBBPanel::onHideStatusChanged()
{
    emit bbPanelHideStatusChanged(2);
}

void ZtBBPanel::onValueChangedBBRed(int value)
{
    // The signal goes out before the text changes: a directly connected receiver already gets the
    // new number from redValue() but still finds the old text in the row. The other three colours
    // keep the same order.
    emit valueBBRedChanged(value);
    red->setValueText(QString::number(value));
}

void ZtBBPanel::onValueChangedBBGreen(int value)
{
    emit valueBBGreenChanged(value);
    green->setValueText(QString::number(value));
}

void ZtBBPanel::onValueChangedBBBlue(int value)
{
    emit valueBBBlueChanged(value);
    blue->setValueText(QString::number(value));
}

void ZtBBPanel::onValueChangedBBGray(int value)
{
    emit valueBBGrayChanged(value);
    gray->setValueText(QString::number(value));
}

int ZtBBPanel::redValue() const
{
    return red->value();
}
int ZtBBPanel::greenValue() const
{
    return green->value();
}
int ZtBBPanel::blueValue() const
{
    return blue->value();
}
int ZtBBPanel::grayValue() const
{
    return gray->value();
}

void ZtBBPanel::setRedRange(int min, int max)
{
    // Sets the range directly, so (0, 0) is applied here where setRangeByRule() would ignore it. A
    // range that excludes the current position moves the handle and sends the result: at 90, a new
    // maximum of 50 emits 50.
    red->slider()->setRange(min, max);
}
void ZtBBPanel::setGreenRange(int min, int max)
{
    green->slider()->setRange(min, max);
}
void ZtBBPanel::setBlueRange(int min, int max)
{
    blue->slider()->setRange(min, max);
}
void ZtBBPanel::setGrayRange(int min, int max)
{
    gray->slider()->setRange(min, max);
}

void ZtBBPanel::setRedValue(int value)
{
    // A value equal to the current position emits nothing, and one outside the range is held at
    // its nearest end.
    red->setValue(value);
}
void ZtBBPanel::setGreenValue(int value)
{
    green->setValue(value);
}
void ZtBBPanel::setBlueValue(int value)
{
    blue->setValue(value);
}
void ZtBBPanel::setGrayValue(int value)
{
    gray->setValue(value);
}

void ZtBBPanel::showGrayOnly()
{
    // Hiding changes only what is seen: the hidden rows keep their values, and setting them still
    // emits their signals.
    red->hide();
    green->hide();
    blue->hide();
    gray->show();
}

void ZtBBPanel::showRgbOnly()
{
    red->show();
    green->show();
    blue->show();
    gray->hide();
}
