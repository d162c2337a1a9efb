// The standard capture panel.
#include "ztncapturepanel.h"

#include "textdictionary.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Arranges capture controls that the caller has already created, and only adds them to the given
// layout; the widget that layout is installed on becomes their parent. ZtNCapturePanel reaches
// this through init() in its constructor: initWidgets() makes the controls, has them arranged here
// and puts the layout into the panel's body.
void layOutCaptureControls(QVBoxLayout* layout, QPushButton* snap, QPushButton* record, QComboBox* preview,
                           QComboBox* still)
{
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(snap);
    buttons->addWidget(record);
    layout->addLayout(buttons);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(lookupString("IDD_CAMERATRIGGER.live")), 0, 0,
                    Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(preview, 0, 1, 1, 5);
    grid->addWidget(new QLabel(lookupString("ids_snap") + QLatin1Char(':')), 1, 0,
                    Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(still, 1, 1, 1, 5);
    layout->addLayout(grid);
}

ZtNCapturePanel::ZtNCapturePanel(QWidget* owner) : ZtCapturePanel(owner)
{
    init();
}

void ZtNCapturePanel::initWidgets()
{
    // Must come first, as it fills the button and list members used below.
    makeCaptureControls();
    auto* layout = new QVBoxLayout;
    layOutCaptureControls(layout, snapButton, recordButton, previewCombo, snapCombo);
    body = new QGroupBox;
    body->setLayout(layout);
}
