// The colour or grey mode panel.
#include "ztchromapanel.h"

#include "panelheader.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

// Shows colour, grey and negative as exclusive radio buttons and sends one signal per click, with
// the checked button's group id (0, 1 or 2) and whether colour is chosen. The same buttons are set
// from outside through setColorChecked().
ZtChromaPanel::ZtChromaPanel(QWidget* owner, int mode) : ZtPanel(nullptr), owner(owner), mode(mode)
{
    init();
}

void ZtChromaPanel::initTitle()
{
    makePanelHeader(this, ":/images/mode.png", "ids_colorgray", owner);
}

void ZtChromaPanel::initWidgets()
{
    color = new QRadioButton(lookupString("IDD_CAMERAMODE.color"));
    gray = new QRadioButton(lookupString("IDD_CAMERAMODE.gray"));
    // Given a parent at once: with mode 0 it joins no layout, so nothing else would own and delete
    // it.
    negative = new QRadioButton(lookupString("IDD_CAMERAMODE.neg"), this);
    group = new QButtonGroup(this);
    group->addButton(color, 0);
    group->addButton(gray, 1);
    group->addButton(negative, 2);
    color->setChecked(true);
    auto* layout = new QVBoxLayout;
    layout->addWidget(color);
    layout->addWidget(gray);
    if (mode != 0)
        layout->addWidget(negative);
    else
        negative->hide(); // kept in the group, never shown
    for (QRadioButton* radio : {color, gray, negative})
        connect(radio, &QRadioButton::clicked, this, &ZtChromaPanel::onClickedColorMode);
    body = new QGroupBox;
    body->setLayout(layout);
}

void ZtChromaPanel::onClickedColorMode()
{
    emit clickedColorMode(group->checkedId(), color->isChecked());
}

void ZtChromaPanel::setColorChecked(bool colour)
{
    // The group is exclusive, so checking one button clears the others; false selects grey even
    // when negative was checked.
    if (colour)
        color->setChecked(true);
    else
        gray->setChecked(true);
}
