// The panel base: assembly of header and body, collapsing and the folded mode.
#include "ztpanel.h"

#include "startup.h"
#include "ztnavbar.h"

#include <QGroupBox>
#include <QVBoxLayout>

ZtPanel::ZtPanel(QWidget* parent) : QWidget(parent, Qt::WindowFlags())
{
    setAutoFillBackground(true);
}

ZtPanel::~ZtPanel() = default;

void ZtPanel::init()
{
    initTitle();
    if (header)
        connect(header, &ZtNavBar::switchHideStatus, this, &ZtPanel::hideGroupBox);
    initWidgets();

    panelLayout = new QVBoxLayout;
    if (header) {
        header->setStyleSheet(QStringLiteral("background-color: rgb(190, 190, 190);"));
        panelLayout->addWidget(header);
    }
    if (body) {
        body->setAlignment(Qt::AlignTop);
        body->setStyleSheet(QStringLiteral(";"));
        panelLayout->addWidget(body);
    }
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    setLayout(panelLayout);
    setStyleSheet(QStringLiteral("color:rgb(38, 38, 38);"));
    // The unfolded width limit holds from the start, not only after a first setFolded.
    setMaximumWidth(dpiScaled(640));
}

void ZtPanel::hideGroupBox()
{
    if (folded)
        return;
    collapsed = !collapsed;
    if (body)
        body->setVisible(!collapsed);
    if (header)
        header->updateCollapseIcon(collapsed);
    onHideStatusChanged();
}

void ZtPanel::applyFoldedLook()
{
    // A collapsed panel shows its body while folded: it is the only thing in the pop-up.
    if (body)
        body->setVisible(folded || !collapsed);
    setMaximumWidth(dpiScaled(folded ? 320 : 640));
}

void ZtPanel::setFolded(bool bFolder)
{
    folded = bFolder;
    if (header)
        header->setFolded(bFolder);
    applyFoldedLook();
}

void ZtPanel::toggleFolded()
{
    folded = !folded;
    if (header)
        header->setFolded(folded);
    applyFoldedLook();
}

void ZtPanel::setBodyEnabled(bool enable)
{
    bodyEnabled = enable;
    applyBodyEnabled();
}

void ZtPanel::setBodyHeld(bool held)
{
    bodyHeld = held;
    applyBodyEnabled();
}

void ZtPanel::applyBodyEnabled()
{
    if (body)
        body->setEnabled(bodyEnabled && !bodyHeld);
}

QIcon ZtPanel::makeIcon(QString path)
{
    QIcon icon;
    icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(path, QSize(), QIcon::Disabled, QIcon::Off);
    return icon;
}
