// The conversion-gain panel.
#include "ztgainpanel.h"

#include "panelheader.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

// Translates between gain codes and radio buttons in both directions. A click sends the code of
// the checked button; setGainMode first picks the buttons to show, then checks one, which sends
// nothing because only clicked is connected.
ZtGainPanel::ZtGainPanel(QWidget* parent) : ZtPanel(nullptr), parentWidget(parent)
{
    init();
}

void ZtGainPanel::initTitle()
{
    makePanelHeader(this, ":/images/cg.png", "ids_cvtgain", parentWidget);
}

void ZtGainPanel::initWidgets()
{
    hcg = new QRadioButton(QStringLiteral("HCG"));
    lcg = new QRadioButton(QStringLiteral("LCG"));
    hdr = new QRadioButton(QStringLiteral("HDR"));
    mcg = new QRadioButton(QStringLiteral("MCG"));
    auto* layout = new QVBoxLayout;
    for (QRadioButton* radio : {hcg, mcg, lcg, hdr}) {
        connect(radio, &QRadioButton::clicked, this, &ZtGainPanel::onClickedGain);
        layout->addWidget(radio);
    }
    body = new QGroupBox;
    body->setLayout(layout);
}

void ZtGainPanel::onClickedGain(bool checked)
{
    // Stays -1 when no button is checked. HDR and MCG can share code 2 because setGainMode never
    // shows both.
    int mode = -1;
    if (lcg->isChecked())
        mode = 0;
    else if (hcg->isChecked())
        mode = 1;
    else if (hdr->isChecked() || mcg->isChecked())
        mode = 2;
    emit clickedGain(mode, checked);
}

void ZtGainPanel::setGainMode(int set, int value, bool checked)
{
    if (set < 0 || set > 2)
        return;
    hdr->setVisible(set == 2);
    mcg->setVisible(set == 1);
    QRadioButton* third = set == 1 ? mcg : set == 2 ? hdr : nullptr;
    // third is null in set 0, so value 2 there finds no button and the body is disabled; in set 1
    // the same value picks MCG.
    QRadioButton* chosen = value == 0 ? lcg : value == 1 ? hcg : value == 2 ? third : nullptr;
    if (!chosen) {
        setBodyEnabled(false);
        return;
    }
    for (QRadioButton* radio : {hcg, lcg, third})
        if (radio && radio != chosen)
            radio->setChecked(!checked);
    chosen->setChecked(checked);
}
