// The temperature and tint white-balance panel.
#include "zttwbpanel.h"

#include "sliderrow.h"
#include "textdictionary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ZtTWBPanel::ZtTWBPanel(QWidget* owner) : ZtWBPanel(owner)
{
    // Runs in this constructor because virtual calls made while ZtWBPanel is still being
    // constructed would not reach this class's initWidgets.
    init();
}

void ZtTWBPanel::initWidgets()
{
    auto* layout = new QVBoxLayout;
    layout->addWidget(makeTemperatureRow());
    layout->addWidget(makeTintRow());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(makeOnePushButton());
    buttons->addWidget(makeDefaultsButton());
    layout->addLayout(buttons);
    auto* note = new QLabel(lookupString("IDD_CAMERAWB.com"));
    note->setWordWrap(true);
    layout->addWidget(note);
    setBody(layout);
}

// Replaces the base version, which does nothing. Both pointers are used unchecked, so initWidgets
// must have made the two buttons first.
void ZtTWBPanel::setButtonsEnabled(bool on)
{
    onePush->setEnabled(on);
    defaults->setEnabled(on);
}
