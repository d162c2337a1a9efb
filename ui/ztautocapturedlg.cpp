// The time-lapse dialog.
#include "ztautocapturedlg.h"

#include "textdictionary.h"
#include "ztsavepanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

// CustomizeWindowHint drops the default window decorations, leaving just the title and the close
// button that are named beside it.
ZtAutoCaptureDlg::ZtAutoCaptureDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(lookupString("IDD_AUTO.tl"));
    savePage = new ZtSavePanel(false);
    everyFrameRadio = new QRadioButton(lookupString("IDD_AUTO.ef"));
    intervalRadio = new QRadioButton(lookupString("IDD_AUTO.time"));
    intervalRadio->setChecked(true);
    intervalSpin = new QSpinBox;
    // Starting at 1 keeps 0 free, which interval() returns for the every-frame choice.
    intervalSpin->setRange(1, 3600);
    intervalSpin->setValue(5);
    countCheck = new QCheckBox(lookupString("IDD_AUTO.tt"));
    countCheck->setChecked(true);
    countSpin = new QSpinBox;
    countSpin->setRange(1, 9999);
    countSpin->setValue(10);

    // The spin box can be edited only while the interval choice is active. The initial checks
    // above happen before these connections, which is fine because a new spin box is enabled
    // already.
    const auto followRadios = [this] { intervalSpin->setEnabled(intervalRadio->isChecked()); };
    connect(everyFrameRadio, &QRadioButton::toggled, this, followRadios);
    connect(intervalRadio, &QRadioButton::toggled, this, followRadios);
    connect(countCheck, &QCheckBox::toggled, countSpin, &QSpinBox::setEnabled);

    auto* saveBox = new QGroupBox;
    auto* saveLayout = new QVBoxLayout(saveBox);
    saveLayout->addWidget(savePage);
    auto* schedule = new QGroupBox(lookupString("IDD_AUTO.cm"));
    auto* grid = new QGridLayout(schedule);
    // Placing both radio buttons in this grid gives them the same parent, the group box, and that
    // is what makes them mutually exclusive.
    grid->addWidget(everyFrameRadio, 0, 0);
    grid->addWidget(intervalRadio, 1, 0);
    grid->addWidget(intervalSpin, 1, 1);
    grid->addWidget(countCheck, 2, 0);
    grid->addWidget(countSpin, 2, 1);

    cancel = new QPushButton(lookupString("ids_cancel"));
    ok = new QPushButton(lookupString("ids_ok"));
    connect(ok, &QPushButton::released, this, &QDialog::accept);
    connect(cancel, &QPushButton::released, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(saveBox);
    layout->addWidget(schedule);
    layout->addLayout(buttons);
    // This has to come after the layouts are filled, since the size hint is computed from their
    // contents.
    setFixedSize(sizeHint());
}

// With the defaults this returns 5; with the every-frame choice it returns 0, whatever the
// disabled spin box still holds.
int ZtAutoCaptureDlg::interval() const
{
    return intervalRadio->isChecked() ? intervalSpin->value() : 0;
}

// Gives 10 with the defaults and 0 when the box is unchecked. The spin box starts at 1, so 0
// cannot be a number the user entered.
int ZtAutoCaptureDlg::count() const
{
    return countCheck->isChecked() ? countSpin->value() : 0;
}
