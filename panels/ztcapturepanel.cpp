// The capture panel base: the controls every variant shows and the default operations.
#include "ztcapturepanel.h"

#include "startup.h"
#include "textdictionary.h"
#include "ztnavbar.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

// Does not call init(), because virtual calls made here would not reach a variant's overrides. The
// buttons and lists stay null until makeCaptureControls() has run.
ZtCapturePanel::ZtCapturePanel(QWidget* owner) : ZtPanel(nullptr), owner(owner) {}

void ZtCapturePanel::initTitle()
{
    iconPath = QStringLiteral(":/images/res.png");
    title = lookupString("ids_capres");
    header = new ZtNavBar(makeIcon(iconPath), title, owner);
}

// Must run before the button and list operations below, which use these pointers without testing
// them. The widgets have no parent until a variant puts them in its layout.
void ZtCapturePanel::makeCaptureControls()
{
    const QSize iconSize(dpiScaled(45), dpiScaled(45));
    snapButton = new QPushButton(QIcon(QStringLiteral(":/images/capture.png")), lookupString("ids_snap"));
    recordButton =
        new QPushButton(QIcon(QStringLiteral(":/images/record_start.png")), lookupString("ids_reco"));
    for (QPushButton* button : {snapButton, recordButton}) {
        button->setIconSize(iconSize);
        button->setFixedHeight(captureButtonHeight);
        // While a button is disabled its shortcut does nothing either, so F8 and F9 work only
        // after setCtrlEnabled() has enabled the buttons.
        button->setEnabled(false);
    }
    snapButton->setShortcut(QKeySequence(Qt::Key_F8));
    recordButton->setShortcut(QKeySequence(Qt::Key_F9));
    connect(snapButton, &QPushButton::clicked, this, &ZtCapturePanel::clickedBtnCapture);
    connect(recordButton, &QPushButton::clicked, this, &ZtCapturePanel::clickedBtnRecord);

    previewCombo = new QComboBox;
    snapCombo = new QComboBox;
    // A list reports -1 when it is cleared or loses its selection; the test keeps that from going
    // out as a resolution. Index 0 passes, as do changes made by the program.
    connect(previewCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index >= 0)
            emit curPrevResIndexChanged(index);
    });
    connect(snapCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index >= 0)
            emit curSnapResIndexChanged(index);
    });
}

void ZtCapturePanel::setCtrlEnabled(int which, bool enable)
{
    // Numbers outside the four shared groups are ignored, so a variant can handle its own numbers
    // and pass the rest on to this version.
    switch (which) {
    case SnapButton:
        snapButton->setEnabled(enable);
        break;
    case RecordButton:
        recordButton->setEnabled(enable);
        break;
    case StillList:
        snapCombo->setEnabled(enable);
        break;
    case PreviewList:
        previewCombo->setEnabled(enable);
        break;
    default:
        break;
    }
}

void ZtCapturePanel::clearResolutionLists()
{
    // Emptying a list that had a current entry reports -1, which the connections made in
    // makeCaptureControls() drop.
    previewCombo->clear();
    snapCombo->clear();
}

// From here to captureLightComp() are the neutral defaults, which let a caller use any variant
// without asking its type first.
void ZtCapturePanel::setAEChecked(bool) {}
bool ZtCapturePanel::isAEChecked()
{
    return false;
}
bool ZtCapturePanel::isTriggerMode()
{
    return false;
}
void ZtCapturePanel::setAETarget(int, int, int) {}
void ZtCapturePanel::setGain(int, int, int) {}
void ZtCapturePanel::setExpTimeSlider(int, int, int) {}
void ZtCapturePanel::setAETargetText(int) {}
void ZtCapturePanel::setExpTimeText(qint64) {}
void ZtCapturePanel::setGainText(int) {}
void ZtCapturePanel::setTriggerEnabled(bool, pCameraParam) {}
void ZtCapturePanel::setVideoMode(bool) {}
void ZtCapturePanel::resetTriggerButtons() {}
void ZtCapturePanel::setTriggerTime(quint64, quint64) {}
void ZtCapturePanel::fillTriggerSources(quint64, bool) {}
void ZtCapturePanel::setTriggerSource(int, bool) {}
void ZtCapturePanel::setTriggerNumber(int, bool) {}
// A 0 from this default looks the same as a real slider position of 0, so it does not tell whether
// the variant has such a slider.
int ZtCapturePanel::expTimeSliderPosition()
{
    return 0;
}
int ZtCapturePanel::gainSliderPosition()
{
    return 0;
}
quint64 ZtCapturePanel::triggerTime()
{
    return 0;
}
void ZtCapturePanel::setFocusRange(int, int, int) {}
void ZtCapturePanel::setLightRange(int, int, int) {}
void ZtCapturePanel::setSeriesRunning(const bool&) {}
int ZtCapturePanel::captureInterval()
{
    return 0;
}
int ZtCapturePanel::captureCount()
{
    return 0;
}
int ZtCapturePanel::captureTotalTime()
{
    return 0;
}
int ZtCapturePanel::captureLightComp()
{
    return 0;
}

void ZtCapturePanel::addPreviewResolution(QString text)
{
    // The first entry added to an empty list becomes current by itself and emits
    // curPrevResIndexChanged(0). A caller that wants to fill the list quietly has to block the
    // list's signals; the still list behaves alike.
    previewCombo->addItem(text);
}

void ZtCapturePanel::addSnapResolution(QString text)
{
    snapCombo->addItem(text);
}

void ZtCapturePanel::clearResolutionSelection()
{
    // Besides showing no choice, this makes the next selection count as a change: with entry 3
    // current, choosing 3 again emits nothing, but after this call it does.
    previewCombo->setCurrentIndex(-1);
    snapCombo->setCurrentIndex(-1);
}

void ZtCapturePanel::setPreviewResolutionIndex(int index)
{
    // Emits only when the index differs from the current one.
    previewCombo->setCurrentIndex(index);
}

void ZtCapturePanel::setSnapResolutionIndex(int index)
{
    snapCombo->setCurrentIndex(index);
}

void ZtCapturePanel::setRecording(bool recording)
{
    // Changes only the button's look: it emits nothing and leaves the enabled state alone, so it
    // can follow a recording that was started or stopped elsewhere.
    if (recording) {
        recordButton->setIcon(QIcon(QStringLiteral(":/images/record_stop.png")));
        recordButton->setText(lookupString("ids_stop"));
    } else {
        recordButton->setIcon(QIcon(QStringLiteral(":/images/record_start.png")));
        recordButton->setText(lookupString("ids_reco"));
    }
    // A text with a mnemonic would take the shortcut over.
    recordButton->setShortcut(QKeySequence(Qt::Key_F9));
}
