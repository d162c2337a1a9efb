// A standard video-capture camera through the whole program: the control panel lists a
// simulated device next to the simulated USB and network cameras, opens it into a live tab
// with frames from the capture thread, offers the panels of its kind, and closes it with
// the device-removed message when the device goes. Run with MIRELVA_VIDEOCAPTURE_SHOT=/tmp/uvc.png
// to get a picture of the window with the camera open.
#include "mainwindow.h"
#include "messageboxanswers.h"
#include "modalanswers.h"
#include "sdkfunctiontable.h"
#include "simulatedcaptureport.h"
#include "startup.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztautocapturedlg.h"
#include "ztcamlistpanel.h"
#include "ztcapturepanel.h"
#include "ztctrlpanel.h"
#include "ztexppanel.h"
#include "ztrgbwbpanel.h"
#include "ztscamera.h"
#include "ztscmoscameraport.h"
#include "ztscmosdevicetable.h"
#include "zttabwidget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using namespace TestSupport;

namespace {

class CountingWindow : public MainWindow
{
public:
    int shown = 0;
    QSize last;
    void showFrame(const unsigned char* data, int width, int height) override
    {
        MainWindow::showFrame(data, width, height);
        ++shown;
        last = QSize(width, height);
    }
};

bool hasKind(ZtCtrlPanel& panel, int kind)
{
    for (const ZTCamList& entry : panel.camListPanel->cameras())
        if (entry.kind == kind)
            return true;
    return false;
}

ZTCamList entryOf(ZtCtrlPanel& panel, int kind, const QString& name)
{
    for (const ZTCamList& entry : panel.camListPanel->cameras())
        if (entry.kind == kind && entry.name == name)
            return entry;
    return ZTCamList();
}

// A kind-4 camera of the maker at 640 x 480, then 320 x 240.
SimulatedDeviceProfile registerCamera()
{
    SimulatedDeviceProfile s;
    const QString id = ZtSCMOSDeviceTable::kindStrings(4).value(0);
    s.info.node = QStringLiteral("/dev/video2");
    s.info.name = QStringLiteral("Capture Scope");
    s.info.vendorId = uint16_t(id.mid(4, 4).toUInt(nullptr, 16));
    s.info.productId = uint16_t(id.mid(13, 4).toUInt(nullptr, 16));
    s.formats = {{capture::FormatRgb24, 640, 480}, {capture::FormatRgb24, 320, 240}};
    s.frameIntervalMs = 20;
    s.protocol = SimulatedDeviceProfile::Register;
    for (int r : {1, 3, 4, 6, 7, 8, 12, 14, 65, 66, 67, 68, 69, 71, 72, 73, 113, 114, 115, 116})
        s.registers[r] = 0;
    return s;
}

} // namespace

class TestVideoCapturePanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(loadSdkLibraries(&table, appDirectory()));
        loadLanguageFile(dictionary, sourceDirectory() + "/i18n/en.xml", LanguageMerge::Replace);
        setTextDictionary(&dictionary);
        applyScreenDpi(96);
        qRegisterMetaType<eErrors>();
    }

    void init()
    {
        settings = std::make_unique<TemporarySettings>();
        port = std::make_shared<SimulatedCapturePort>();
        port->addDevice(registerCamera());
        enumerator = std::make_unique<ZTSCMOSCAMERAPORT>(port);
        ZtCtrlPanel::setUvcEnumerator(enumerator.get());
    }

    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZtCtrlPanel::setUvcEnumerator(nullptr);
        enumerator.reset();
        port.reset();
        settings.reset();
    }

    void listedOpenedWithFrames()
    {
        CountingWindow window;
        window.resize(1400, 900);
        window.show();
        ZtCtrlPanel& panel = *window.ctrlPanel;
        const QString name = enumerator->enumerateDevices().value(0).name;
        QVERIFY(!name.isEmpty());
        // USB cameras from the start, network ones once that library has started, the
        // video-capture device in every listing.
        QTRY_VERIFY_WITH_TIMEOUT(hasKind(panel, 2), 10000);
        QVERIFY(hasKind(panel, 1));
        const ZTCamList entry = entryOf(panel, 3, name);
        QCOMPARE(entry.kind, 3);

        panel.onCamClicked(entry);
        auto* camera = qobject_cast<ZtSCamera*>(panel.currentCamera());
        QVERIFY(camera);
        QVERIFY(camera->isOpen());
        QCOMPARE(camera->cameraType(), 4);
        QCOMPARE(window.tabWidget->count(), 1);
        QVERIFY(window.tabWidget->tabText(0).contains(name));
        QTRY_VERIFY_WITH_TIMEOUT(window.shown >= 5, 10000);
        QCOMPARE(window.last, QSize(640, 480));
        // Kind 4 gets the RGB white balance of mode 1 and its exposure values.
        QCOMPARE(panel.wbPanel, static_cast<ZtWBPanel*>(panel.rgbWbPanel1));
        QVERIFY(!panel.wbPanel->isHidden());

        // A resolution change from the panel restarts the stream at the new size.
        emit panel.capturePanel->curPrevResIndexChanged(1);
        const int before = window.shown;
        QTRY_VERIFY_WITH_TIMEOUT(window.shown >= before + 3 && window.last == QSize(320, 240), 10000);

        // A size the device refuses: it streams on at the old one, and the list says so.
        port->refuseFormats(registerCamera().info.node, true);
        QSignalSpy events(panel.currentCamera(), &ZtCamera::sendEvent);
        panel.capturePanel->previewList()->setCurrentIndex(0);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().value<eEvent>(), EVENT_RESOLUTION_CHANGED);
        QCOMPARE(panel.currentCamera()->frameHeader.biWidth, 320);
        QCOMPARE(panel.capturePanel->previewList()->currentIndex(), 1);
        QVERIFY(panel.currentCamera());
        port->refuseFormats(registerCamera().info.node, false);

        const QByteArray shot = qgetenv("MIRELVA_VIDEOCAPTURE_SHOT");
        if (!shot.isEmpty()) {
            // The kind's exposure and white-balance panels unfolded, as a user would look.
            for (ZtPanel* unfold : {static_cast<ZtPanel*>(panel.expPanel), static_cast<ZtPanel*>(panel.wbPanel)})
                if (unfold->isCollapsed())
                    unfold->hideGroupBox();
            emit panel.capturePanel->curPrevResIndexChanged(0);
            const int now = window.shown;
            QTRY_VERIFY_WITH_TIMEOUT(window.shown >= now + 3, 10000);
            QTest::qWait(200);
            QVERIFY(window.grab().save(QString::fromLocal8Bit(shot)));
        }
        panel.closeCamera();
        QVERIFY(!panel.currentCamera());
    }

    void vanishedDeviceClosedWithMessage()
    {
        CountingWindow window;
        window.show();
        ZtCtrlPanel& panel = *window.ctrlPanel;
        const QString name = enumerator->enumerateDevices().value(0).name;
        panel.onCamClicked(entryOf(panel, 3, name));
        QVERIFY(panel.currentCamera());
        QTRY_VERIFY_WITH_TIMEOUT(window.shown >= 1, 10000);
        QList<SeenBox> seen;
        ModalAnswers answers;
        answers.add(clickBoxButton(128, &seen));
        QSignalSpy errors(&panel, &ZtCtrlPanel::errorOccured);
        port->removeDevice(registerCamera().info.node);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.currentCamera() && answers.shown() >= 1, 10000);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(0).value<eErrors>(), ERROR_DEVICE_REMOVED);
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen.first().text.contains(lookupString(errorTextKey(ERROR_DEVICE_REMOVED))));
    }

    void otherDeviceLeavingKeepsCamera()
    {
        SimulatedDeviceProfile second = registerCamera();
        second.info.node = QStringLiteral("/dev/video4");
        port->addDevice(second);
        CountingWindow window;
        window.show();
        ZtCtrlPanel& panel = *window.ctrlPanel;
        // The network cameras are listed first, so no other listing comes between.
        QTRY_VERIFY_WITH_TIMEOUT(hasKind(panel, 2), 10000);
        int index = -1;
        for (int i = 0; i < panel.uvcDevices.size(); ++i)
            if (panel.uvcDevices.at(i).path.startsWith(registerCamera().info.node + QLatin1Char('#')))
                index = i;
        QVERIFY(index >= 0);
        QCOMPARE(panel.uvcDevices.size(), 2);
        ZTCamList entry;
        for (const ZTCamList& e : panel.camListPanel->cameras())
            if (e.kind == 3 && e.index == index)
                entry = e;
        panel.onCamClicked(entry);
        QPointer<ZtCamera> camera = panel.currentCamera();
        QVERIFY(camera);
        ModalAnswers answers;
        answers.add(clickBoxButton(128));
        // The device goes; the system reports a device change.
        port->removeDevice(second.info.node);
        emit window.eventHotPlug(QString());
        QTRY_COMPARE(panel.uvcDevices.size(), 1);
        QTest::qWait(200);
        QCOMPARE(panel.currentCamera(), camera.data());
        QCOMPARE(answers.shown(), 0);
        // Its own device going still closes it.
        port->removeDevice(registerCamera().info.node);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.currentCamera() && answers.shown() == 1, 10000);
    }

    void timeLapseKeepsItsCount()
    {
        CountingWindow window;
        window.show();
        ZtCtrlPanel& panel = *window.ctrlPanel;
        panel.onCamClicked(entryOf(panel, 3, enumerator->enumerateDevices().value(0).name));
        ZtCamera* camera = panel.currentCamera();
        QVERIFY(camera);
        QTRY_VERIFY_WITH_TIMEOUT(window.shown >= 1, 10000);
        int taken = 0;
        QObject receiver;
        connect(
            camera, &ZtCamera::imageAutoCaptured, &receiver,
            [&taken](QImage image) { taken += !image.isNull(); }, Qt::QueuedConnection);
        // Every frame, three images, clicked through the dialog.
        ZtAutoCaptureDlg* dialog = window.autoCaptureDlg;
        ModalAnswers answers;
        answers.add([dialog](QWidget*) {
            QTest::mouseClick(dialog->everyFrameRadio, Qt::LeftButton, {}, QPoint(6, 6));
            if (!dialog->countCheck->isChecked())
                QTest::mouseClick(dialog->countCheck, Qt::LeftButton, {}, QPoint(6, 6));
            dialog->countSpin->setValue(3);
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        window.timeLapseAction->trigger();
        QVERIFY(camera->timeLapseRunning);
        // The dialog changed while the series runs on the capture thread: the series keeps
        // what it started with.
        dialog->countSpin->setValue(1000);
        QTRY_VERIFY_WITH_TIMEOUT(!camera->timeLapseRunning, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(taken, 3);
        QCOMPARE(answers.unexpected(), 0);
        panel.closeCamera();
    }

private:
    SdkFunctionTable table;
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
    std::shared_ptr<SimulatedCapturePort> port;
    std::unique_ptr<ZTSCMOSCAMERAPORT> enumerator;
};

QTEST_MAIN(TestVideoCapturePanel)
#include "tst_videocapturepanel.moc"
