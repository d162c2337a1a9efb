// ZtCtrlPanel: the panel column, the camera list, opening and closing the camera, device
// changes and the stored panel states.
#include "ztctrlpanel.h"

#include "appidentity.h"
#include "ctrlpanelhost.h"
#include "sdkfunctiontable.h"
#include "settingsaccess.h"
#include "startup.h"
#include "textdictionary.h"
#include "textformat.h"
#include "ztawbpanel.h"
#include "ztbbpanel.h"
#include "ztbitdepthpanel.h"
#include "ztblacklevelpanel.h"
#include "ztcamera.h"
#include "ztcamlistpanel.h"
#include "ztchromapanel.h"
#include "ztcolorpanel.h"
#include "ztdfcpanel.h"
#include "ztffcpanel.h"
#include "ztflippanel.h"
#include "ztfpncpanel.h"
#include "ztframepanel.h"
#include "ztgainpanel.h"
#include "ztheatpanel.h"
#include "zthistpanel.h"
#include "ztllexppanel.h"
#include "ztmiscpanel.h"
#include "ztncapturepanel.h"
#include "ztnexppanel.h"
#include "ztoemcapturepanel_morav.h"
#include "ztpowerpanel.h"
#include "ztrgbwbpanel.h"
#include "ztroiwbpanel.h"
#include "ztsamplepanel.h"
#include "ztscmoscameraport.h"
#include "ztsharppanel.h"
#include "zttecpanel.h"
#include "zttriggerpanel.h"
#include "zttwbpanel.h"
#include "ztncamera.h"
#include "ztscamera.h"
#include "ztucamera.h"
#include "ztvideoview.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>

// Owns the column of panels and the one open camera, and carries that camera from a click in the
// list to its close. Enumeration fills the device arrays and the list, and an entry's kind and
// index lead back to the record from which onCamClicked() builds the camera. openCamera() then
// joins it to a live view, the host and the panels. Device changes list everything again and close
// the camera only when its own identity has gone. Outside the destructor, closing goes through
// closeCamera(), which detaches the camera and leaves its deletion to the event loop.
int ZtCtrlPanel::bbHighBitMode = 0;

namespace {

// Used in place of the shared enumerator while it is set; it is not owned or deleted here.
ZTSCMOSCAMERA* enumeratorOverride = nullptr;

// The name a camera is listed under, cut where its field needs it: a second camera of one
// name is listed as "Name (2)", and the number stays when the name is cut.
QString fittedName(const QString& listed, const QString& base,
                   const std::function<bool(const QString&)>& fits)
{
    // For the listed name "Cam (2)" and the base "Cam" this is " (2)". A listed name that does not
    // start with the base has no number and is simply cut from its end.
    const QString number = listed.startsWith(base) ? listed.mid(base.size()) : QString();
    QString stem = listed.left(listed.size() - number.size());
    // Only the stem shrinks. With room for 8 characters, "Camera (2)" loses two letters and
    // becomes "Came (2)".
    while (!stem.isEmpty() && !fits(stem + number))
        stem.chop(1);
    return stem + number;
}

// The record takes the name the camera was listed under, so its tab title and its settings
// group are its own when another camera has the same name.
void renameRecord(SdkDeviceRecord& record, const QString& listed)
{
    const QString base = sdkDeviceDisplayName(record);
    if (listed == base)
        return;
    // One place is kept for the closing zero. QString::size() counts UTF-16 units, the same units
    // the field holds.
    const int capacity = int(std::size(record.displayName)) - 1;
    const QString name =
        fittedName(listed, base, [capacity](const QString& n) { return n.size() <= capacity; });
    // The whole field is cleared first, so the name ends in a zero and no tail of a longer old
    // name is left behind it.
    std::fill(std::begin(record.displayName), std::end(record.displayName), char16_t(0));
    std::copy_n(reinterpret_cast<const char16_t*>(name.utf16()), name.size(), record.displayName);
}

void renameRecord(SdkNetDeviceRecord& record, const QString& listed)
{
    const QString base = sdkNetDeviceName(record);
    if (listed == base)
        return;
    // This field holds UTF-8 bytes, so the limit is tested on the encoded length: a letter such as
    // é takes two. The cut is made on the QString before encoding, so no byte sequence is left
    // half written.
    const int capacity = int(sizeof record.name) - 1;
    const QByteArray name = fittedName(listed, base, [capacity](const QString& n) {
                                return n.toUtf8().size() <= capacity;
                            }).toUtf8();
    std::fill(std::begin(record.name), std::end(record.name), '\0');
    std::copy_n(name.constData(), name.size(), record.name);
}

} // namespace

ZtCtrlPanel::ZtCtrlPanel(QWidget* parent) : QWidget(parent)
{
    // Queued connections copy their arguments through the meta-type system, which must know these
    // types before the first such signal is sent.
    qRegisterMetaType<ZTCamList>("ZTCamList");
    qRegisterMetaType<eEvent>("eEvent");
    qRegisterMetaType<eAuxRectType>("eAuxRectType");
    // This must come first: the layout walks allPanels, and the two calls after it use the panel
    // pointers set here.
    createPanels();
    initLayout();
    setPanelsEnabled(false);
    // The network is not searched while the window is being built; relistCameras() includes it
    // later.
    enumerateCameras(true);
    connect(this, QOverload<QString>::of(&ZtCtrlPanel::eventHotPlug), this, &ZtCtrlPanel::onEventHotPlug);
}

ZtCtrlPanel::~ZtCtrlPanel()
{
    // closeCamera() is not used here: the panel states are not saved, and the camera is deleted at
    // once because waiting for the event loop could outlast this object.
    if (camera) {
        camera->closeCamera();
        disconnectCamera();
        delete camera;
        camera = nullptr;
    }
    // Cameras already deleted by the event loop have turned null in their QPointer, and deleting
    // null does nothing. The others are deleted now.
    for (const QPointer<ZtCamera>& retired : retiredCameras)
        delete retired.data();
}

void ZtCtrlPanel::createPanels()
{
    camListPanel = new ZtCamListPanel(this);
    nCapturePanel = new ZtNCapturePanel(this);
    triggerPanel = new ZtTriggerPanel(this);
    if (isOemEdition())
        oemCapturePanel = new ZtOemCapturePanel_MORAV(this);
    nExpPanel = new ZtNExpPanel(this);
    llExpPanel = new ZtLLExpPanel(this);
    twbPanel = new ZtTWBPanel(this);
    awbPanel = new ZtAWBPanel(this);
    rgbWbPanel0 = new ZtRGBWBPanel(this, 0);
    rgbWbPanel1 = new ZtRGBWBPanel(this, 1);
    roiWbPanel = new ZtROIWBPanel(this);
    blackLevelPanel = new ZtBlackLevelPanel(this);
    bbPanel = new ZtBBPanel(this);
    colorPanel = new ZtColorPanel(this);
    powerPanel = new ZtPowerPanel(this);
    framePanel = new ZtFramePanel(this);
    chromaPanel0 = new ZtChromaPanel(this, 0);
    chromaPanel1 = new ZtChromaPanel(this, 1);
    flipPanel = new ZtFlipPanel(this);
    samplePanel = new ZtSamplePanel(this);
    bitdepthPanel = new ZtBitdepthPanel(this);
    histPanel = new ZtHistPanel(this);
    dfcPanel = new ZtDfcPanel(this);
    ffcPanel = new ZtFfcPanel(this);
    fpncPanel = new ZtFpncPanel(this);
    tecPanel = new ZtTecPanel(this);
    heatPanel = new ZtHeatPanel(this);
    miscPanel0 = new ZtMiscPanel(this, 0);
    miscPanel1 = new ZtMiscPanel(this, 1);
    gainPanel = new ZtGainPanel(this);
    sharpPanel = new ZtSharpPanel(this);
    connect(camListPanel, &ZtCamListPanel::camClicked, this, &ZtCtrlPanel::onCamClicked);

    // These are the alternatives to panels that start visible. They are built and placed in the
    // column but hidden.
    for (ZtPanel* panel : std::initializer_list<ZtPanel*>{triggerPanel, llExpPanel, awbPanel, rgbWbPanel0,
                                                          rgbWbPanel1, roiWbPanel, chromaPanel1, miscPanel1})
        panel->setVisible(false);
    // From here on the code works through capturePanel, expPanel, wbPanel, chromaPanel and
    // miscPanel, which point at the variant in use and not at a fixed panel.
    capturePanel = nCapturePanel;
    if (oemCapturePanel) {
        nCapturePanel->setVisible(false);
        capturePanel = static_cast<ZtCapturePanel*>(oemCapturePanel);
    }
    expPanel = static_cast<ZtExpPanel*>(nExpPanel);
    wbPanel = static_cast<ZtWBPanel*>(twbPanel);
    chromaPanel = chromaPanel0;
    miscPanel = miscPanel0;

    // These panels start folded while the camera list and the capture panel stay open, the same
    // defaults applyPanelStatus() falls back to.
    for (ZtPanel* panel : std::initializer_list<ZtPanel*>{
             expPanel, bbPanel, blackLevelPanel, wbPanel, colorPanel, powerPanel, framePanel, chromaPanel,
             flipPanel, samplePanel, bitdepthPanel, histPanel, dfcPanel, ffcPanel, fpncPanel, tecPanel,
             heatPanel, miscPanel, gainPanel, sharpPanel})
        panel->hideGroupBox();

    // Holds the hidden variants as well, in the order they stand in the column; initLayout() and
    // restorePanels() both follow it.
    allPanels = {camListPanel, nCapturePanel, triggerPanel};
    if (oemCapturePanel)
        allPanels << static_cast<ZtPanel*>(oemCapturePanel);
    allPanels << static_cast<ZtPanel*>(nExpPanel) << static_cast<ZtPanel*>(llExpPanel)
              << static_cast<ZtPanel*>(twbPanel) << static_cast<ZtPanel*>(awbPanel)
              << static_cast<ZtPanel*>(rgbWbPanel0) << static_cast<ZtPanel*>(rgbWbPanel1)
              << static_cast<ZtPanel*>(roiWbPanel) << blackLevelPanel << bbPanel << colorPanel << powerPanel
              << framePanel << chromaPanel0 << chromaPanel1 << flipPanel << samplePanel << bitdepthPanel << histPanel
              << dfcPanel << ffcPanel << fpncPanel << gainPanel << tecPanel << heatPanel << sharpPanel << miscPanel0
              << miscPanel1;
    // Only the variants in use at the start, so that restorePanels() does not show two panels for
    // one purpose.
    visiblePanels = {camListPanel, capturePanel, expPanel, bbPanel, blackLevelPanel, wbPanel,
                     colorPanel, powerPanel, framePanel, chromaPanel, flipPanel, samplePanel,
                     bitdepthPanel, histPanel, dfcPanel, ffcPanel, fpncPanel, gainPanel,
                     tecPanel, heatPanel, sharpPanel, miscPanel};
}

void ZtCtrlPanel::initLayout()
{
    scrollArea = new QScrollArea(this);
    auto* content = new QWidget(scrollArea);
    content->setContentsMargins(0, 0, 0, 0);
    columnLayout = new QVBoxLayout(content);
    for (ZtPanel* panel : allPanels)
        columnLayout->addWidget(panel);
    // The stretch must stay the last item: it takes up the spare height, and restorePanels()
    // inserts just before it.
    columnLayout->addStretch(1);
    columnLayout->setSpacing(2);
    columnLayout->setContentsMargins(1, 1, 1, 1);
    scrollArea->setWidget(content);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    // Never narrower than the widest panel needs, so no control is cut off at the right.
    const int needed = content->minimumSizeHint().width() + scrollArea->verticalScrollBar()->sizeHint().width() +
                       2 * scrollArea->frameWidth();
    scrollArea->setMinimumWidth(std::max(dpiScaled(320), needed));
    scrollArea->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // The overload without arguments is chosen, so the new scroll position is dropped and the
    // whole content is repainted.
    connect(scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, content, QOverload<>::of(&QWidget::repaint));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(scrollArea);
    setMaximumWidth(dpiScaled(640));
}

ZTSCMOSCAMERA* ZtCtrlPanel::uvcEnumerator()
{
    // Tested on each call and before the static below, so the system's enumerator is not made
    // while an override is in use.
    if (enumeratorOverride)
        return enumeratorOverride;
    // One enumerator for the whole process, made on first use and never deleted.
    static ZTSCMOSCAMERA* shared = new ZTSCMOSCAMERAPORT(ZTSCMOSCAMERAPORT::systemPort());
    return shared;
}

// Passing nullptr brings back the shared enumerator. A replacement must outlive its use here, and
// must be set before a panel is constructed if that panel's first listing is to use it.
void ZtCtrlPanel::setUvcEnumerator(ZTSCMOSCAMERA* enumerator) { enumeratorOverride = enumerator; }

// Rebuilds the list from nothing. Each device is entered with a kind (1 USB, 2 network, 3 video
// capture) and its index in the array of that kind, which onCamClicked() uses to find the record
// again.
void ZtCtrlPanel::enumerateCameras(bool skipNetwork)
{
    camListPanel->clearCameras();
    SdkDeviceRecord records[SDK_MAX_USB_DEVICES] = {};
    usbDeviceCount = sdkEnumUsbCameras(records);
    for (int i = 0; i < usbDeviceCount; ++i) {
        // Only the first usbDeviceCount slots are current; later ones may still hold devices from
        // an earlier listing.
        usbDevices[size_t(i)] = records[i];
        camListPanel->addCamera(sdkDeviceDisplayName(records[i]), 1, i);
    }
    if (featureEnabled()) {
        enumerateUvcCameras();
        // When the search is skipped, netDevices and netDeviceCount keep their earlier contents.
        if (!skipNetwork) {
            netDeviceCount = sdkEnumNetCameras(netDevices.data(), int(netDevices.size()));
            for (int i = 0; i < netDeviceCount; ++i)
                camListPanel->addCamera(sdkNetDeviceName(netDevices[size_t(i)]), 2, i);
        }
    }
    // The "no device" line has kind 0, which onCamClicked() turns away, so clicking it does
    // nothing.
    if (camListPanel->cameras().isEmpty())
        camListPanel->addCamera(lookupString("ids_nodevice"), 0, 0);
}

void ZtCtrlPanel::enumerateUvcCameras()
{
    ZTSCMOSCAMERA* enumerator = uvcEnumerator();
    uvcDevices = enumerator->enumerateDevices();
    for (int i = 0; i < uvcDevices.size(); ++i)
        camListPanel->addCamera(uvcDevices.at(i).name, 3, i);
    // Dropped before it is made again, since this runs at every listing. Otherwise the connections
    // would add up, and after three listings one plug event would list the cameras three times.
    disconnect(enumerator, &ZTSCMOSCAMERA::scmosHotPlug, this, &ZtCtrlPanel::onEventHotPlug);
    connect(enumerator, &ZTSCMOSCAMERA::scmosHotPlug, this, &ZtCtrlPanel::onEventHotPlug);
}

void ZtCtrlPanel::onCamClicked(ZTCamList entry)
{
    // One camera at a time: a click while one is open is ignored until closeCamera() has cleared
    // the member.
    if (camera || entry.kind < 1 || entry.kind > 3)
        return;
    // The host can refuse before anything is built, so a refusal leaves no camera behind.
    if (CtrlPanelHost* host = ctrlPanelHost(); host && !host->mayReplaceLiveView())
        return;
    switch (entry.kind) {
    case 1:
        if (entry.index < 0 || entry.index >= int(usbDevices.size()))
            return;
        // A copy, because the next listing overwrites usbDevices while openCameraListed() still
        // needs the identity of the camera that was opened.
        selectedUsbDevice = usbDevices[size_t(entry.index)];
        renameRecord(selectedUsbDevice, entry.name);
        camera = new ZtUCamera(selectedUsbDevice);
        break;
    case 2:
        if (entry.index < 0 || entry.index >= int(netDevices.size()))
            return;
        openNetDevice = netDevices[size_t(entry.index)];
        renameRecord(openNetDevice, entry.name);
        camera = new ZtNCamera(openNetDevice);
        break;
    case 3:
        if (entry.index < 0 || entry.index >= uvcDevices.size())
            return;
        selectedUvcDevice = uvcDevices.at(entry.index);
        // The name may carry a number such as "(2)"; the camera is recognised later by its path,
        // so changing the name does no harm to that.
        selectedUvcDevice.name = entry.name;
        camera = new ZtSCamera(selectedUvcDevice, uvcEnumerator());
        break;
    default:
        return;
    }
    openCamera();
}

// Expects camera to be built but not yet opened. The timer, the view and the signal connections
// come first, then the device, and only after success the host and the panels. Failure is undone
// through closeCamera() and reported afterwards.
void ZtCtrlPanel::openCamera()
{
    if (!camera)
        return;
    CtrlPanelHost* host = ctrlPanelHost();
    infoTimer = new QTimer(this);
    infoTimer->setInterval(1000);
    // Never early: restarted with a recording, its ticks fall on the recording's seconds.
    infoTimer->setTimerType(Qt::PreciseTimer);
    connect(infoTimer, &QTimer::timeout, this, &ZtCtrlPanel::onShowVideoInfo);
    ZtVideoView* live = host ? host->createVideoView() : nullptr;
    // Only USB cameras report their bit depth.
    if (camera->metaObject()->indexOfSignal("getBitdepth(int,int,bool)") >= 0) {
        // Connected by text because the signal is not known to the base class and was only found
        // through the meta-object. It is done before the device opens, so a depth reported during
        // opening is received.
        connect(camera, SIGNAL(getBitdepth(int,int,bool)), this, SLOT(UpdateBlackBalanceRange(int,int,bool)));
        connect(camera, SIGNAL(getBitdepth(int,int,bool)), this, SLOT(UpdateBlackLevelRange(int,int,bool)));
    }
    // Without a host there is no view, and the device is then not opened at all. openCamera()
    // returns 0 on success.
    if (!live || camera->openCamera() != 0) {
        // The view was never added as a tab; nothing else uses it.
        if (live)
            live->deleteLater();
        closeCamera();
        emit errorOccured(ERROR_OPEN_FAILED);
        return;
    }
    // A live tab left from an earlier camera goes: the new view takes its place.
    host->closeLiveView();
    const QSize frame = camera->frameSize();
    host->addView(live, camera->videoTitle(), frame.width(), frame.height(), host->calibrationResolution(), true);
    host->setOpenCamera(camera);
    if (auto* usb = qobject_cast<ZtUCamera*>(camera))
        host->setIoControlSupported(usb->hasIoLines());
    host->resetAdvancedBar(true);
    host->setTimeLapseEnabled(true);
    if (oemCapturePanel)
        oemCapturePanel->setTemperatureSource(this);
    setupPanels();
    onAuxRectChanged();
    connect(live, &ZtVideoView::auxRectChanged, camera, &ZtCamera::onAuxRectChanged);
    connect(live, &ZtVideoView::auxRectChangedFini, camera, &ZtCamera::onAuxRectChangedFini);
    // A folded histogram panel gets no callback at opening. The callback carries a pointer to this
    // object, which closeCamera() takes back.
    if (!histPanel->isCollapsed())
        camera->setHistogramCallback(&ZtCtrlPanel::histogramCallback, this);
    framesSeen = camera->framesArrived();
    frameWait.start();
    infoTimer->start(1000);
}

// Also runs with no camera, or with one that failed to open, so each step tests for what it needs.
// The panel states are saved first, while the panels still stand as the user left them.
void ZtCtrlPanel::closeCamera()
{
    savePanelStatus();
    capturePanel->resetTriggerButtons();
    if (oemCapturePanel) {
        oemCapturePanel->setTemperatureSource(nullptr);
        // The series ends with its camera; the next camera starts with the start button
        // and the window reads the time-lapse dialog's values again.
        if (camera && oemCapturePanel->isSeriesRunning()) {
            oemCapturePanel->setSeriesRunning(false);
            bool started = false;
            if (CtrlPanelHost* host = ctrlPanelHost())
                host->startCaptureSeries(started);
        }
    }
    if (CtrlPanelHost* host = ctrlPanelHost()) {
        host->resetAdvancedBar(false);
        host->setTimeLapseEnabled(false);
    }
    if (infoTimer) {
        // Gone before the camera is, so no tick can ask for video information from a camera that
        // is closing.
        infoTimer->stop();
        delete infoTimer;
        infoTimer = nullptr;
    }
    if (camera) {
        if (CtrlPanelHost* host = ctrlPanelHost())
            host->setOpenCamera(nullptr);
        ZtCamera* closing = camera;
        // Cleared before the device closes, so anything called back meanwhile sees no camera:
        // temperatureInfo() gives an empty string and relistCameras() does not start a second
        // close.
        camera = nullptr;
        // Taken away before closing so that no late frame calls into this panel.
        closing->setHistogramCallback(nullptr, nullptr);
        closing->closeCamera();
        // The last frames may have posted a still, a quick save or triggered frames the GUI
        // thread has not had yet: none of them is shown or written after the close, and
        // the user is told.
        const ZtCamera::DroppedReports dropped = closing->dropPostedReports();
        if (dropped.stills + dropped.quickSaves + dropped.triggered > 0)
            if (CtrlPanelHost* host = ctrlPanelHost())
                host->showStatusMessage(formatText(lookupString("ids_closedropped"), dropped.stills,
                                                   dropped.quickSaves, dropped.triggered));
        ++cameraGeneration;
        // disconnectCamera() takes no argument and works on the member, so the pointer is put back
        // just for that call.
        camera = closing;
        disconnectCamera();
        camera = nullptr;
        // The close may run inside one of the camera's own signals: the object goes once
        // control is back in the event loop, and reports nothing more until then.
        closing->blockSignals(true);
        // Entries whose camera has been deleted are null by now and are removed, so the list does
        // not grow with every close. The new entry lets the destructor delete the camera if the
        // event loop never gets to it.
        retiredCameras.removeAll(nullptr);
        retiredCameras.append(closing);
        closing->deleteLater();
    }
    // Runs with camera already null.
    setPanelsEnabled(false);
}

QString ZtCtrlPanel::temperatureInfo() const
{
    // An empty string when no camera is open.
    return camera ? camera->temperatureInfo(false) : QString();
}

// Closing the live view closes its camera. After an error the camera is already gone while the tab
// remains, so closeCamera() can run here a second time with nothing open.
void ZtCtrlPanel::onLiveViewClosed(eViewType type)
{
    if (type == VIEW_LIVE) {
        closeCamera();
        capturePanel->clearResolutionLists();
    } else if (type == VIEW_PROCESSED) {
        // A processed view leaves the camera alone; the bar is reset to match whether one is still
        // open.
        if (CtrlPanelHost* host = ctrlPanelHost())
            host->resetAdvancedBar(camera != nullptr);
    }
}

void ZtCtrlPanel::setPanelsEnabled(bool on)
{
    capturePanel->setCtrlEnabled(0, on);
    capturePanel->setCtrlEnabled(1, on);
    // Needs a camera that offers a choice of stills. The pointer is tested because
    // applyPanelStatus() can pass true whether or not a camera is open.
    capturePanel->setCtrlEnabled(2, on && camera && camera->stillSelectable);
    for (int control : {3, 4, 6, 7, 8, 15})
        capturePanel->setCtrlEnabled(control, on);
    for (ZtPanel* panel : std::initializer_list<ZtPanel*>{expPanel, bbPanel, blackLevelPanel, wbPanel, colorPanel,
                                                          powerPanel, framePanel, chromaPanel, flipPanel,
                                                          samplePanel, bitdepthPanel, histPanel})
        panel->setBodyEnabled(on);
    // The corrections follow the trigger mode alone, whatever on is.
    for (ZtPanel* panel : std::initializer_list<ZtPanel*>{dfcPanel, ffcPanel, fpncPanel})
        panel->setBodyEnabled(!capturePanel->isTriggerMode());
    for (ZtPanel* panel : std::initializer_list<ZtPanel*>{tecPanel, heatPanel, miscPanel, gainPanel, sharpPanel})
        panel->setBodyEnabled(on);
}

// Pairs each settings key with the panel now in use, so variants share a key: whichever panel
// wbPanel points at is stored as "PanelWb". The keys are the stored names, and changing one would
// lose the state saved under it.
QList<QPair<ZtPanel*, const char*>> ZtCtrlPanel::panelStatusKeys() const
{
    return {{camListPanel, "PanelCamList"},
            {capturePanel, "PanelCapture"},
            {expPanel, "PanelExposure"},
            {bbPanel, "PanelBb"},
            {blackLevelPanel, "PanelBlacklevel"},
            {wbPanel, "PanelWb"},
            {colorPanel, "PanelColor"},
            {chromaPanel, "PanelChroma"},
            {framePanel, "PanelFrameSpeed"},
            {flipPanel, "PanelFlip"},
            {powerPanel, "PanelPower"},
            {samplePanel, "PanelSample"},
            {bitdepthPanel, "PanelBitdepth"},
            {histPanel, "PanelHist"},
            {dfcPanel, "PanelDfc"},
            {ffcPanel, "PanelFfc"},
            {fpncPanel, "PanelFpnc"},
            {miscPanel, "PanelMisc"},
            {tecPanel, "PanelTec"},
            {heatPanel, "PanelHeat"},
            {gainPanel, "PanelGain"},
            {sharpPanel, "PanelSharp"}};
}

// Reads the stored fold states, brings each panel into line with its own and then enables the
// panels.
void ZtCtrlPanel::applyPanelStatus()
{
    const SettingsGroup group = applicationSettingsGroup("PanelStatus");
    for (const auto& entry : panelStatusKeys()) {
        const QString key = QString::fromLatin1(entry.second);
        const qint64 fallback = (key == QLatin1String("PanelCamList") || key == QLatin1String("PanelCapture")) ? 0 : 1;
        // Kept as stored: a value out of range goes back as 0 or 1 at the next write.
        const qint64 stored = readCameraInt(group, key, fallback, std::numeric_limits<qint64>::min(),
                                            std::numeric_limits<qint64>::max());
        // The raw value is remembered, not the clamped one. A stored 5 folds the panel as 1 would,
        // but savePanelStatus() later compares 5 with 1, finds a difference and writes 1.
        storedPanelStatus.insert(key, stored);
        const bool collapsed = clampSetting(stored, 0, 1) != 0;
        // hideGroupBox() switches between folded and open, so it is called only when the panel is
        // not yet in the wanted state.
        if (entry.first->isCollapsed() != collapsed)
            entry.first->hideGroupBox();
    }
    setPanelsEnabled(true);
}

// Writes only what changed here since the last read or write, so several running programs do not
// undo each other's states.
void ZtCtrlPanel::savePanelStatus()
{
    const SettingsGroup group = applicationSettingsGroup("PanelStatus");
    for (const auto& entry : panelStatusKeys()) {
        const QString key = QString::fromLatin1(entry.second);
        const qint64 collapsed = entry.first->isCollapsed() ? 1 : 0;
        // A key that is absent reads as the fallback -1, so held is false and the state is written
        // even if the panel was never touched.
        const bool held = readCameraInt(group, key, -1, -1, 1) >= 0;
        const auto last = storedPanelStatus.constFind(key);
        // If 0 was read here and another program has since stored 1, a panel still open here is
        // skipped and the 1 stays.
        if (held && last != storedPanelStatus.cend() && last.value() == collapsed)
            continue; // unchanged here: another program's state stays
        writeCameraParam(group, key, collapsed);
        // The written value becomes the base for the next comparison.
        storedPanelStatus.insert(key, collapsed);
    }
}

// Puts the column back in the order of allPanels and shows the panels of visiblePanels. Panels
// outside that list are moved but not shown or hidden.
void ZtCtrlPanel::restorePanels()
{
    for (ZtPanel* panel : allPanels) {
        columnLayout->removeWidget(panel);
        // With three panels and the stretch, removing one leaves three items, so it goes in at
        // index 2, just before the stretch. Doing this for each panel in turn gives the order of
        // the list.
        columnLayout->insertWidget(columnLayout->count() - 1, panel);
    }
    for (ZtPanel* panel : visiblePanels)
        panel->setVisible(true);
}

// The camera list is left out too, as it is where a camera is opened when there is no live tab.
void ZtCtrlPanel::setLiveViewShown(bool shown)
{
    // Only the bodies: a panel can still be folded and unfolded off the live tab. The
    // corrections follow the trigger mode alone, on every tab and with none.
    for (ZtPanel* panel : allPanels)
        if (panel != camListPanel && panel != dfcPanel && panel != ffcPanel && panel != fpncPanel)
            panel->setBodyHeld(!shown);
}

// The name of the device that came or went is not used: everything is listed again and the open
// camera is looked up by identity.
void ZtCtrlPanel::onEventHotPlug(QString)
{
    relistCameras();
}

void ZtCtrlPanel::relistCameras()
{
    // Listing comes first because openCameraListed() searches the arrays it has just refilled.
    // This time the network is included.
    enumerateCameras(false);
    if (camera && !openCameraListed())
        closeCameraForError(ERROR_DEVICE_REMOVED);
}

// The open camera is still there when a device of its kind with its identity is listed:
// the SDK's id for USB and network cameras, the device path for video-capture cameras.
// Other devices coming and going, or the list's order, do not matter.
bool ZtCtrlPanel::openCameraListed() const
{
    if (!camera)
        return false;
    const auto listedIn = [](const auto& records, int count, const auto& idOf, const auto& id) {
        // Only the current entries are searched, since slots past the count can hold devices that
        // have left. A negative count is treated as 0 and one above the array's size is cut to it.
        return std::any_of(records.begin(), records.begin() + qBound(0, count, int(records.size())),
                           [&](const auto& record) { return idOf(record) == id; });
    };
    switch (camera->cameraType()) {
    case 1:
        // Compared with the copy taken at the click, not with a list position, which may have
        // changed.
        return listedIn(usbDevices, usbDeviceCount, sdkDeviceId, sdkDeviceId(selectedUsbDevice));
    case 2:
        return listedIn(netDevices, netDeviceCount, sdkNetDeviceId, sdkNetDeviceId(openNetDevice));
    default:
        return listedIn(
            uvcDevices, uvcDevices.size(), [](const UvcDevice& d) { return d.path; }, selectedUvcDevice.path);
    }
}

void ZtCtrlPanel::closeCameraForError(eErrors error)
{
    // The live tab stays with what the user drew on it; closing it is the user's.
    closeCamera();
    // Sent after the close, so whoever handles the error finds no camera open.
    emit errorOccured(error);
}

// Event 1 means the set of devices changed and leads to a new listing, with or without a camera.
// Other events belong to an open network camera (type 2) and are sent out as that camera's own
// signal; with a camera of another type or none they are dropped.
void ZtCtrlPanel::relayNetworkEvent(uint event, uint param)
{
    if (event == 1) {
        onEventEnum();
        return;
    }
    if (camera && camera->cameraType() == 2)
        emit camera->eventOccurred(event, param);
}

void ZtCtrlPanel::onEventEnum()
{
    relistCameras();
}

// Gives the object that fills a role at this moment. Roles with variants, such as white balance,
// follow the panel in use, so a result should be asked for again and not kept. RoleCamera gives
// null while no camera is open.
QObject* ZtCtrlPanel::roleObject(Role role) const
{
    switch (role) {
    case RoleCamera: return camera;
    case RoleSelf: return const_cast<ZtCtrlPanel*>(this);
    // The cast crosses from the host interface to the QObject part of the same object, and gives
    // null when there is no host.
    case RoleMainWindow: return dynamic_cast<QObject*>(ctrlPanelHost());
    case RoleBlackBalance: return bbPanel;
    case RoleBlackLevel: return blackLevelPanel;
    case RoleCapture: return capturePanel;
    case RoleExposure: return expPanel;
    case RoleWhiteBalance: return wbPanel;
    case RoleColor: return colorPanel;
    case RolePower: return powerPanel;
    case RoleFrame: return framePanel;
    case RoleChroma: return chromaPanel;
    case RoleSample: return samplePanel;
    case RoleBitdepth: return bitdepthPanel;
    case RoleFlip: return flipPanel;
    case RoleHist: return histPanel;
    case RoleMisc: return miscPanel;
    case RoleTec: return tecPanel;
    case RoleHeat: return heatPanel;
    case RoleDfc: return dfcPanel;
    case RoleFfc: return ffcPanel;
    case RoleFpnc: return fpncPanel;
    case RoleGain: return gainPanel;
    case RoleSharp: return sharpPanel;
    }
    // Reached only by a value that matches no case. With no default label in the switch, the
    // compiler can warn when a new role is left out.
    return nullptr;
}
