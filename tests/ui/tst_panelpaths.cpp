// Cameras through the main window and the simulated libraries on the paths users take:
// other devices coming and going while a camera is open, reopening after an error or an
// unplug, a still tab in front of the live one, no camera at all, a time-lapse series cut
// short, pixel formats chosen and restored, panels filled without a word to the camera,
// and two cameras of one name. With MIRELVA_PANEL_PATHS_SHOT set to a folder, pictures
// of the window on three of these paths are written there.
#include "checkrow.h"
#include "comborow.h"
#include "mainwindow.h"
#include "measuretools.h"
#include "messageboxanswers.h"
#include "raveradtestsupport.h"
#include "sdkfunctiontable.h"
#include "settingsaccess.h"
#include "simulatedprogram.h"
#include "sliderrow.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "textformat.h"
#include "windowbuttons.h"
#include "ztaction.h"
#include "ztautocapturedlg.h"
#include "ztauxrect.h"
#include "ztbitdepthpanel.h"
#include "ztcamlistpanel.h"
#include "ztcapturepanel.h"
#include "ztctrlpanel.h"
#include "ztdfcpanel.h"
#include "ztexppanel.h"
#include "ztffcpanel.h"
#include "ztflippanel.h"
#include "ztfpncpanel.h"
#include "ztlabel.h"
#include "ztmeasurebar.h"
#include "ztmeasuremanager.h"
#include "ztmiscpanel.h"
#include "ztnavbar.h"
#include "ztpowerpanel.h"
#include "ztpresentwidget.h"
#include "ztsavepanel.h"
#include "ztstatusbaritem.h"
#include "zttabwidget.h"
#include "zttriggerpanel.h"
#include "ztucamera.h"
#include "ztvideoview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace TestSupport;
using RaveradTest::rvd;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The library's call log from character `from` on, one call a line.
QStringList callLog(int from = 0)
{
    QByteArray buffer(1 << 22, '\0');
    rvd().CallLog(buffer.data(), buffer.size());
    return QString::fromUtf8(buffer.constData() + qMin(from, int(qstrlen(buffer.constData()))))
        .split('\n', Qt::SkipEmptyParts);
}

int callLogLength()
{
    char none[1] = {};
    return rvd().CallLog(none, 1);
}

ZtLabel* cameraLabel(ZtCtrlPanel* panel, const QString& name)
{
    QVBoxLayout* layout = panel->camListPanel->listLayout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto* label = qobject_cast<ZtLabel*>(layout->itemAt(i)->widget()); label && label->text() == name)
            return label;
    return nullptr;
}

bool listed(ZtCtrlPanel* panel, const QString& name)
{
    for (const ZTCamList& entry : panel->camListPanel->cameras())
        if (entry.name == name)
            return true;
    return false;
}

// Clicks a camera's name in the list, as the user opens it.
void clickCamera(ZtCtrlPanel* panel, const QString& name)
{
    ZtLabel* label = cameraLabel(panel, name);
    QVERIFY2(label, qPrintable(name));
    QTest::mouseClick(label, Qt::LeftButton);
}

// Opens or folds a panel by a click on its header's button.
void clickHeader(ZtPanel* panel)
{
    QTest::mouseClick(panel->header->collapseWidget(), Qt::LeftButton);
}

// Chooses a measuring tool on the measurement tool bar.
void clickTool(MainWindow& window, int id)
{
    for (QAction* action : window.measureBar->toolGroup->actions()) {
        auto* tool = qobject_cast<ZtAction*>(action);
        if (tool && tool->id == id)
            QTest::mouseClick(window.measureBar->widgetForAction(action), Qt::LeftButton);
    }
}

ZtUCamera* usbCamera(ZtCtrlPanel* panel)
{
    return qobject_cast<ZtUCamera*>(panel->currentCamera());
}

int deviceOption(ZtCtrlPanel* panel, uint32_t option)
{
    int value = -1;
    if (ZtUCamera* camera = usbCamera(panel))
        sdkTable->Cam_get_Option(camera->handle, option, &value);
    return value;
}

void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButtons held = Qt::NoButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    Qt::MouseButtons buttons = held;
    if (type == QEvent::MouseButtonPress)
        buttons |= Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The canvas point that shows an image point.
QPoint canvasPoint(ZtPresentWidget* canvas, const QPointF& imagePoint)
{
    const QPointF middle((canvas->width() - 1) / 2, (canvas->height() - 1) / 2);
    const QPointF shown = canvas->mapToImage(middle);
    return (middle + (imagePoint - shown) * canvas->scale()).toPoint();
}

QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(24, 24).toImage();
}

// With MIRELVA_PANEL_PATHS_SHOT set, a picture of the window in that folder.
void shoot(QWidget& window, const char* name)
{
    const QString folder = qEnvironmentVariable("MIRELVA_PANEL_PATHS_SHOT");
    if (folder.isEmpty())
        return;
    // Widgets just made (a camera list filled again) show once the loop has run.
    QTest::qWait(200);
    QVERIFY(window.grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
}

} // namespace

class TestPanelPaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void otherDeviceLeavingKeepsCamera_data();
    void otherDeviceLeavingKeepsCamera();
    void reopenAfterLoss_data();
    void reopenAfterLoss();
    void quickSaveOnlyWithOpenCamera_data();
    void quickSaveOnlyWithOpenCamera();
    void stillTabDisablesCameraPanels();
    void correctionsFollowTriggerMode();
    void timeLapseEndsWithCamera();
    void timeLapseWithSlowWriterSaysLeftOut();
    void closeDropsLastFramesImagesAndSays();
    void pixelFormatsByCode();
    void fillingSendsNothing_data();
    void fillingSendsNothing();
    void reopenPutsDeviceInVideoMode();
    void openingSnapsExposure_data();
    void openingSnapsExposure();
    void sameNamedCameras();

private:
    // The network library's test hook: a camera leaves (0) or rejoins (1) the network.
    int (*setNetVisible)(const char*, int) = nullptr;
    QByteArray netId(ZtCtrlPanel* panel, const QString& name) const;
    void openWindow();
    int openCameraNotingTab(const QString& name);

    SdkFunctionTable table;
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
    std::unique_ptr<MainWindow> window;
    ZtCtrlPanel* panel = nullptr;
};

void TestPanelPaths::initTestCase()
{
    const QString missing = startWithSimulatedCameras(table, dictionary);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    setNetVisible =
        reinterpret_cast<int (*)(const char*, int)>(table.networkLibrary->resolve("KsnSim_SetVisible"));
    QVERIFY(setNetVisible);
    qRegisterMetaType<eErrors>();
}

void TestPanelPaths::init()
{
    settings = std::make_unique<TemporarySettings>();
    QVERIFY(rvd().configure(RaveradTest::smallCameras()));
    rvd().SetStepped(0);
}

void TestPanelPaths::cleanup()
{
    window.reset();
    panel = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settings.reset();
}

void TestPanelPaths::openWindow()
{
    window = std::make_unique<MainWindow>();
    window->resize(1400, 900);
    window->show();
    panel = window->ctrlPanel;
    QVERIFY(panel);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// Clears the call log and opens the camera of the name given from the list. Comes back with
// the log's length at the moment the live tab was added, -1 when none was.
int TestPanelPaths::openCameraNotingTab(const QString& name)
{
    int opened = -1;
    const QMetaObject::Connection noted = connect(window->tabWidget, &QTabWidget::currentChanged, this, [&] {
        if (opened < 0)
            opened = callLogLength();
    });
    rvd().ClearLog();
    clickCamera(panel, name);
    disconnect(noted);
    return opened;
}

QByteArray TestPanelPaths::netId(ZtCtrlPanel* p, const QString& name) const
{
    for (const SdkNetDeviceRecord& record : p->netDevices)
        if (sdkNetDeviceName(record) == name)
            return sdkNetDeviceId(record);
    return {};
}

void TestPanelPaths::otherDeviceLeavingKeepsCamera_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("leaving"); // "usb:<configured index>" or "net:<name>"
    QTest::addColumn<QString>("own");     // how the open camera itself leaves
    QTest::newRow("usb camera, another usb camera unplugged") << "SimColor 5M"
                                                              << "usb:1"
                                                              << "usb:0";
    QTest::newRow("usb camera, a network camera leaves") << "SimColor 5M"
                                                         << "net:Network RGB 2M"
                                                         << "usb:0";
    QTest::newRow("network camera, a usb camera unplugged") << "Network Colour 2M"
                                                            << "usb:1"
                                                            << "net:Network Colour 2M";
    QTest::newRow("network camera, another network camera leaves") << "Network Colour 2M"
                                                                   << "net:Network RGB 2M"
                                                                   << "net:Network Colour 2M";
}

void TestPanelPaths::otherDeviceLeavingKeepsCamera()
{
    QFETCH(QString, open);
    QFETCH(QString, leaving);
    QFETCH(QString, own);
    openWindow();
    QVERIFY(waitFor([&] { return listed(panel, QStringLiteral("Network RGB 2M")) && listed(panel, open); }));
    clickCamera(panel, open);
    QPointer<ZtCamera> camera = panel->currentCamera();
    QVERIFY(camera);
    QList<SeenBox> seen;
    ModalAnswers answers;
    answers.add(clickBoxButton(ZtMessageBox::Ok, &seen));

    // A device leaves while a device change is reported: a USB unplug comes with one, and
    // the system may report one before the network library tells of its camera.
    const auto leave = [&](const QString& what, int plugged) {
        const QString target = what.section(QLatin1Char(':'), 1);
        if (what.startsWith(QLatin1String("usb:"))) {
            rvd().SetPlugged(target.toInt(), plugged);
        } else {
            setNetVisible(netId(panel, target).constData(), plugged);
            emit window->eventHotPlug(QString());
        }
    };
    const QString leavingName =
        leaving.startsWith(QLatin1String("usb:")) ? QStringLiteral("SimMono 1.3M") : leaving.section(':', 1);
    QVERIFY(!netId(panel, QStringLiteral("Network RGB 2M")).isEmpty());
    const QByteArray leavingNetId = netId(panel, leavingName);
    leave(leaving, 0);
    QVERIFY(waitFor([&] { return !listed(panel, leavingName); }));
    QTest::qWait(200);
    QCOMPARE(panel->currentCamera(), camera.data());
    QCOMPARE(answers.shown(), 0);
    QCOMPARE(window->tabWidget->count(), 1);
    if (QTest::currentDataTag() == QByteArray("usb camera, another usb camera unplugged"))
        shoot(*window, "other-camera-unplugged.png");

    // The open camera's own device leaving still closes it, with the message.
    if (own.startsWith(QLatin1String("usb:"))) {
        leave(own, 0);
    } else {
        setNetVisible(netId(panel, own.section(':', 1)).constData(), 0);
    }
    QVERIFY(waitFor([&] { return !panel->currentCamera() && answers.shown() == 1; }));
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().text, lookupString("ids_surpriseremoval"));
    // Its live tab stays for the user to close.
    QCOMPARE(window->tabWidget->count(), 1);

    for (int i : {0, 1})
        rvd().SetPlugged(i, 1);
    if (leaving.startsWith(QLatin1String("net:")))
        setNetVisible(leavingNetId.constData(), 1);
    if (own.startsWith(QLatin1String("net:")))
        setNetVisible("ksn://lab-1/cam0", 1);
}

void TestPanelPaths::reopenAfterLoss_data()
{
    QTest::addColumn<bool>("unplug");
    QTest::newRow("camera error") << false;
    QTest::newRow("camera unplugged") << true;
}

void TestPanelPaths::reopenAfterLoss()
{
    QFETCH(bool, unplug);
    // A black-balance rectangle inside the frame, its panel open, so it shows on the view.
    writePixelAuxRect(cameraSettingsGroup(QStringLiteral("SimColor 5M")), auxRectBlackBalanceKey,
                      QRect(QPoint(20, 16), QPoint(59, 47)));
    writeCameraParam(applicationSettingsGroup("PanelStatus"), QStringLiteral("PanelBb"), 0);
    openWindow();
    const QString name = QStringLiteral("SimColor 5M");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString savedPath = folder.filePath(QStringLiteral("left.png"));
    // The question names the tab it is about, as the tab's own close question does.
    const QString prompt = formatText(lookupString("IDD_PROMTSAVE.com"),
                                      lookupString("ids_video") + QLatin1Char('[') + name + QLatin1Char(']'));
    const auto liveView = [&] { return qobject_cast<ZtVideoView*>(window->findVideoView()); };
    const auto shapesOn = [](ZtView* view) { return view ? view->measureManager()->shapes().size() : -1; };

    // Each round the camera is lost with a shape drawn on its live tab (none in the last),
    // and opened again; the answer to the close question is that of the round.
    const QList<int> answers{ZtMessageBox::Yes, ZtMessageBox::No, 0};
    for (int round = 0; round < answers.size(); ++round) {
        clickCamera(panel, name);
        ZtUCamera* camera = usbCamera(panel);
        QVERIFY(camera);
        QCOMPARE(window->tabWidget->count(), 1);
        ZtVideoView* live = liveView();
        QVERIFY(live);
        ZtPresentWidget* canvas = live->presentWidget();
        QVERIFY(waitFor([&] { return canvas->imageSize() == QSize(96, 64); }));
        if (answers.at(round) != 0) {
            clickTool(*window, ACT_RECT);
            for (const QPoint& offset : {QPoint(-30, -20), QPoint(30, 20)})
                QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->rect().center() + offset);
            QCOMPARE(shapesOn(live), 1);
        }

        QList<SeenBox> seen;
        ModalAnswers modal;
        modal.add(clickBoxButton(ZtMessageBox::Ok, &seen));
        if (unplug)
            rvd().SetPlugged(0, 0);
        else
            QCOMPARE(rvd().RaiseEvent(camera->handle, 128), 0);
        QVERIFY(waitFor([&] { return !panel->currentCamera() && modal.shown() == 1; }));
        QCOMPARE(seen.size(), 1);
        // The lost camera's live tab stays with what was drawn on it.
        QCOMPARE(window->tabWidget->count(), 1);
        QCOMPARE(liveView(), live);
        QCOMPARE(shapesOn(live), answers.at(round) != 0 ? 1 : 0);
        if (unplug) {
            rvd().SetPlugged(0, 1);
            QVERIFY(waitFor([&] { return listed(panel, name); }));
        }
        if (answers.at(round) == 0)
            break;

        // Opening the camera again asks first, as closing the tab would; Cancel keeps the
        // tab and its shape and opens nothing.
        seen.clear();
        modal.add(clickBoxButton(ZtMessageBox::Cancel, &seen));
        clickCamera(panel, name);
        QVERIFY(waitFor([&] { return modal.shown() == 2; }));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().text, prompt);
        QVERIFY(!panel->currentCamera());
        QCOMPARE(liveView(), live);
        QCOMPARE(shapesOn(live), 1);

        // Yes saves the picture with its shape through the save dialog, No gives it up;
        // either way the new live view takes the tab's place.
        seen.clear();
        modal.add(clickBoxButton(answers.at(round), &seen));
        if (answers.at(round) == ZtMessageBox::Yes)
            modal.add(answerFileDialog(savedPath));
        const QPointer<ZtVideoView> old(live);
        clickCamera(panel, name);
        QVERIFY(panel->currentCamera());
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().text, prompt);
        QCOMPARE(modal.unexpected(), 0);
        QCOMPARE(window->tabWidget->count(), 1);
        QVERIFY(liveView() != old.data());
        if (answers.at(round) == ZtMessageBox::Yes) {
            QCOMPARE(modal.shown(), 4);
            QVERIFY(QFileInfo::exists(savedPath));
            QCOMPARE(QImage(savedPath).size(), QSize(96, 64));
        } else {
            QCOMPARE(modal.shown(), 3);
        }
        panel->closeCamera();
    }

    // No shape on the lost camera's tab: the camera opens again without a question.
    {
        ModalAnswers modal;
        clickCamera(panel, name);
        QCOMPARE(modal.shown(), 0);
    }
    ZtUCamera* camera = usbCamera(panel);
    QVERIFY(camera);
    QCOMPARE(window->tabWidget->count(), 1);
    auto* live = qobject_cast<ZtVideoView*>(window->tabWidget->currentWidget());
    QVERIFY(live);
    QCOMPARE(static_cast<ZtView*>(live), window->findVideoView());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window->tabWidget->findChildren<ZtVideoView*>().size(), 1);

    // Dragging the black-balance rectangle on the visible tab moves the camera's.
    ZtPresentWidget* canvas = live->presentWidget();
    QVERIFY(waitFor([&] { return canvas->imageSize() == QSize(96, 64); }));
    ZtAuxRect* bb = canvas->auxRect(AUX_RECT_BB);
    QVERIFY(bb && !bb->hidden);
    const QRect before = camera->bbRect;
    QCOMPARE(bb->rect, before);
    rvd().ClearLog();
    const QPoint from = canvasPoint(canvas, QRectF(before).center());
    const QPoint to = canvasPoint(canvas, QRectF(before).center() + QPointF(10, 6));
    sendMouse(canvas, QEvent::MouseMove, from);
    sendMouse(canvas, QEvent::MouseButtonPress, from);
    sendMouse(canvas, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, to);
    QVERIFY2(camera->bbRect != before, qPrintable(QStringLiteral("%1,%2").arg(from.x()).arg(from.y())));
    QCOMPARE(camera->bbRect, bb->rect);
    QVERIFY(callLog().filter(QStringLiteral("put_ABBAuxRect")).size() >= 1);
}

void TestPanelPaths::quickSaveOnlyWithOpenCamera_data()
{
    QTest::addColumn<bool>("unplug");
    QTest::newRow("camera error") << false;
    QTest::newRow("camera unplugged") << true;
}

// The live tab of a lost camera stays, but Quick Save has nothing to save from: its button
// and F4 are off until a camera opens again.
void TestPanelPaths::quickSaveOnlyWithOpenCamera()
{
    QFETCH(bool, unplug);
    openWindow();
    QTemporaryDir folder;
    SaveSettings images = window->imageSave;
    images.path = folder.path();
    images.rules = 4;
    window->imageSave = images;
    window->savePage->setSettings(images, window->videoSave);
    const auto files = [&] { return QDir(folder.path()).entryList(QDir::Files).size(); };
    QWidget* quickSave = actionButton(window.get(), window->quickSaveAction);
    QVERIFY(quickSave);
    QVERIFY(!quickSave->isEnabled());
    const QString name = QStringLiteral("SimColor 5M");
    clickCamera(panel, name);
    ZtUCamera* camera = usbCamera(panel);
    QVERIFY(camera);
    QVERIFY(quickSave->isEnabled());

    ModalAnswers modal;
    modal.add(clickBoxButton(ZtMessageBox::Ok));
    if (unplug)
        rvd().SetPlugged(0, 0);
    else
        QCOMPARE(rvd().RaiseEvent(camera->handle, 128), 0);
    QVERIFY(waitFor([&] { return !panel->currentCamera() && modal.shown() == 1; }));
    QCOMPARE(window->tabWidget->count(), 1);
    QVERIFY(window->findVideoView());
    QVERIFY(!quickSave->isEnabled());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F4);
    QTest::mouseClick(quickSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(files(), 0);

    // The camera back: Quick Save saves again.
    if (unplug) {
        rvd().SetPlugged(0, 1);
        QVERIFY(waitFor([&] { return listed(panel, name); }));
    }
    clickCamera(panel, name);
    QVERIFY(panel->currentCamera());
    QCOMPARE(modal.shown(), 1);
    QVERIFY(quickSave->isEnabled());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F4);
    QVERIFY(waitFor([&] { return files() == 1; }, 60000));
    QCOMPARE(modal.unexpected(), 0);
}

void TestPanelPaths::stillTabDisablesCameraPanels()
{
    openWindow();
    clickCamera(panel, QStringLiteral("SimColor 5M"));
    QVERIFY(panel->currentCamera());
    QPushButton* snap = panel->capturePanel->snapPushButton();
    QSlider* exposure = panel->expPanel->exposureRow()->slider();
    QCheckBox* autoExposure = panel->expPanel->autoExposureRow()->checkBox();
    QVERIFY(snap->isEnabled());
    QVERIFY(autoExposure->isEnabled());
    // Automatic exposure is on: the exposure slider is off, on the live tab too.
    QVERIFY(autoExposure->isChecked());
    QVERIFY(!exposure->isEnabled());

    QTest::mouseClick(snap, Qt::LeftButton);
    QVERIFY(waitFor([&] { return window->tabWidget->count() == 2; }));
    QCOMPARE(window->tabWidget->currentIndex(), 1);
    // On the still every camera control is off; the camera list stays.
    for (QWidget* control : std::initializer_list<QWidget*>{snap, panel->capturePanel->recordPushButton(),
                                                            panel->capturePanel->previewList(), autoExposure})
        QVERIFY(!control->isEnabled());
    QVERIFY(!panel->flipPanel->horizontalRow()->checkBox()->isEnabled());
    QVERIFY(cameraLabel(panel, QStringLiteral("SimColor 5M"))->isEnabled());
    // Every panel still folds and unfolds by its header; what unfolds stays off.
    for (ZtPanel* folding : std::initializer_list<ZtPanel*>{panel->expPanel, panel->capturePanel}) {
        const bool collapsed = folding->isCollapsed();
        QVERIFY(folding->header->isEnabled());
        clickHeader(folding);
        QCOMPARE(folding->isCollapsed(), !collapsed);
        QVERIFY(!folding->body->isEnabled());
        clickHeader(folding);
        QCOMPARE(folding->isCollapsed(), collapsed);
    }
    shoot(*window, "still-tab.png");
    QTest::mouseClick(snap, Qt::LeftButton);
    QTest::qWait(300);
    QCOMPARE(window->tabWidget->count(), 2);

    // Back on the live tab every control is as it was.
    QTabBar* bar = window->tabWidget->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    QCOMPARE(window->tabWidget->currentIndex(), 0);
    QVERIFY(snap->isEnabled());
    QVERIFY(autoExposure->isEnabled());
    QVERIFY(!exposure->isEnabled());
    QTest::mouseClick(snap, Qt::LeftButton);
    QVERIFY(waitFor([&] { return window->tabWidget->count() == 3; }));
}

void TestPanelPaths::correctionsFollowTriggerMode()
{
    openWindow();
    const auto bodies = [&] {
        QList<bool> enabled;
        for (ZtPanel* p : std::initializer_list<ZtPanel*>{panel->dfcPanel, panel->ffcPanel, panel->fpncPanel})
            enabled << p->body->isEnabled();
        return enabled;
    };
    const QList<bool> on{true, true, true}, off{false, false, false};
    // No camera yet, video mode.
    QCOMPARE(bodies(), on);
    clickCamera(panel, QStringLiteral("SimColor 5M"));
    QVERIFY(panel->currentCamera());
    QCOMPARE(bodies(), on);
    // The user closes the live tab: no camera and no tab, still video mode.
    QVERIFY(window->tabWidget->closeWidgetAt(0));
    QVERIFY(!panel->currentCamera());
    QCOMPARE(bodies(), on);
    // A click on the dark-field capture with nothing to act on changes nothing.
    ZtDfcPanel* dfc = panel->dfcPanel;
    if (dfc->isCollapsed())
        clickHeader(dfc);
    const QString captureText = dfc->captureButton()->text();
    clickInView(dfc->captureButton());
    QCOMPARE(dfc->captureButton()->text(), captureText);

    // A camera in trigger mode: off, also once it has closed.
    clickCamera(panel, QStringLiteral("SimTrig Soft"));
    QVERIFY(panel->currentCamera());
    QCOMPARE(panel->capturePanel, static_cast<ZtCapturePanel*>(panel->triggerPanel));
    QCOMPARE(bodies(), on);
    clickInView(panel->triggerPanel->triggerRadio());
    QVERIFY(panel->capturePanel->isTriggerMode());
    QCOMPARE(bodies(), off);
    QVERIFY(window->tabWidget->closeWidgetAt(0));
    QVERIFY(!panel->currentCamera());
    QCOMPARE(bodies(), off);
    // The next camera opens in video mode.
    clickCamera(panel, QStringLiteral("SimMono 1.3M"));
    QVERIFY(panel->currentCamera());
    QCOMPARE(bodies(), on);
    QVERIFY(window->tabWidget->closeWidgetAt(0));
    QCOMPARE(bodies(), on);
}

void TestPanelPaths::timeLapseEndsWithCamera()
{
    QTemporaryDir folder;
    openWindow();
    window->imageSave.path = folder.path();
    clickCamera(panel, QStringLiteral("SimColor 5M"));
    QVERIFY(panel->currentCamera());
    QToolButton* button = nullptr;
    for (QToolButton* b : window->findChildren<QToolButton*>())
        if (b->defaultAction() == window->timeLapseAction)
            button = b;
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    const QImage startIcon = iconImage(window->timeLapseAction->icon());
    const QString startTip = lookupString("ids_videostarttimelapse");
    QCOMPARE(window->timeLapseAction->toolTip(), startTip);

    // A series of every frame, started from the tool bar.
    ModalAnswers answers;
    answers.add([](QWidget* modal) {
        auto* dialog = dynamic_cast<ZtAutoCaptureDlg*>(modal);
        QVERIFY(dialog);
        dialog->everyFrameRadio->setChecked(true);
        dialog->countCheck->setChecked(false);
        dialog->okButton()->click();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(waitFor([&] { return answers.shown() == 1; }));
    QCOMPARE(window->timeLapseAction->toolTip(), lookupString("ids_videostoptimelapse"));
    QVERIFY(iconImage(window->timeLapseAction->icon()) != startIcon);
    QVERIFY(waitFor([&] { return window->autoCaptureDlg->savePage->counter() >= 1; }, 30000));

    // The camera goes in the middle of the series.
    answers.add(clickBoxButton(ZtMessageBox::Ok));
    rvd().SetPlugged(0, 0);
    QVERIFY(waitFor([&] { return !panel->currentCamera() && answers.shown() == 2; }));
    QCOMPARE(window->timeLapseAction->toolTip(), startTip);
    QCOMPARE(iconImage(window->timeLapseAction->icon()), startIcon);
    QCOMPARE(window->autoCaptureDlg->savePage->counter(), 0);
    QVERIFY(!button->isEnabled());

    // The next camera opens with the start button; a click asks for a new series.
    rvd().SetPlugged(0, 1);
    QVERIFY(waitFor([&] { return listed(panel, QStringLiteral("SimColor 5M")); }));
    clickCamera(panel, QStringLiteral("SimColor 5M"));
    QVERIFY(panel->currentCamera());
    QVERIFY(button->isEnabled());
    QCOMPARE(window->timeLapseAction->toolTip(), startTip);
    answers.add([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(waitFor([&] { return answers.shown() == 3; }));
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(window->timeLapseAction->toolTip(), startTip);
}

// A series of every frame with a writer far slower than the camera: the files stop with
// the series, and the status bar says how many frames were left out.
void TestPanelPaths::timeLapseWithSlowWriterSaysLeftOut()
{
    QTemporaryDir folder;
    openWindow();
    window->imageSave.path = folder.path();
    clickCamera(panel, QStringLiteral("SimColor 5M"));
    QPointer<ZtCamera> camera = panel->currentCamera();
    QVERIFY(camera);
    // The slow writer: every image of the series takes a quarter of a second more.
    QObject writer;
    connect(camera, &ZtCamera::imageAutoCaptured, &writer, [](const QImage& image) {
        if (!image.isNull())
            QThread::msleep(250);
    });
    QToolButton* button = nullptr;
    for (QToolButton* b : window->findChildren<QToolButton*>())
        if (b->defaultAction() == window->timeLapseAction)
            button = b;
    QVERIFY(button);
    ModalAnswers answers;
    answers.add([](QWidget* modal) {
        auto* dialog = dynamic_cast<ZtAutoCaptureDlg*>(modal);
        QVERIFY(dialog);
        dialog->everyFrameRadio->setChecked(true);
        dialog->countCheck->setChecked(false);
        dialog->okButton()->click();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(waitFor([&] { return answers.shown() == 1; }));
    const auto files = [&] { return QDir(folder.path()).entryList(QDir::Files).size(); };
    QVERIFY(waitFor([&] { return files() >= 4; }, 60000));

    // Stop: nothing more is written, and the status bar says what the series left out.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(window->timeLapseAction->toolTip(), lookupString("ids_videostarttimelapse"));
    const int atStop = files();
    const QString said = window->messageItem->toolTip();
    QTest::qWait(1500);
    QCOMPARE(files(), atStop);
    const QRegularExpressionMatch number = QRegularExpression(QStringLiteral("(\\d+)")).match(said);
    QVERIFY2(number.hasMatch(), qPrintable(said));
    const qulonglong leftOut = number.captured(1).toULongLong();
    QVERIFY2(leftOut > 0, qPrintable(said));
    QCOMPARE(said, formatText(lookupString("ids_lapseend"), leftOut, 0));
    QCOMPARE(answers.unexpected(), 0);
}

// A still and a quick save taken by the last frame before the user closes the live view:
// neither is shown or written after the close, and the status bar says so.
void TestPanelPaths::closeDropsLastFramesImagesAndSays()
{
    QTemporaryDir folder;
    openWindow();
    window->imageSave.path = folder.path();
    clickCamera(panel, QStringLiteral("SimColor 5M"));
    QPointer<ZtCamera> camera = panel->currentCamera();
    QVERIFY(camera);
    QVERIFY(waitFor([&] { return camera->framesArrived() >= 2; }, 60000));
    const int tabs = window->tabWidget->count();
    QTest::mouseClick(panel->capturePanel->snapPushButton(), Qt::LeftButton);
    QTest::keyClick(window.get(), Qt::Key_F4);
    // The next frame takes both while the GUI thread is busy elsewhere.
    QElapsedTimer clock;
    clock.start();
    while ((camera->capturePending || camera->quickSavePending) && clock.elapsed() < 60000)
        QThread::msleep(5);
    QVERIFY(!camera->capturePending && !camera->quickSavePending);
    QVERIFY(window->tabWidget->closeWidgetAt(0));
    QVERIFY(!panel->currentCamera());
    const QString said = window->messageItem->toolTip();
    QVERIFY(!said.isEmpty());
    QCOMPARE(said, formatText(lookupString("ids_closedropped"), 1, 1, 0));
    QTest::qWait(500);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window->tabWidget->count(), tabs - 1);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

void TestPanelPaths::pixelFormatsByCode()
{
    QVERIFY(rvd().configure("camera mono resolution=80x64,40x32\n"));
    rvd().SetStepped(0);
    openWindow();
    const QString name = QStringLiteral("SimMono 1.3M");
    clickCamera(panel, name);
    QVERIFY(usbCamera(panel));
    ZtBitdepthPanel* depth = panel->bitdepthPanel;
    QVERIFY(!depth->isHidden());
    clickHeader(depth);
    QVERIFY(!depth->isCollapsed());
    QComboBox* formats = depth->pixelFormatBox();
    QVERIFY(formats->isVisible());
    QStringList names;
    for (int i = 0; i < formats->count(); ++i)
        names << formats->itemText(i);
    QCOMPARE(names, (QStringList{"RAW8", "RAW12", "RAW16"}));
    QCOMPARE(formats->currentText(), QStringLiteral("RAW8"));
    QCOMPARE(deviceOption(panel, 26), 0);

    // Rows to codes: RAW16 is code 4, RAW12 code 2.
    formats->setFocus();
    QTest::keyClick(formats, Qt::Key_End);
    QCOMPARE(formats->currentText(), QStringLiteral("RAW16"));
    QCOMPARE(deviceOption(panel, 26), 4);
    QTest::keyClick(formats, Qt::Key_Up);
    QCOMPARE(formats->currentText(), QStringLiteral("RAW12"));
    QCOMPARE(deviceOption(panel, 26), 2);

    // Codes to rows: the choice comes back at the next opening, and the list shows it.
    QVERIFY(window->tabWidget->closeWidgetAt(0));
    QVERIFY(!panel->currentCamera());
    QCOMPARE(readCameraInt(cameraSettingsGroup(name), QStringLiteral("PixelFormat"), -1, -1, 100), 2);
    clickCamera(panel, name);
    QVERIFY(usbCamera(panel));
    QCOMPARE(deviceOption(panel, 26), 2);
    QCOMPARE(formats->currentText(), QStringLiteral("RAW12"));
    QCOMPARE(formats->count(), 3);
    shoot(*window, "pixel-format.png");

    // A stored code the device does not offer is not sent.
    QVERIFY(window->tabWidget->closeWidgetAt(0));
    writeCameraParam(cameraSettingsGroup(name), QStringLiteral("PixelFormat"), 3);
    clickCamera(panel, name);
    QVERIFY(usbCamera(panel));
    QCOMPARE(deviceOption(panel, 26), 0);
    QCOMPARE(formats->currentText(), QStringLiteral("RAW8"));
}

void TestPanelPaths::fillingSendsNothing_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"SimColor 5M", "SimMono 1.3M", "SimCool 20M", "SimTrig IO", "SimTrig Soft",
                             "SimTrig Ext", "SimFocus 3M"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestPanelPaths::fillingSendsNothing()
{
    QFETCH(QString, name);
    openWindow();
    QVERIFY2(listed(panel, name), qPrintable(name));
    // The live tab is added once the camera has opened and pushed its stored values; the
    // panels are filled after that.
    const int opened = openCameraNotingTab(name);
    QVERIFY(panel->currentCamera());
    QVERIFY(opened > 0);
    QStringList writes;
    for (const QString& line : callLog(opened))
        if (line.contains(QLatin1String("_put_")) || line.contains(QLatin1String("_Trigger")) ||
            line.contains(QLatin1String("_IoControl")))
            writes << line;
    QVERIFY2(writes.isEmpty(), qPrintable(writes.join(QLatin1Char('\n'))));

    // The shutter mode a user chose stays with the device as long as it is open; its list
    // shows the camera's mode.
    ZtMiscPanel* misc = panel->miscPanel;
    if (!misc->isHidden() && misc->shutterRow()->comboBox()->count() == 2) {
        QComboBox* shutter = misc->shutterRow()->comboBox();
        QCOMPARE(shutter->currentIndex(), deviceOption(panel, 58));
        clickHeader(misc);
        shutter->setFocus();
        QTest::keyClick(shutter, Qt::Key_Down);
        QCOMPARE(deviceOption(panel, 58), 1);
    }
}

void TestPanelPaths::reopenPutsDeviceInVideoMode()
{
    // The device keeps its trigger mode across a close, as a real one does.
    QVERIFY(rvd().configure("camera softtrigger resolution=64x48 keepmode=1\n"));
    rvd().SetStepped(0);
    const QString name = QStringLiteral("SimTrig Soft");
    openWindow();
    clickCamera(panel, name);
    QVERIFY(usbCamera(panel));
    ZtTriggerPanel* trigger = panel->triggerPanel;
    QCOMPARE(panel->capturePanel, static_cast<ZtCapturePanel*>(trigger));
    clickInView(trigger->triggerRadio());
    QCOMPARE(deviceOption(panel, 11), 1);
    QVERIFY(window->tabWidget->closeWidgetAt(0));
    QVERIFY(!panel->currentCamera());

    // Opened again the panel shows video mode, and the device is in it: frames come.
    clickCamera(panel, name);
    ZtUCamera* camera = usbCamera(panel);
    QVERIFY(camera);
    QVERIFY(trigger->videoRadio()->isChecked());
    QCOMPARE(deviceOption(panel, 11), 0);
    const quint64 arrived = camera->framesArrived();
    QVERIFY(waitFor([&] { return camera->framesArrived() > arrived + 2; }, 20000));
    QVERIFY(window->tabWidget->closeWidgetAt(0));

    // A device already in video mode is not told again.
    rvd().ClearLog();
    clickCamera(panel, name);
    QVERIFY(usbCamera(panel));
    QCOMPARE(deviceOption(panel, 11), 0);
    const QStringList modeWrites =
        callLog().filter(QStringLiteral("_put_Option(")).filter(QStringLiteral(", 11, "));
    QVERIFY2(modeWrites.isEmpty(), qPrintable(modeWrites.join(QLatin1Char('\n'))));
}

void TestPanelPaths::openingSnapsExposure_data()
{
    QTest::addColumn<int>("frequency"); // 0 AC 60 Hz, 1 AC 50 Hz, 2 DC
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("50 Hz, off the grid") << 1 << 12345 << 10000;
    QTest::newRow("60 Hz, off the grid") << 0 << 12345 << 8333;
    QTest::newRow("50 Hz, on the grid") << 1 << 20000 << 20000;
    QTest::newRow("direct current") << 2 << 12345 << 12345;
}

void TestPanelPaths::openingSnapsExposure()
{
    QFETCH(int, frequency);
    QFETCH(int, stored);
    QFETCH(int, shown);
    const QString name = QStringLiteral("SimColor 5M");
    const SettingsGroup group = cameraSettingsGroup(name);
    writeCameraParam(group, QStringLiteral("AutoExposureEnable"), 0);
    writeCameraParam(group, QStringLiteral("PowerFrequency"), frequency);
    writeCameraParam(group, QStringLiteral("ExposureTime"), stored);
    openWindow();
    // The panels are filled once the live tab is there.
    const int opened = openCameraNotingTab(name);
    ZtUCamera* camera = usbCamera(panel);
    QVERIFY(camera);
    QVERIFY(opened > 0);
    QVERIFY(panel->powerPanel->ac50Radio()->isChecked() == (frequency == 1));
    QCOMPARE(camera->currentParams[ParamExposureTime].value, qint64(shown));
    uint32_t device = 0;
    QCOMPARE(sdkTable->Cam_get_ExpoTime(camera->handle, &device), 0);
    QCOMPARE(int(device), shown);
    QCOMPARE(panel->expPanel->exposureRow()->slider()->value(), camera->exposureToPosition(shown));
    // Sent once when it changes the camera, never when the camera holds it already.
    const QStringList writes = callLog(opened).filter(QStringLiteral("_put_ExpoTime("));
    QCOMPARE(writes.size(), shown != stored ? 1 : 0);
    if (!writes.isEmpty())
        QVERIFY2(writes.first().contains(QStringLiteral(", %1)").arg(shown)), qPrintable(writes.first()));
}

void TestPanelPaths::sameNamedCameras()
{
    QVERIFY(
        rvd().configure("camera color count=2 resolution=96x64,48x32\ncamera mono resolution=80x64,40x32\n"));
    rvd().SetStepped(0);
    const std::vector<SdkDeviceRecord> records = RaveradTest::listed();
    QCOMPARE(records.size(), size_t(3));
    openWindow();
    // The USB cameras; the network cameras join the list whenever their library lists them.
    QStringList names;
    for (const ZTCamList& entry : panel->camListPanel->cameras())
        if (entry.kind == 1)
            names << entry.name;
    QCOMPARE(names, (QStringList{"SimColor 5M", "SimColor 5M (2)", "SimMono 1.3M"}));

    const QString first = QStringLiteral("SimColor 5M");
    const QString second = QStringLiteral("SimColor 5M (2)");
    const auto hflip = [&] { return panel->flipPanel->horizontalRow()->checkBox(); };
    clickCamera(panel, second);
    ZtUCamera* camera = usbCamera(panel);
    QVERIFY(camera);
    QCOMPARE(sdkDeviceId(camera->device), sdkDeviceId(records[1]));
    QVERIFY2(window->tabWidget->tabText(0).contains(second), qPrintable(window->tabWidget->tabText(0)));
    clickHeader(panel->flipPanel);
    QVERIFY(!hflip()->isChecked());
    QTest::mouseClick(hflip(), Qt::LeftButton);
    QVERIFY(hflip()->isChecked());
    QVERIFY(window->tabWidget->closeWidgetAt(0));

    clickCamera(panel, first);
    camera = usbCamera(panel);
    QVERIFY(camera);
    QCOMPARE(sdkDeviceId(camera->device), sdkDeviceId(records[0]));
    QVERIFY(!hflip()->isChecked());
    QVERIFY(window->tabWidget->closeWidgetAt(0));

    clickCamera(panel, second);
    QVERIFY(usbCamera(panel));
    QVERIFY(hflip()->isChecked());
    QVERIFY(window->tabWidget->closeWidgetAt(0));
    QCOMPARE(readCameraInt(cameraSettingsGroup(first), QStringLiteral("HFlip"), -1, -1, 1), 0);
    QCOMPARE(readCameraInt(cameraSettingsGroup(second), QStringLiteral("HFlip"), -1, -1, 1), 1);
}

QTEST_MAIN(TestPanelPaths)
#include "tst_panelpaths.moc"
