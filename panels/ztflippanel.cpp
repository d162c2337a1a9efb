// The flip panel.
#include "ztflippanel.h"

#include "checkrow.h"
#include "panelheader.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

// Shows two independent check boxes and relays each user click as a signal with the new state. The
// setters work on the rows that initWidgets creates, so they must not run before it.
ZtFlipPanel::ZtFlipPanel(QWidget* parent) : ZtPanel(nullptr), parentWidget(parent)
{
    init();
}

void ZtFlipPanel::initTitle()
{
    makePanelHeader(this, ":/images/flip.png", "ids_flip", parentWidget);
}

void ZtFlipPanel::initWidgets()
{
    horizontal = new CheckRow(lookupString("ids_horz"));
    vertical = new CheckRow(lookupString("ids_vert"));
    // clicked is not emitted by setChecked, unlike toggled, so a state set from code does not
    // return as a user's request.
    connect(horizontal->checkBox(), &QCheckBox::clicked, this, &ZtFlipPanel::clickedHFlip);
    connect(vertical->checkBox(), &QCheckBox::clicked, this, &ZtFlipPanel::clickedVFlip);
    auto* layout = new QVBoxLayout;
    layout->addWidget(horizontal);
    layout->addWidget(vertical);
    body = new QGroupBox;
    body->setLayout(layout);
}

void ZtFlipPanel::setHFlipEnabled(bool on)
{
    horizontal->checkBox()->setEnabled(on);
}
void ZtFlipPanel::setVFlipEnabled(bool on)
{
    vertical->checkBox()->setEnabled(on);
}
void ZtFlipPanel::setHFlipChecked(bool on)
{
    horizontal->setCheckedQuietly(on);
}
void ZtFlipPanel::setVFlipChecked(bool on)
{
    vertical->setCheckedQuietly(on);
}
