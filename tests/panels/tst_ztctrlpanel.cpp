// The control panel against a scripted camera and a fake main window: the panel choice and
// fill per camera kind, stored panel states, the event table, exposure snapping, black
// level and balance rescaling, the histogram hand-over, a close from inside the camera's
// own signal, and the wiring's connections while open and after close.
#include "ctrlpanelhost.h"
#include "diskfaults.h"
#include "settingsaccess.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztawbpanel.h"
#include "ztbbpanel.h"
#include "ztblacklevelpanel.h"
#include "ztcamera.h"
#include "ztcamlistpanel.h"
#include "ztchromapanel.h"
#include "ztcolorpanel.h"
#include "ztctrlpanel.h"
#include "ztdfcpanel.h"
#include "ztexppanel.h"
#include "ztffcpanel.h"
#include "ztfpncpanel.h"
#include "ztgainpanel.h"
#include "zthistpanel.h"
#include "ztimageview.h"
#include "ztllexppanel.h"
#include "ztmiscpanel.h"
#include "ztnavbar.h"
#include "ztncapturepanel.h"
#include "ztnexppanel.h"
#include "ztpowerpanel.h"
#include "ztrgbwbpanel.h"
#include "ztroiwbpanel.h"
#include "ztsamplepanel.h"
#include "ztsharppanel.h"
#include "zttecpanel.h"
#include "zttriggerpanel.h"
#include "zttwbpanel.h"
#include "ztvideoview.h"
#include "sliderrow.h"
#include "spinrow.h"
#include "checkrow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <thread>

// Runs a real control panel between a scripted camera and a fake main window and reads the outcome
// from the panels, the host's records and signal spies. Before each test a fresh settings store
// and host are set up; makeOpen() then hands a camera to the panel and opens it, after which a
// test sends events, calls slots or closes. Camera answers must be scripted before opening,
// because the panels are chosen and filled at that moment. Closed cameras are deleted through
// posted events, so tests that check this deliver those events themselves.
Q_DECLARE_METATYPE(eTriggerType)

namespace {

// A camera whose answers are plain fields. One passed to makeOpen() belongs to the control panel
// from then on, which deletes it after a close or a failed open, so tests create it with new and
// do not delete it.
class FakeCamera : public ZtCamera
{
public:
    int kind = 1;
    bool colour = true;
    bool expRect = true;
    // 0 lets the open succeed; failedOpen() uses -1.
    int openResult = 0;
    QList<int> exposures;
    int histogramSets = 0;
    bool histogramOn = false;
    FakeCamera()
    {
        frameHeader.biWidth = 64;
        frameHeader.biHeight = 48;
        resolutions = {QSize(64, 48), QSize(32, 24)};
        // Writes the current and the default entry alike and marks both supported, so a new camera
        // starts at its defaults. support() below changes the current entry only.
        auto set = [this](int index, qint64 value, qint64 lo, qint64 hi) {
            currentParams[index] = ParamValue{value, lo, hi, true};
            defaultParams[index] = currentParams[index];
        };
        set(ParamExposureTime, 20000, 100, 1000000);
        set(ParamExposureGain, 100, 100, 500);
        set(ParamAutoExposureEnable, 0, 0, 1);
        set(ParamAutoExposureTarget, 120, 16, 220);
        set(ParamMonochrome, 0, 0, 1);
    }
    int cameraType() const override { return kind; }
    bool isColor() const override { return colour; }
    bool hasExpRect() const override { return expRect; }
    int openCamera() override { return openResult; }
    void onExpTimeValueChanged(int value) override { exposures << value; }
    void setHistogramCallback(HistogramCallback callback, void*) override
    {
        ++histogramSets;
        histogramOn = callback != nullptr;
    }
    // Besides adding a parameter this can replace the range of one the constructor set, as
    // snapExpTime() does for the exposure time. The arguments are value, minimum, maximum.
    void support(int index, qint64 value, qint64 lo, qint64 hi)
    {
        currentParams[index] = ParamValue{value, lo, hi, true};
    }
};

// Records what the control panel asks of the main window, so tests can count or compare it
// afterwards. It has to outlive the panel that uses it.
class FakeHost : public CtrlPanelHost
{
public:
    // Guarded, so it becomes null by itself if the view is deleted. It answers both for the video
    // view and for the active view.
    QPointer<ZtVideoView> live;
    QList<ZtView*> added;
    int relayouts = 0;
    int waits = 0;
    QStringList messages;
    QString autoPath;
    QStringList fitsWritten;
    double resolution = 0.0;
    ZtCamera* open = nullptr;
    ~FakeHost() override { qDeleteAll(added); }
    ZtVideoView* createVideoView() override { return new ZtVideoView(nullptr); }
    ZtImageView* createImageView(bool unsaved) override { return new ZtImageView(unsaved, nullptr); }
    // Starts at a value no calibration would give, so a view that was never added cannot be taken
    // for one added at resolution 0.
    double addedResolution = -1.0;
    // The host owns each view passed in here and deletes it in its destructor. The frame is
    // allocated on arrival, so the view has its size before anything is drawn into it.
    void addView(ZtView* view, QString, int width, int height, double resolution, bool) override
    {
        addedResolution = resolution;
        view->allocFrame(width, height);
        added << view;
        if (auto* video = qobject_cast<ZtVideoView*>(view))
            live = video;
    }
    ZtView* findVideoView() const override { return live; }
    ZtView* activeView() const override { return live; }
    double calibrationResolution() const override { return resolution; }
    void resetAdvancedBar(bool) override {}
    void setTimeLapseEnabled(bool) override {}
    void startCaptureSeries(bool&) override {}
    QString nextAutoCapturePath() override { return autoPath; }
    void updateStatusBar() override {}
    void reLayoutActions() override { ++relayouts; }
    void showStatusMessage(const QString& text, bool) override { messages << text; }
    void showWaitDialog(int) override { ++waits; }
    // Nothing is written; the path is noted and success reported. The tests can so tell which
    // writer was chosen without needing a real FITS file.
    bool writeFitsImage(QString& path, const QImage&) override
    {
        fitsWritten << path;
        return true;
    }
    void setOpenCamera(ZtCamera* camera) override { open = camera; }
    void setIoControlSupported(bool) override {}
};

// Receivers of a signal, read through QObject's protected count.
struct Receivers : QObject {
    // The member pointer is taken through the derived class, which may name the protected
    // function, but its type belongs to QObject, so it can be called on any object. The signal
    // must be in the form the SIGNAL macro gives.
    static int of(const QObject* object, const char* signal)
    {
        return (object->*(&Receivers::receivers))(signal);
    }
};

// No event loop runs between the steps of a test, so objects given to deleteLater() stay until
// this is called. Deferred deletes go first, then whatever else is queued.
void deleteRetired()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// Tests either use the panel member through makeOpen() or build a local panel when they need no
// open camera or open none. A local panel is gone before cleanup() runs, so the host outlives it
// as well.
class TestZtCtrlPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void construction();
    void noDeviceEntry();
    void setupPerKind_data();
    void setupPerKind();
    void networkAfterUsbGetsMiscMode0();
    void fillValues();
    void storedStatesClamped();
    void snapExpTime_data();
    void snapExpTime();
    void handleEventTable();
    void exposureRepeatsDropped();
    void errorInsideCameraSignal();
    void failedOpen();
    void blackBalanceRescale_data();
    void blackBalanceRescale();
    void blackLevelRescale_data();
    void blackLevelRescale();
    void histogramAfterCloseDropped();
    void triggerChecks();
    void progressTexts();
    void wiringOncePerRow();
    void timeLapseSaves();
    void timeLapseOnFullDiskLeavesNothing();
    void quickSaveFailureReported();
    void stillWithZeroRatio();
    void otherProgramsPanelStatesStay();

private:
    ZtCtrlPanel* makeOpen(FakeCamera* camera);
    TextDictionary dictionary;
    std::unique_ptr<TestSupport::TemporarySettings> settings;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<ZtCtrlPanel> panel;
};

void TestZtCtrlPanel::initTestCase()
{
    // The real English texts are loaded because some tests compare message wording, such as "could
    // not be saved".
    loadLanguageFile(dictionary, TestSupport::sourceDirectory() + "/i18n/en.xml", LanguageMerge::Replace);
    setTextDictionary(&dictionary);
    // A signal spy stores arguments as QVariant, so the enum types must be registered before
    // value() can read them back.
    qRegisterMetaType<eErrors>();
    qRegisterMetaType<eWarnings>();
    qRegisterMetaType<eTriggerType>();
}

void TestZtCtrlPanel::init()
{
    settings = std::make_unique<TestSupport::TemporarySettings>();
    host = std::make_unique<FakeHost>();
    // The host has to be known before a panel is built or opened, since opening a camera asks it
    // for views.
    setCtrlPanelHost(host.get());
    // This flag is static and outlives every panel. Without the reset, a black balance row that
    // ends at 1 would change the start of the next test.
    ZtCtrlPanel::bbHighBitMode = 0;
}

void TestZtCtrlPanel::cleanup()
{
    // The panel goes first, as closing its camera still calls the host. Cameras it retired are
    // deleted next, and only then is the host destroyed and its pointer withdrawn.
    panel.reset();
    deleteRetired();
    host.reset();
    setCtrlPanelHost(nullptr);
}

// Uses the existing panel if a test has already made one, which is how a test sets network flags
// or attaches a spy before opening, or opens a second camera on the same panel. Success is not
// returned: after a failed open the panel's camera is null.
ZtCtrlPanel* TestZtCtrlPanel::makeOpen(FakeCamera* camera)
{
    if (!panel)
        panel = std::make_unique<ZtCtrlPanel>();
    panel->camera = camera;
    panel->openCamera();
    return panel.get();
}

void TestZtCtrlPanel::construction()
{
    ZtCtrlPanel p;
    // Thirty panels exist, but only 22 are in the visible list, because the families with variants
    // show one member each. A new panel or wiring row changes the counts in this test.
    QCOMPARE(p.allPanels.size(), 30);
    QCOMPARE(p.visiblePanels.size(), 22);
    QCOMPARE(p.capturePanel, static_cast<ZtCapturePanel*>(p.nCapturePanel));
    QVERIFY(p.triggerPanel->isHidden());
    QVERIFY(p.llExpPanel->isHidden());
    QVERIFY(p.expPanel->isCollapsed());
    QVERIFY(!p.camListPanel->isCollapsed());
    QVERIFY(!p.capturePanel->isCollapsed());
    QVERIFY(!p.awbPanel->isCollapsed()); // hidden variants stay expanded
    QCOMPARE(p.wiringRows().size(), 119);
    // Without a camera every body is disabled but the corrections', which follow the
    // trigger mode (video mode here).
    QVERIFY(!p.colorPanel->body->isEnabled());
    for (ZtPanel* panel : std::initializer_list<ZtPanel*>{p.dfcPanel, p.ffcPanel, p.fpncPanel})
        QVERIFY(panel->body->isEnabled());
}

void TestZtCtrlPanel::noDeviceEntry()
{
    ZtCtrlPanel p;
    const QList<ZTCamList> entries = p.camListPanel->cameras();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().kind, 0);
    QCOMPARE(entries.first().name, lookupString("ids_nodevice"));
    // Sent straight from the list's signal, past the label that would block it, to show that the
    // control panel itself refuses an entry of kind 0.
    emit p.camListPanel->camClicked(entries.first());
    QVERIFY(!p.camera);
}

// In these rows a chroma panel appears only where parameter 28 is supported, and parameter 41
// selects the trigger capture panel and hides the separate exposure panel. Misc panel 1 and the
// extra panels go with kind 1 alone.
void TestZtCtrlPanel::setupPerKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<QList<int>>("supported");
    QTest::addColumn<uint>("netFlags");
    QTest::addColumn<bool>("expRect");
    // Expected: capture (0 standard, 1 trigger), exposure (0 standard, 1 low light), white
    // balance (0 temp/tint, 1 auto, 2 rgb0, 3 rgb1, 4 roi), chroma (0/1, -1 hidden), misc.
    QTest::addColumn<int>("capture");
    QTest::addColumn<int>("exposure");
    QTest::addColumn<int>("wb");
    QTest::addColumn<int>("chroma");
    QTest::addColumn<int>("misc");
    QTest::addColumn<bool>("expShown");
    QTest::addColumn<bool>("wbShown");
    QTest::addColumn<bool>("extras");
    QTest::addColumn<bool>("tecShown");

    const QList<int> none;
    QTest::newRow("usb colour") << 1 << true << QList<int>{28, 16} << 0u << true << 0 << 0 << 0 << 0 << 1
                                << true << true << true << false;
    QTest::newRow("usb mono") << 1 << false << none << 0u << true << 0 << 0 << 0 << -1 << 1 << true << false
                              << true << false;
    QTest::newRow("usb cooled") << 1 << true << QList<int>{31, 30} << 0u << true << 0 << 0 << 0 << -1 << 1
                                << true << true << true << true;
    QTest::newRow("usb trigger with lines") << 1 << true << QList<int>{41, 42, 44} << 0u << true << 1 << 0 << 0
                                            << -1 << 1 << false << true << true << false;
    QTest::newRow("usb software trigger") << 1 << false << QList<int>{41, 43} << 0u << true << 1 << 0 << 0 << -1
                                          << 1 << false << false << true << false;
    // The three network rows differ in their flags: 0x20 alone gives the low-light exposure and
    // the auto white balance, 0x60 the standard exposure with the first RGB panel, and 0x820 the
    // standard exposure with the ROI panel.
    QTest::newRow("net roi and auto") << 2 << true << QList<int>{28} << 0x820u << true << 0 << 0 << 4 << 0 << 0
                                      << true << true << false << false;
    QTest::newRow("net low light") << 2 << true << none << 0x20u << true << 0 << 1 << 1 << -1 << 0 << true
                                   << true << false << false;
    QTest::newRow("net rgb") << 2 << true << none << 0x60u << true << 0 << 0 << 2 << -1 << 0 << true << true
                             << false << false;
    QTest::newRow("uvc with rect") << 3 << true << QList<int>{28} << 0u << true << 0 << 0 << 2 << -1 << 0
                                   << true << true << false << false;
    QTest::newRow("uvc without rect") << 3 << true << none << 0u << false << 0 << 1 << 1 << -1 << 0 << true
                                      << true << false << false;
    QTest::newRow("kind 4") << 4 << true << QList<int>{28} << 0u << true << 0 << 0 << 3 << 1 << 0 << true << true
                            << false << false;
    // Same parameters as the row above, but the chroma panel stays hidden although 28 is
    // supported. The kind overrides the parameter here.
    QTest::newRow("kind 5 never chroma") << 5 << true << QList<int>{28} << 0u << true << 0 << 0 << 3 << -1 << 0
                                         << true << true << false << false;
    QTest::newRow("kind 6") << 6 << true << QList<int>{28} << 0u << true << 0 << 0 << 4 << 0 << 0 << true << true
                            << false << false;
}

void TestZtCtrlPanel::setupPerKind()
{
    QFETCH(int, kind);
    QFETCH(bool, colour);
    QFETCH(QList<int>, supported);
    QFETCH(uint, netFlags);
    QFETCH(bool, expRect);
    QFETCH(int, capture);
    QFETCH(int, exposure);
    QFETCH(int, wb);
    QFETCH(int, chroma);
    QFETCH(int, misc);
    QFETCH(bool, expShown);
    QFETCH(bool, wbShown);
    QFETCH(bool, extras);
    QFETCH(bool, tecShown);

    auto* camera = new FakeCamera;
    camera->kind = kind;
    camera->colour = colour;
    camera->expRect = expRect;
    // The constructor marks this parameter as supported. It is switched off so that the optional
    // parameters come from the table row alone.
    camera->currentParams[ParamMonochrome].supported = false;
    // Parameter 31 gets -100 in a range of -500 to 300, the others 0 in 0 to 1. The cooling panel
    // shows the target in whole degrees, so -100 must appear as -10 further down.
    for (int index : supported)
        camera->support(index, index == 31 ? -100 : 0, index == 31 ? -500 : 0, index == 31 ? 300 : 1);
    camera->support(ParamTriggerTime, 0, 100, 1000000);
    // The line above gives the trigger time a range and marks it supported; this one corrects the
    // mark so that only rows listing 41 count as trigger cameras.
    camera->currentParams[ParamTriggerTime].supported = supported.contains(41);
    panel = std::make_unique<ZtCtrlPanel>();
    // Has to be set before opening, because the flags take part in choosing the panels. That is
    // why the panel is made here and not left to makeOpen().
    panel->openNetDevice.flags = netFlags;
    makeOpen(camera);
    ZtCtrlPanel& p = *panel;
    QCOMPARE(p.camera, static_cast<ZtCamera*>(camera));

    QCOMPARE(p.capturePanel, capture == 1 ? static_cast<ZtCapturePanel*>(p.triggerPanel)
                                          : static_cast<ZtCapturePanel*>(p.nCapturePanel));
    QCOMPARE(p.expPanel, exposure == 1 ? static_cast<ZtExpPanel*>(p.llExpPanel) : static_cast<ZtExpPanel*>(p.nExpPanel));
    ZtWBPanel* wbs[] = {p.twbPanel, p.awbPanel, p.rgbWbPanel0, p.rgbWbPanel1, p.roiWbPanel};
    QCOMPARE(p.wbPanel, wbs[wb]);
    if (chroma >= 0) {
        QCOMPARE(p.chromaPanel, chroma == 1 ? p.chromaPanel1 : p.chromaPanel0);
        QVERIFY(!p.chromaPanel->isHidden());
    } else {
        QVERIFY(p.chromaPanel0->isHidden());
        QVERIFY(p.chromaPanel1->isHidden());
    }
    QCOMPARE(p.miscPanel, misc == 1 ? p.miscPanel1 : p.miscPanel0);
    QCOMPARE(p.triggerCapable, capture == 1);
    // isHidden() tells whether a panel was hidden on purpose. isVisible() would be false for every
    // panel here, since the window around them is never shown.
    QCOMPARE(!p.expPanel->isHidden(), expShown);
    QCOMPARE(!p.wbPanel->isHidden(), wbShown);
    for (ZtPanel* extra : std::initializer_list<ZtPanel*>{p.histPanel, p.dfcPanel, p.ffcPanel, p.fpncPanel, p.sharpPanel})
        QCOMPARE(!extra->isHidden(), extras);
    QCOMPARE(!p.tecPanel->isHidden(), tecShown);
    // Exactly one member of each family is offered.
    for (const QList<ZtPanel*>& family :
         {QList<ZtPanel*>{p.nCapturePanel, p.triggerPanel}, QList<ZtPanel*>{p.twbPanel, p.awbPanel, p.rgbWbPanel0, p.rgbWbPanel1, p.roiWbPanel}}) {
        int shown = 0;
        for (ZtPanel* member : family)
            shown += member->isHidden() ? 0 : 1;
        // Only the white balance family contains wbPanel, so it alone may have no member shown, as
        // for a mono camera. The capture family must always show exactly one.
        QCOMPARE(shown, family.contains(p.wbPanel) && !wbShown ? 0 : 1);
    }
    // visiblePanels is the layout order of the panels shown.
    QList<ZtPanel*> expected;
    // Collected in the order of allPanels, so the comparison also fails when the right panels are
    // visible in the wrong order.
    for (ZtPanel* each : p.allPanels)
        if (!each->isHidden())
            expected << each;
    QCOMPARE(p.visiblePanels, expected);
    QVERIFY(host->relayouts >= 1);
    // Resolution lists of the camera, the preview one selected from the parameters.
    QCOMPARE(p.capturePanel->previewList()->count(), 2);
    QCOMPARE(p.capturePanel->previewList()->itemText(1), QStringLiteral("32 x 24"));
    if (tecShown) {
        // The target goes in with its range: -10 degrees stay -10 (fault: clamped to 0).
        QCOMPARE(p.tecPanel->targetRow()->spinBox()->value(), -10);
    }
    if (capture == 1) {
        // Trigger cameras expose up to 5 s whatever they report.
        QCOMPARE(camera->maxExposureUs, 5000000);
    }
}

void TestZtCtrlPanel::networkAfterUsbGetsMiscMode0()
{
    auto* usb = new FakeCamera;
    makeOpen(usb);
    QCOMPARE(panel->miscPanel, panel->miscPanel1);
    // The same panel object is used for both cameras, so the second open must undo the choices of
    // the first: the misc panel is exchanged and the histogram panel hidden.
    panel->closeCamera();
    auto* net = new FakeCamera;
    net->kind = 2;
    net->support(ParamSharpness, 0, 0, 10);
    makeOpen(net);
    QCOMPARE(panel->miscPanel, panel->miscPanel0);
    QVERIFY(!panel->miscPanel0->isHidden());
    QVERIFY(panel->miscPanel1->isHidden());
    QVERIFY(panel->histPanel->isHidden());
}

// The values are scripted before opening and must arrive in the controls without any event from
// the camera. Closing has to tell the host that no camera is open and disable the bodies again.
void TestZtCtrlPanel::fillValues()
{
    auto* camera = new FakeCamera;
    camera->support(ParamHue, 30, -180, 180);
    camera->support(ParamPowerFrequency, 1, 0, 2);
    camera->support(ParamBinSkip, 1, 0, 1);
    camera->support(ParamBlackBalancePerChannel, 0, 0, 1);
    // Selects the second of the two resolutions, so the check below cannot pass merely because the
    // first entry is current by default.
    camera->currentParams[ParamPreviewResolution].value = 1;
    makeOpen(camera);
    ZtCtrlPanel& p = *panel;
    QCOMPARE(p.colorPanel->hueRow()->value(), 30);
    QVERIFY(p.powerPanel->ac50Radio()->isChecked());
    QVERIFY(p.samplePanel->skipRadio()->isChecked() || p.samplePanel->binRadio()->isChecked());
    QCOMPARE(p.capturePanel->previewList()->currentIndex(), 1);
    QVERIFY(!p.monoBlackBalance);
    QVERIFY(!p.powerPanel->isHidden());
    QCOMPARE(host->open, static_cast<ZtCamera*>(camera));
    p.closeCamera();
    QCOMPARE(host->open, nullptr);
    QVERIFY(!p.colorPanel->body->isEnabled());
}

void TestZtCtrlPanel::storedStatesClamped()
{
    const SettingsGroup group = applicationSettingsGroup("PanelStatus");
    // Written before the camera is opened, because opening reads the stored states. 5 is taken as
    // 1, collapsed, and -3 as 0, expanded; both go back to the store in the corrected form.
    writeCameraParam(group, "PanelExposure", 5);
    writeCameraParam(group, "PanelCamList", -3);
    writeCameraParam(group, "PanelColor", 0);
    makeOpen(new FakeCamera);
    QVERIFY(panel->expPanel->isCollapsed());
    QVERIFY(!panel->camListPanel->isCollapsed());
    QVERIFY(!panel->colorPanel->isCollapsed());
    QVERIFY(panel->bbPanel->isCollapsed()); // default
    // The states go back as 0 or 1.
    panel->closeCamera();
    // Read with a wide range, so a stored 5 or -3 would come back unchanged and fail. The fallback
    // 7 would show that the entry is missing.
    QCOMPARE(readCameraInt(group, "PanelExposure", 7, -100, 100), 1);
    QCOMPARE(readCameraInt(group, "PanelCamList", 7, -100, 100), 0);
    QCOMPARE(readCameraInt(group, "PanelColor", 7, -100, 100), 0);
}

void TestZtCtrlPanel::snapExpTime_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("trigger");
    QTest::addColumn<uint>("in");
    QTest::addColumn<uint>("out");
    // 12345 lies nearest to one step of 10000. In the next row 15000 is exactly between two steps
    // and goes up to 20000.
    QTest::newRow("down to the grid") << 1 << 10000 << 100 << 1000000 << false << 12345u << 10000u;
    QTest::newRow("half way rounds up") << 1 << 10000 << 100 << 1000000 << false << 15000u << 20000u;
    // 3000 would round to 0, which is below the minimum of 5000, so the next step up is used:
    // 10000.
    QTest::newRow("below minimum one step up") << 1 << 10000 << 5000 << 1000000 << false << 3000u << 10000u;
    // 996000 would round to 1000000, above the maximum of 995000, so the step below it is used:
    // 990000.
    QTest::newRow("above maximum one step down") << 1 << 10000 << 100 << 995000 << false << 996000u << 990000u;
    // 13000 rounds to 10000, below the minimum, and one step up is 20000, above the maximum. With
    // no step inside the range the minimum itself is the answer.
    QTest::newRow("range narrower than a step") << 1 << 10000 << 12000 << 15000 << false << 13000u << 12000u;
    // With trigger support the reported maximum of 1 s no longer limits the time, so 3 s passes
    // unchanged.
    QTest::newRow("trigger reaches 5 s") << 1 << 1 << 100 << 1000000 << true << 3000000u << 3000000u;
    // 20000 divided by 8333 is about 2.4, so two steps are taken: 2 times 8333 is 16666.
    QTest::newRow("60 Hz") << 1 << 8333 << 100 << 1000000 << false << 20000u << 16666u;
    QTest::newRow("direct current keeps the value") << 1 << 1 << 100 << 1000000 << false << 12345u << 12345u;
    QTest::newRow("video-capture untouched") << 3 << 10000 << 100 << 1000000 << false << 12345u << 12345u;
}

void TestZtCtrlPanel::snapExpTime()
{
    QFETCH(int, kind);
    QFETCH(int, step);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(bool, trigger);
    QFETCH(uint, in);
    QFETCH(uint, out);
    ZtCtrlPanel p;
    FakeCamera camera;
    camera.kind = kind;
    camera.support(ParamExposureTime, 20000, minimum, maximum);
    camera.currentParams[ParamTriggerTime].supported = trigger;
    // The camera is set directly and never opened, so only the rounding is tested. It lives on the
    // stack and must be taken out again below, before the panel's destructor could treat it as its
    // own.
    p.camera = &camera;
    p.expStepUs = step;
    QCOMPARE(p.snapExpTime(in), out);
    p.camera = nullptr;
}

void TestZtCtrlPanel::handleEventTable()
{
    auto* camera = new FakeCamera;
    makeOpen(camera);
    ZtCtrlPanel& p = *panel;
    QSignalSpy warnings(&p, &ZtCtrlPanel::warnOccured);
    struct Case {
        int code;
        int value;
        std::function<bool()> check;
    };
    // The rows run in order on one panel and build on each other. Event 1 raises the only warning,
    // so 10 and 13 must leave the count at 1, and 39 must leave the single wait dialog of event 38
    // alone. Rows that check nothing only show that the event is survived. For 17 and 21 a slider
    // whose maximum lies below the value is accepted too, since it cannot show that value.
    const QList<Case> cases = {
        {1, 1, [&] { return warnings.size() == 1 && warnings.last().at(0).value<eWarnings>() == WARNING_NO_VIDEO_PATH; }},
        {2, 0, [&] { return !p.dfcPanel->enableRow()->checkBox()->isEnabled(); }},
        {3, 0, [&] { return !p.ffcPanel->enableRow()->checkBox()->isEnabled(); }},
        {4, 0, [&] { return !p.fpncPanel->enableRow()->checkBox()->isEnabled(); }},
        {5, 1, [&] { return p.expPanel->isAEChecked(); }},
        {6, 150, [&] { return p.expPanel->targetRow()->value() == 150; }},
        {7, 1, [&] { return true; }},
        {8, 33000, [&] { return p.lastExposureUs == 33000u; }},
        {9, 250, [&] { return p.expPanel->gainRow()->valueText().contains("2.50"); }},
        {11, 300, [&] { return p.expPanel->gainRow()->value() == 300; }},
        {17, 6000, [&] { return p.wbPanel->tempValue() == 6000 || p.wbPanel->temperatureRow()->slider()->maximum() < 6000; }},
        {21, 25, [&] { return p.colorPanel->hueRow()->value() == 25 || p.colorPanel->hueRow()->slider()->maximum() < 25; }},
        {26, 1, [&] { return true; }},
        {29, 1, [&] { return p.powerPanel->ac50Radio()->isChecked(); }},
        {29, 0, [&] { return p.powerPanel->ac60Radio()->isChecked(); }},
        {30, 1, [&] { return p.samplePanel->skipRadio()->isChecked() || p.samplePanel->binRadio()->isChecked(); }},
        {36, 0, [&] { return true; }},
        {37, 4, [&] { return true; }},
        {37, 9, [&] { return true; }},
        {38, 3, [&] { return host->waits == 1; }},
        {10, 1, [&] { return warnings.size() == 1 && p.camera; }},
        {13, 1, [&] { return warnings.size() == 1 && p.camera; }},
        {39, 1, [&] { return host->waits == 1 && p.camera; }},
        {-1, 1, [&] { return p.camera; }},
        {1000, 0, [&] { return p.camera; }},
    };
    for (const Case& c : cases) {
        p.handleEvent(eEvent(c.code), c.value);
        QVERIFY2(c.check(), qPrintable(QStringLiteral("event %1 value %2").arg(c.code).arg(c.value)));
    }
    // Events 12: snapped and shown on both panels; 0: close first, then the error.
    p.expStepUs = 10000;
    // With a step of 10000 the reported 41234 is rounded to 40000 before it is stored. Event 8 in
    // the table kept its 33000 as it came.
    p.handleEvent(EVENT_AUTO_EXPOSURE_TIME, 41234);
    QCOMPARE(p.lastExposureUs, 40000u);
    QSignalSpy errors(&p, &ZtCtrlPanel::errorOccured);
    bool closedFirst = false;
    // Looks at the camera while the error signal is being sent. Afterwards it would be null in
    // either order, so only this shows that the close came first.
    connect(&p, &ZtCtrlPanel::errorOccured, this, [&] { closedFirst = p.camera == nullptr; });
    p.handleEvent(EVENT_ERROR, ERROR_SDK_EVENT);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).value<eErrors>(), ERROR_SDK_EVENT);
    QVERIFY(closedFirst);
}

void TestZtCtrlPanel::exposureRepeatsDropped()
{
    makeOpen(new FakeCamera);
    ZtCtrlPanel& p = *panel;
    p.handleEvent(EVENT_EXPOSURE_TIME, 5000);
    const QString shown = p.expPanel->exposureRow()->valueText();
    // The marker stands in for the displayed time. If it survives the second event with 5000, the
    // row was not written again; a new value, 6000, must replace it.
    p.expPanel->exposureRow()->setValueText(QStringLiteral("marker"));
    p.handleEvent(EVENT_EXPOSURE_TIME, 5000);
    QCOMPARE(p.expPanel->exposureRow()->valueText(), QStringLiteral("marker"));
    p.handleEvent(EVENT_EXPOSURE_TIME, 6000);
    QVERIFY(p.expPanel->exposureRow()->valueText() != QStringLiteral("marker"));
    Q_UNUSED(shown);
}

void TestZtCtrlPanel::errorInsideCameraSignal()
{
    QPointer<FakeCamera> camera = new FakeCamera;
    makeOpen(camera);
    QSignalSpy errors(panel.get(), &ZtCtrlPanel::errorOccured);
    // The camera reports the error from its own signal: it must survive its emit.
    emit camera->sendEvent(EVENT_ERROR, ERROR_DEVICE_REMOVED);
    QCOMPARE(errors.size(), 1);
    // The panel has already let go of the camera, but the object lives on, because control is only
    // now back from the camera's own emit. Deleting it at once would have left that emit running
    // in a destroyed object.
    QVERIFY(!panel->camera);
    QVERIFY(camera);
    camera->frameCount = 7; // still a whole object
    deleteRetired();
    QVERIFY(!camera);
}

void TestZtCtrlPanel::failedOpen()
{
    QPointer<FakeCamera> camera = new FakeCamera;
    camera->openResult = -1;
    // Made before makeOpen() so that the spy is attached when the open fails; the error is sent
    // from within openCamera().
    panel = std::make_unique<ZtCtrlPanel>();
    QSignalSpy errors(panel.get(), &ZtCtrlPanel::errorOccured);
    makeOpen(camera);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).value<eErrors>(), ERROR_OPEN_FAILED);
    QVERIFY(!panel->camera);
    QVERIFY(!panel->infoTimer);
    // A failed open must leave nothing half done: no timer, no video view and no enabled body. The
    // camera is deleted all the same, since the panel owned it from the moment it was set.
    QVERIFY(host->added.isEmpty());
    QVERIFY(!panel->colorPanel->body->isEnabled());
    deleteRetired();
    QVERIFY(!camera);
}

void TestZtCtrlPanel::blackBalanceRescale_data()
{
    QTest::addColumn<int>("fromMax");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("bitdepth");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ipf");
    QTest::addColumn<int>("highBitBefore");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("expectedMax");
    QTest::addColumn<int>("highBitAfter");
    // The value moves by the difference between the depth and 8 bits: 12 to 8 is a shift by 4, so
    // 2000 becomes 125. Upwards 100 becomes 1600, and with 16 bits 200 is shifted by 8 to 51200.
    QTest::newRow("12 to 8 bits keeps the level") << 4095 << 2000 << 12 << 0 << false << 0 << 125 << 255 << 0;
    QTest::newRow("8 to 12 bits") << 255 << 100 << 12 << 1 << false << 0 << 1600 << 4095 << 0;
    QTest::newRow("8 to 16 bits") << 255 << 200 << 16 << 1 << false << 0 << 51200 << 65535 << 0;
    // With the format flag set, the remembered high-bit mode decides whether the scale really
    // changes. It is 1 before and the new mode is 0, so the value is rescaled and the remembered
    // mode becomes 0.
    QTest::newRow("format to 8 bits from high") << 4095 << 2000 << 12 << 0 << true << 1 << 125 << 255 << 0;
    QTest::newRow("format to high from 8 bits") << 255 << 100 << 12 << 1 << true << 0 << 1600 << 4095 << 1;
    // A format change that stays on the same scale, high to high or 8 to 8, resets the balance to
    // 0 and does not rescale it.
    QTest::newRow("format high to high clears") << 4095 << 100 << 12 << 1 << true << 1 << 0 << 4095 << 1;
    QTest::newRow("format 8 to 8 clears") << 255 << 100 << 12 << 0 << true << 0 << 0 << 255 << 0;
    // A depth of 6 would give a shift of -2, which C++ leaves undefined, so the value and the
    // range stay as they are.
    QTest::newRow("below 8 bits no negative shift") << 255 << 100 << 6 << 1 << false << 0 << 100 << 255 << 0;
}

void TestZtCtrlPanel::blackBalanceRescale()
{
    QFETCH(int, fromMax);
    QFETCH(int, value);
    QFETCH(int, bitdepth);
    QFETCH(int, mode);
    QFETCH(bool, ipf);
    QFETCH(int, highBitBefore);
    QFETCH(int, expected);
    QFETCH(int, expectedMax);
    QFETCH(int, highBitAfter);
    ZtCtrlPanel p;
    ZtCtrlPanel::bbHighBitMode = highBitBefore;
    // The range is set before the value because a slider cuts values to its current range; 2000
    // would not survive otherwise.
    p.bbPanel->setRedRange(0, fromMax);
    p.bbPanel->setGrayRange(0, fromMax);
    p.bbPanel->setRedValue(value);
    p.bbPanel->setGrayValue(value);
    // Attached after the start values are in place, so it records only what the rescaling itself
    // sends.
    QSignalSpy sent(p.bbPanel, &ZtBBPanel::valueBBRedChanged);
    p.UpdateBlackBalanceRange(bitdepth, mode, ipf);
    QCOMPARE(p.bbPanel->redValue(), expected);
    QCOMPARE(p.bbPanel->grayValue(), expected);
    QCOMPARE(p.bbPanel->redRow()->slider()->maximum(), expectedMax);
    QCOMPARE(ZtCtrlPanel::bbHighBitMode, highBitAfter);
    // What reaches the camera is the rescaled value, never a clamped one on the way.
    for (const QList<QVariant>& args : sent)
        QVERIFY2(args.at(0).toInt() == expected, qPrintable(QString::number(args.at(0).toInt())));
}

void TestZtCtrlPanel::blackLevelRescale_data()
{
    QTest::addColumn<int>("startMax");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("bitdepth");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("expectedMax");
    // The scale is 0 to 31 at 8 bits and is shifted by the extra bits: at 12 bits 31 becomes 496
    // and 10 becomes 160. The next row takes the same way back.
    QTest::newRow("12 bits high") << 31 << 10 << 12 << 1 << 160 << 496;
    QTest::newRow("back to 8 bits") << 496 << 160 << 12 << 0 << 10 << 31;
    QTest::newRow("16 bits high") << 31 << 31 << 16 << 1 << 7936 << 7936;
    // Two extra bits multiply by 4, so 3 becomes 12 and the maximum 31 becomes 124.
    QTest::newRow("10 bits high") << 31 << 3 << 10 << 1 << 12 << 124;
    QTest::newRow("8 bits") << 31 << 5 << 8 << 1 << 5 << 31;
    // The range has no entry for 13 bits and stays at 31, but the value is still shifted by 5. 1
    // becomes 32, which the slider cuts to 31.
    QTest::newRow("13 bits keeps its range") << 31 << 1 << 13 << 1 << 31 << 31;
}

void TestZtCtrlPanel::blackLevelRescale()
{
    QFETCH(int, startMax);
    QFETCH(int, value);
    QFETCH(int, bitdepth);
    QFETCH(int, mode);
    QFETCH(int, expected);
    QFETCH(int, expectedMax);
    ZtCtrlPanel p;
    p.blackLevelPanel->slider->setRange(0, startMax);
    p.blackLevelPanel->slider->setValue(value);
    p.UpdateBlackLevelRange(bitdepth, mode, false);
    QCOMPARE(p.blackLevelPanel->slider->maximum(), expectedMax);
    QCOMPARE(p.blackLevelPanel->slider->value(), expected);
}

void TestZtCtrlPanel::histogramAfterCloseDropped()
{
    auto* camera = new FakeCamera;
    makeOpen(camera);
    ZtCtrlPanel& p = *panel;
    p.histPanel->setVisible(true);
    float curves[4][256] = {};
    curves[0][10] = 5.0f;
    // From another thread, as the camera library calls it.
    std::thread([&] { ZtCtrlPanel::histogramCallback(curves[0], curves[1], curves[2], curves[3], &p); }).join();
    // The callback ran in another thread and only queued the curves; they are taken over here, in
    // the panel's thread. Joining the thread first makes sure they are queued before events are
    // processed.
    QCoreApplication::processEvents();
    QCOMPARE(p.droppedHistograms, 0);
    std::thread([&] { ZtCtrlPanel::histogramCallback(curves[0], curves[1], curves[2], curves[3], &p); }).join();
    // The second set is still in the queue when the camera closes. When it is delivered it belongs
    // to a camera that is gone, so it is counted as dropped and not drawn.
    p.closeCamera();
    QCoreApplication::processEvents();
    QCOMPARE(p.droppedHistograms, 1);
    // With no camera open nothing is handed to the panel either.
    ZtCtrlPanel::histogramCallback(curves[0], curves[1], curves[2], curves[3], &p);
    QCoreApplication::processEvents();
    QCOMPARE(p.droppedHistograms, 2);
}

void TestZtCtrlPanel::triggerChecks()
{
    auto* camera = new FakeCamera;
    // Support for the trigger time is what selects the trigger panel. The value starts at 0, and
    // the range of 100 to 1000000 is what the later values are judged by.
    camera->support(ParamTriggerTime, 0, 100, 1000000);
    makeOpen(camera);
    ZtCtrlPanel& p = *panel;
    QCOMPARE(p.capturePanel, static_cast<ZtCapturePanel*>(p.triggerPanel));
    QSignalSpy triggers(&p, &ZtCtrlPanel::eventTrigger);
    QSignalSpy warnings(&p, &ZtCtrlPanel::warnOccured);
    p.onTrigger(TRIGGER_SINGLE); // time 0: nothing
    QCOMPARE(triggers.size(), 0);
    // 5 is not 0 but lies below the minimum of 100, so this time the user gets a warning. A stop
    // may be sent along with it, but no real trigger.
    camera->currentParams[ParamTriggerTime].value = 5;
    p.onTrigger(TRIGGER_SINGLE); // out of range: a warning, and the camera is not triggered
    QCOMPARE(warnings.size(), 1);
    for (const QList<QVariant>& args : triggers)
        QCOMPARE(args.at(0).value<eTriggerType>(), TRIGGER_STOP);
    triggers.clear();
    p.onTrigger(TRIGGER_STOP); // stop still goes through
    QCOMPARE(triggers.size(), 1);
    QCOMPARE(triggers.last().at(0).value<eTriggerType>(), TRIGGER_STOP);
    camera->currentParams[ParamTriggerTime].value = 5000;
    p.onTrigger(TRIGGER_LOOP);
    // The spy was not cleared after the stop, so this is the second signal. 5000 lies within the
    // range and the loop trigger passes.
    QCOMPARE(triggers.size(), 2);
    QCOMPARE(triggers.last().at(0).value<eTriggerType>(), TRIGGER_LOOP);
}

void TestZtCtrlPanel::progressTexts()
{
    makeOpen(new FakeCamera);
    panel->onDfcCaptureCallback(3, 10);
    QCOMPARE(panel->dfcPanel->progressLabel()->text(), QStringLiteral("3 / 10"));
    panel->onFfcCapture(2, 4);
    QCOMPARE(panel->ffcPanel->progressLabel()->text(), QStringLiteral("2 / 4"));
    // A total of 0 clears the text; "0 / 0" must not appear.
    panel->onFfcCapture(0, 0);
    QCOMPARE(panel->ffcPanel->progressLabel()->text(), QString());
}

void TestZtCtrlPanel::wiringOncePerRow()
{
    panel = std::make_unique<ZtCtrlPanel>();
    ZtCtrlPanel& p = *panel;
    // Connections of the panels before any camera (their own inner ones).
    QMap<QPair<const QObject*, QByteArray>, int> baseline;
    // Rows are grouped by sender and signal, because Qt counts receivers per signal and several
    // rows may share one. The camera's address is part of the key, so the row map is rebuilt for
    // every camera.
    const auto key = [&](const ZtCtrlPanel::WiringRow& row) {
        return qMakePair(static_cast<const QObject*>(p.roleObject(row.sender)), QByteArray(row.signal));
    };
    // The camera does not exist yet, so it has no connections to record. The control panel's own
    // signals are left out as well and count as 0 later.
    for (const auto& row : ZtCtrlPanel::wiringRows())
        if (row.sender != ZtCtrlPanel::RoleCamera && row.sender != ZtCtrlPanel::RoleSelf)
            baseline[key(row)] = Receivers::of(p.roleObject(row.sender), row.signal);
    // Three rounds on one panel: connections left over from an earlier camera would add up and
    // break the exact count in the second round.
    for (int cycle = 0; cycle < 3; ++cycle) {
        QPointer<FakeCamera> camera = new FakeCamera;
        makeOpen(camera);
        QMap<QPair<const QObject*, QByteArray>, int> rows;
        for (const auto& row : ZtCtrlPanel::wiringRows()) {
            QObject* sender = p.roleObject(row.sender);
            const QObject* receiver = p.roleObject(row.receiver);
            // A row applies only if its receiver exists now and the sender really has the signal,
            // which differs between panel variants. The first character of the stored signal is
            // the code the SIGNAL macro puts in front and is skipped for the lookup.
            if (!receiver || sender->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(row.signal + 1)) < 0)
                continue;
            ++rows[key(row)];
        }
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            // The rows that apply plus the connections the panels had before any camera. One too
            // many means a row was connected twice, one too few that it was left out.
            int expected = it.value() + baseline.value(it.key(), 0);
            if (it.key().first == &p && it.key().second == QByteArray(SIGNAL(eventTrigger(eTriggerType))))
                expected = it.value();
            QVERIFY2(Receivers::of(it.key().first, it.key().second) == expected,
                     it.key().second.constData());
        }
        p.closeCamera();
        deleteRetired();
        QVERIFY(!camera);
        // After closing, each panel signal must be back at its starting count, neither higher from
        // forgotten connections nor lower because the panels' inner ones were cut too.
        for (auto it = baseline.cbegin(); it != baseline.cend(); ++it)
            QVERIFY2(Receivers::of(it.key().first, it.key().second) == it.value(), it.key().second.constData());
    }
}

void TestZtCtrlPanel::timeLapseSaves()
{
    auto* camera = new FakeCamera;
    makeOpen(camera);
    QTemporaryDir folder;
    QImage frame(16, 8, QImage::Format_RGB888);
    frame.fill(Qt::gray);
    QSignalSpy finished(panel.get(), &ZtCtrlPanel::autoCaptureFinished);
    // Any case of the FITS suffix goes to the FITS writer.
    for (const QString name : {QStringLiteral("a.fits"), QStringLiteral("b.FITS"), QStringLiteral("c.Fits")}) {
        host->autoPath = folder.filePath(name);
        panel->onImageAutoCaptured(frame);
        QCOMPARE(host->fitsWritten.last(), host->autoPath);
    }
    // Other suffixes through Qt's writer; a failed write is reported, not lost silently.
    host->autoPath = folder.filePath("d.PNG");
    panel->onImageAutoCaptured(frame);
    // The file is read back, so an upper-case suffix must still have produced a picture Qt can
    // open, not just a file with the right name.
    QVERIFY(QImage(host->autoPath).size() == frame.size());
    QVERIFY(host->messages.isEmpty());
    host->autoPath = folder.filePath("missing/folder/e.png");
    panel->onImageAutoCaptured(frame);
    QCOMPARE(host->messages.size(), 1);
    QVERIFY(host->messages.first().contains("e.png"));
    // A null image with no series running changes nothing.
    panel->onImageAutoCaptured(QImage());
    QCOMPARE(finished.size(), 0);
    // Set by hand to stand for a running series. A null image then means its end and sends the
    // finished signal once, whereas the same call just before sent nothing.
    camera->timeLapseRunning = true;
    panel->onImageAutoCaptured(QImage());
    QCOMPARE(finished.size(), 1);
}

// A time-lapse image on a disk that fills at any byte is reported and leaves no file,
// neither a partial one at its name nor a temporary one beside it.
void TestZtCtrlPanel::timeLapseOnFullDiskLeavesNothing()
{
    auto* camera = new FakeCamera;
    makeOpen(camera);
    QTemporaryDir folder;
    QImage frame(200, 150, QImage::Format_RGB888);
    // A varied picture gives the JPEG file enough bytes for the limits below to fall at different
    // places in it. All values stay below 256 because the frame is only 200 by 150.
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb(x, y, x ^ y));
    // A first save on a disk with room measures the file's size. The probe is removed again so
    // that the folder is empty when the failures are tested.
    host->autoPath = folder.filePath("probe.jpg");
    panel->onImageAutoCaptured(frame);
    const qint64 size = QFileInfo(host->autoPath).size();
    QVERIFY(size > 0 && QFile::remove(host->autoPath));
    host->autoPath = folder.filePath("0001.jpg");
    // The disk fills at once, a third of the way in, near the end and one byte short of it. A
    // writer that checked only its first writes would miss the last two.
    for (qint64 limit : {qint64(0), size / 3, size - 100, size - 1}) {
        {
            // The block ends the limit before the folder is listed and before the final save,
            // which must work again at the same path.
            TestSupport::DiskFullAt full(limit);
            panel->onImageAutoCaptured(frame);
        }
        QVERIFY2(TestSupport::folderEntries(folder.path()).isEmpty(), qPrintable(QString::number(limit)));
    }
    QCOMPARE(host->messages.size(), 4);
    QVERIFY(host->messages.last().contains("0001.jpg"));
    panel->onImageAutoCaptured(frame);
    QCOMPARE(TestSupport::folderEntries(folder.path()), QStringList{"0001.jpg"});
}

// A quick save the camera could not write shows in the status bar; one written without
// its measurements says that.
void TestZtCtrlPanel::quickSaveFailureReported()
{
    auto* camera = new FakeCamera;
    makeOpen(camera);
    QTemporaryDir folder;
    // No file exists at this path, so the message says the image could not be saved. The second
    // signal below names a file that does exist, and the same signal is then reported as missing
    // measurements.
    emit camera->quickSaveFailed(folder.filePath("0001.jpg"));
    QCOMPARE(host->messages.size(), 1);
    QVERIFY(host->messages.last().contains("could not be saved"));
    QVERIFY(host->messages.last().contains("0001.jpg"));
    QFile kept(folder.filePath("0002.jpg"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();
    emit camera->quickSaveFailed(kept.fileName());
    QCOMPARE(host->messages.size(), 2);
    QVERIFY(host->messages.last().contains("measurements"));
    QVERIFY(host->messages.last().contains("0002.jpg"));
}

namespace {
// A ratio of 0 stands for a camera that cannot relate its still size to the preview. Everything
// else is as in the base class.
class ZeroRatioCamera : public FakeCamera
{
public:
    double resolutionRatio(int) override { return 0.0; }
};
} // namespace

void TestZtCtrlPanel::stillWithZeroRatio()
{
    auto* camera = new ZeroRatioCamera;
    // Picks the second resolution, 32 by 24, so that the still differs in size from the 64 by 48
    // preview and its calibration has to be scaled.
    camera->currentParams[ParamSnapResolution].value = 1;
    makeOpen(camera);
    host->resolution = 2000.0;
    QImage still(32, 24, QImage::Format_RGB888);
    still.fill(Qt::white);
    // Opening the camera may already have added views, so the count is compared with this one and
    // not with 0.
    const int before = host->added.size();
    panel->onImageCaptured(still);
    QCOMPARE(host->added.size(), before + 1);
    auto* view = qobject_cast<ZtImageView*>(host->added.last());
    QVERIFY(view);
    QCOMPARE(view->image().size(), still.size());
    // The preview ratio of 0 leaves the calibration unscaled instead of infinite.
    QCOMPARE(host->addedResolution, 2000.0);
}

// Another program on the same store changes a panel's state after this one read the
// states: closing the camera writes only the state folded or opened here, so the other
// program's stays.
void TestZtCtrlPanel::otherProgramsPanelStatesStay()
{
    const SettingsGroup group = applicationSettingsGroup("PanelStatus");
    makeOpen(new FakeCamera);
    const bool colour = panel->colorPanel->isCollapsed();
    const bool exposure = panel->expPanel->isCollapsed();
    // Takes the opposite of what this program read on opening. If closing wrote all remembered
    // states back, this value would be overwritten.
    writeCameraParam(group, "PanelColor", colour ? 0 : 1); // the other program
    // Clicks the header as a user would. This marks the exposure state as changed here, so on
    // closing it alone replaces a stored value.
    panel->expPanel->header->collapseWidget()->click();
    QCOMPARE(panel->expPanel->isCollapsed(), !exposure);
    panel->closeCamera();
    QCOMPARE(readCameraInt(group, "PanelColor", 7, -100, 100), colour ? 0 : 1);
    QCOMPARE(readCameraInt(group, "PanelExposure", 7, -100, 100), exposure ? 0 : 1);
    // What the store lacked is written.
    QCOMPARE(readCameraInt(group, "PanelGain", 7, -100, 100), panel->gainPanel->isCollapsed() ? 1 : 0);
}

QTEST_MAIN(TestZtCtrlPanel)
#include "tst_ztctrlpanel.moc"
