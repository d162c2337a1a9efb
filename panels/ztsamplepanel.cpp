// The sampling panel.
#include "ztsamplepanel.h"

#include "panelheader.h"
#include "radiopair.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

// Shows two radio buttons and turns a click on either into clickedSubSample, with the mode that
// pairMode reads from the pair. Only clicks are connected, so setSubsampleMode can move the radios
// without emitting that signal.
ZtSamplePanel::ZtSamplePanel(QWidget* parent) : ZtPanel(nullptr), parentWidget(parent)
{
    init();
}

void ZtSamplePanel::initTitle()
{
    makePanelHeader(this, ":/images/sample.png", "ids_sampling", parentWidget);
}

void ZtSamplePanel::initWidgets()
{
    bin = new QRadioButton(lookupString("ids_bin"));
    skip = new QRadioButton(lookupString("ids_skip"));
    connect(bin, &QRadioButton::clicked, this, &ZtSamplePanel::onClickedSubsample);
    connect(skip, &QRadioButton::clicked, this, &ZtSamplePanel::onClickedSubsample);
    auto* layout = new QVBoxLayout;
    layout->addWidget(bin);
    layout->addWidget(skip);
    body = new QGroupBox;
    body->setLayout(layout);
}

void ZtSamplePanel::onClickedSubsample(bool checked)
{
    emit clickedSubSample(pairMode(bin, skip), checked);
}

void ZtSamplePanel::setSubsampleMode(int mode, bool checked)
{
    // A mode the pair accepts leaves the body's enabled state as it is; this method does not
    // switch it back on.
    if (!setPairMode(bin, skip, mode, checked))
        setBodyEnabled(false);
}
