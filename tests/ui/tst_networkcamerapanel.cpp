// A network camera through the whole program: the control panel lists the simulated
// network cameras next to the USB ones, opens one into a live tab with frames relayed from
// the library's events, closes it, and closes it with the device-removed message when it
// leaves the network while open. The status bar shows the frames a second since the
// stream started.
#include "mainwindow.h"
#include "messageboxanswers.h"
#include "sdkfunctiontable.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztcamlistpanel.h"
#include "ztctrlpanel.h"
#include "ztlabel.h"
#include "ztncamera.h"
#include "ztstatusbaritem.h"
#include "zttabwidget.h"

#include <QElapsedTimer>
#include <QLibrary>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtTest>

using namespace TestSupport;

class TestNetworkCameraPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listOpenFramesClose();
    void vanishedCameraClosed();
    void rateSinceStreamStarted();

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

void TestNetworkCameraPanel::rateSinceStreamStarted()
{
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ZtCtrlPanel& panel = *window.ctrlPanel;
    const QString name = QStringLiteral("Network Colour 2M");
    QTRY_VERIFY(networkEntry(panel, name).kind == 2);
    ZtLabel* label = nullptr;
    QVBoxLayout* list = panel.camListPanel->listLayout();
    for (int i = 0; i < list->count(); ++i)
        if (auto* l = qobject_cast<ZtLabel*>(list->itemAt(i)->widget()); l && l->text() == name)
            label = l;
    QVERIFY(label);

    // The stream's clock starts between these two.
    QElapsedTimer beforeOpen;
    beforeOpen.start();
    QTest::mouseClick(label, Qt::LeftButton);
    QElapsedTimer afterOpen;
    afterOpen.start();
    auto* camera = qobject_cast<ZtNCamera*>(panel.currentCamera());
    QVERIFY(camera);
    const auto counted = [camera] {
        RoadLocker lock(camera);
        return camera->frameCount;
    };
    const auto shown = [&window] {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral(": ([0-9.]+),")).match(window.fpsItem->text());
        return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
    };
    const auto oneFrame = [&] {
        const int before = counted();
        QCOMPARE(stepFrames(camera->handle, 1), 1);
        QTRY_VERIFY(counted() > before);
    };

    // A burst of frames, a pause longer than a recent window, then a slow stream: the rate
    // shown counts the whole stream, far above the slow stream's few frames a second.
    for (int i = 0; i < 100; ++i) {
        oneFrame();
        if (QTest::currentTestFailed())
            return;
    }
    QElapsedTimer pause;
    pause.start();
    QTRY_VERIFY_WITH_TIMEOUT(pause.elapsed() > 2300, 10000);
    const int burst = counted();
    const qint64 slowFrom = afterOpen.elapsed();
    double low = 0.0, high = 0.0, rate = -1.0;
    for (int i = 0; i < 40 && !(rate >= low && rate <= high && rate > 0.0); ++i) {
        oneFrame();
        if (QTest::currentTestFailed())
            return;
        QElapsedTimer gap;
        gap.start();
        while (gap.elapsed() < 250)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        rate = shown();
        // Any frame of the slow stream: at least the burst over the time until now, at most
        // the frames so far over the time before the slow stream began.
        low = burst * 1000.0 / double(beforeOpen.elapsed());
        high = counted() * 1000.0 / double(slowFrom);
    }
    QVERIFY2(rate >= low && rate <= high && rate > 0.0,
             qPrintable(QStringLiteral("%1 not in [%2, %3]").arg(rate).arg(low).arg(high)));
    panel.closeCamera();
}

QTEST_MAIN(TestNetworkCameraPanel)
#include "tst_networkcamerapanel.moc"
