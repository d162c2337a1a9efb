// A network camera through the whole program: the control panel lists the simulated
// network cameras next to the USB ones, opens one into a live tab with frames relayed from
// the library's events, closes it, and closes it with the device-removed message when it
// leaves the network while open.
#include "mainwindow.h"
#include "messageboxanswers.h"
#include "sdkfunctiontable.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztcamlistpanel.h"
#include "ztctrlpanel.h"
#include "ztncamera.h"
#include "zttabwidget.h"

#include <QLibrary>
#include <QtTest>

using namespace TestSupport;

class TestNetworkCameraPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listOpenFramesClose();
    void vanishedCameraClosed();

private:
    ZTCamList networkEntry(ZtCtrlPanel& panel, const QString& name) const;

    SdkFunctionTable table;
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
    int (*setStepped)(int) = nullptr;
    int (*stepFrames)(SdkHandle, int) = nullptr;
    int (*setVisible)(const char*, int) = nullptr;
};

void TestNetworkCameraPanel::initTestCase()
{
    settings = std::make_unique<TemporarySettings>();
    QVERIFY(loadSdkLibraries(&table, appDirectory()));
    setTextDictionary(&dictionary);
    loadLanguageFile(dictionary, sourceDirectory() + "/i18n/en.xml", LanguageMerge::Replace);
    setStepped = reinterpret_cast<int (*)(int)>(table.networkLibrary->resolve("KsnSim_SetStepped"));
    stepFrames = reinterpret_cast<int (*)(SdkHandle, int)>(table.networkLibrary->resolve("KsnSim_Step"));
    setVisible = reinterpret_cast<int (*)(const char*, int)>(table.networkLibrary->resolve("KsnSim_SetVisible"));
    QVERIFY(setStepped && stepFrames && setVisible);
    setStepped(1);
}

ZTCamList TestNetworkCameraPanel::networkEntry(ZtCtrlPanel& panel, const QString& name) const
{
    for (const ZTCamList& entry : panel.camListPanel->cameras())
        if (entry.kind == 2 && entry.name == name)
            return entry;
    return ZTCamList();
}

void TestNetworkCameraPanel::listOpenFramesClose()
{
    MainWindow window;
    ZtCtrlPanel& panel = *window.ctrlPanel;
    // The network library lists its cameras once it has started.
    QTRY_VERIFY(networkEntry(panel, "Network Colour 2M").kind == 2);
    bool usb = false;
    for (const ZTCamList& entry : panel.camListPanel->cameras())
        usb = usb || entry.kind == 1;
    QVERIFY(usb);

    panel.onCamClicked(networkEntry(panel, "Network Colour 2M"));
    auto* camera = qobject_cast<ZtNCamera*>(panel.currentCamera());
    QVERIFY(camera);
    QVERIFY(camera->isOpen());
    QCOMPARE(window.tabWidget->count(), 1);
    QVERIFY(window.tabWidget->tabText(0).contains("Network Colour 2M"));
    // Image events reach the camera through the window and the control panel.
    for (int i = 0; i < 3; ++i) {
        stepFrames(camera->handle, 1);
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(camera->frameCount >= 1);

    panel.closeCamera();
    QVERIFY(!panel.currentCamera());
}

void TestNetworkCameraPanel::vanishedCameraClosed()
{
    MainWindow window;
    ZtCtrlPanel& panel = *window.ctrlPanel;
    QTRY_VERIFY(networkEntry(panel, "Network RGB 2M").kind == 2);
    panel.onCamClicked(networkEntry(panel, "Network RGB 2M"));
    QVERIFY(qobject_cast<ZtNCamera*>(panel.currentCamera()));

    QList<SeenBox> seen;
    ModalAnswers answers;
    answers.add(clickBoxButton(ZtMessageBox::Ok, &seen));
    // Another camera leaving keeps this one open.
    setVisible("ksn://lab-3/cam0", 0);
    QTest::qWait(300);
    QVERIFY(panel.currentCamera());
    QVERIFY(seen.isEmpty());
    setVisible("ksn://lab-2/cam0", 0);
    QTRY_VERIFY(!panel.currentCamera());
    // The device-removed message is shown once.
    QTRY_COMPARE(seen.size(), 1);
    QCOMPARE(seen.first().text, lookupString("ids_surpriseremoval"));
    setVisible("ksn://lab-2/cam0", 1);
    setVisible("ksn://lab-3/cam0", 1);
    QTRY_VERIFY(networkEntry(panel, "Network RGB 2M").kind == 2);
}

QTEST_MAIN(TestNetworkCameraPanel)
#include "tst_networkcamerapanel.moc"
