// Advanced tool bar: the stitching and depth-of-field toggles.
#include "ztadvbar.h"

#include "startup.h"
#include "textdictionary.h"

#include <QAction>

ZtAdvBar::ZtAdvBar(QWidget* parent) : QToolBar(parent)
{
    // Registration lets the mode travel as an argument of queued signal connections.
    qRegisterMetaType<eAdvMode>("eAdvMode");
    setIconSize(QSize(toolIconSize, toolIconSize));
    setAllowedAreas(Qt::TopToolBarArea);
    setFloatable(false);
    stitch = new QAction(QIcon(QStringLiteral(":/images/evf.svg")), lookupString("ids_stitch"), this);
    stitch->setShortcut(QKeySequence(Qt::ALT + Qt::Key_T));
    edf = new QAction(QIcon(QStringLiteral(":/images/edf.svg")), lookupString("ids_edf"), this);
    edf->setShortcut(QKeySequence(Qt::ALT + Qt::Key_F));
    addAction(stitch);
    addAction(edf);
    connect(stitch, &QAction::triggered, this, &ZtAdvBar::onEVFActionClicked);
    connect(edf, &QAction::triggered, this, &ZtAdvBar::onEDFActionClicked);
    setActionsEnabled(false);
}

void ZtAdvBar::onEVFActionClicked()
{
    const bool old = stitchOn;
    stitchOn = !old;
    // The old state drives the other button: turning stitching on (old is false) disables edf, and
    // turning it off (old is true) enables it again. This keeps the modes exclusive.
    edf->setEnabled(old);
    emit process(ADV_STITCH);
}

void ZtAdvBar::onEDFActionClicked()
{
    const bool old = edfOn;
    edfOn = !old;
    stitch->setEnabled(old);
    emit process(ADV_EDF);
}

// The flag is cleared before the signal, so a slot asking isStitching() or isEdfOn() already sees
// the mode as off. With neither mode on, nothing is emitted. The enabled states of the actions are
// left as they are.
void ZtAdvBar::stopProcess()
{
    if (stitchOn) {
        stitchOn = false;
        emit process(ADV_STITCH);
    } else if (edfOn) {
        edfOn = false;
        emit process(ADV_EDF);
    }
}

void ZtAdvBar::setActionsEnabled(bool enabled)
{
    stitch->setEnabled(enabled);
    edf->setEnabled(enabled);
}
