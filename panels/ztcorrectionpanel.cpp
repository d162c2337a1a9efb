// The shared form of the correction panels.
#include "ztcorrectionpanel.h"

#include "checkrow.h"
#include "panelheader.h"
#include "spinrow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// Lays out the shared form and turns its two inputs, the capture button and the enable box, into
// the virtual calls captureClicked() and statusChanged() that each derived panel answers. The icon
// and key pointers are kept, not copied, so their strings must stay alive until the widgets are
// built.
ZtCorrectionPanel::ZtCorrectionPanel(QWidget* parent, const char* iconPath, const char* titleKey,
                                     const char* tipKey)
    : ZtPanel(nullptr), parentWidget(parent), icon(iconPath), titleKey(titleKey), tipKey(tipKey)
{}

void ZtCorrectionPanel::initTitle()
{
    makePanelHeader(this, icon, titleKey, parentWidget);
}

void ZtCorrectionPanel::initWidgets()
{
    capture = new QPushButton(lookupString("ids_capture"));
    enable = new CheckRow(lookupString("ids_en"));
    // Starts locked, until setEnableAllowed(true) is called.
    enable->checkBox()->setEnabled(false);
    frames = new SpinRow(lookupString("ids_qu"), 1, 99, 10);
    progress = new QLabel;
    // The lambda drops the button's checked argument and reaches the derived panel's override at
    // the time of the click.
    connect(capture, &QPushButton::clicked, this, [this] { captureClicked(); });
    connect(enable->checkBox(), &QCheckBox::stateChanged, this, &ZtCorrectionPanel::onStatusChanged);

    auto* grid = new QGridLayout;
    grid->addWidget(enable, 0, 0, 1, 7, Qt::AlignLeft);
    grid->addWidget(progress, 0, 7, Qt::AlignRight);
    grid->addWidget(capture, 1, 0, 1, 4, Qt::AlignLeft);
    grid->addWidget(frames, 1, 5, 1, 4, Qt::AlignRight);
    auto* layout = new QVBoxLayout;
    layout->addLayout(grid);
    // Without a key tip stays null, so tipLabel() can return null.
    if (tipKey) {
        tip = new QLabel(lookupString(tipKey));
        tip->setWordWrap(true);
        layout->addWidget(tip);
    }
    body = new QGroupBox;
    body->setLayout(layout);
}

void ZtCorrectionPanel::onStatusChanged(int state)
{
    // Only a full check counts as on; a partially checked state is reported as off.
    statusChanged(state == Qt::Checked);
}

int ZtCorrectionPanel::quantity() const
{
    return frames->value();
}

void ZtCorrectionPanel::setCaptureText(QString text)
{
    capture->setText(text);
}

void ZtCorrectionPanel::setProgressText(QString text)
{
    progress->setText(text);
}

void ZtCorrectionPanel::setEnableChecked(bool on)
{
    enable->setChecked(on);
}

void ZtCorrectionPanel::setEnableAllowed(bool on)
{
    // Locks the box alone and leaves its check mark as it is.
    enable->checkBox()->setEnabled(on);
}
