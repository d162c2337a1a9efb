// The OEM edition in the main window with the simulated USB cameras: the maker name is
// stood in before the window is built, so the control panel shows the OEM capture panel.
// A series started from that panel runs on the panel's values and ends cleanly, the
// temperature watermark follows the open camera, the remembered light level reaches
// the camera when it opens, and a series whose images cannot be named says so in the
// status bar without stopping on a box.
#include "appidentity.h"
#include "mainwindow.h"
#include "messageboxanswers.h"
#include "modalanswers.h"
#include "raveradtestsupport.h"
#include "sdkfunctiontable.h"
#include "simulatedprogram.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "windowbuttons.h"
#include "ztautocapturedlg.h"
#include "ztctrlpanel.h"
#include "ztoemcapturepanel_morav.h"
#include "ztsavepanel.h"
#include "ztstatusbaritem.h"
#include "ztucamera.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using RaveradTest::rvd;
using namespace TestSupport;

namespace {

QStringList callLog()
{
    QByteArray buffer(1 << 20, '\0');
    rvd().CallLog(buffer.data(), buffer.size());
    return QString::fromLatin1(buffer.constData()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestOemEdition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void seriesRunsOnPanelValues_data();
    void seriesRunsOnPanelValues();
    void seriesEndsByItself();
    void seriesEndsWithCamera();
    void dialogSeriesRefusesPanelStart();
    void unnamableSeriesSaidInStatusBar();
    void temperatureWatermark();
    void rememberedLightLevel_data();
    void rememberedLightLevel();

private:
    void buildWindow();
    ZtUCamera* openUsb(const QByteArray& config);
    void step(int frames = 1);
    ZtOemCapturePanel_MORAV* panel() const { return window->ctrlPanel->oemCapturePanel; }

    SdkFunctionTable table;
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
    std::unique_ptr<MainWindow> window;
    ZtUCamera* usb = nullptr;
};

void TestOemEdition::initTestCase()
{
    const QString failed = startWithSimulatedCameras(table, dictionary);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    setMakerNameForTesting("Morav");
}

void TestOemEdition::cleanupTestCase()
{
    setMakerNameForTesting(nullptr);
}

void TestOemEdition::init()
{
    settings = std::make_unique<TemporarySettings>();
}

void TestOemEdition::buildWindow()
{
    window = std::make_unique<MainWindow>();
    window->resize(1400, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(panel());
}

void TestOemEdition::cleanup()
{
    if (window)
        window->ctrlPanel->closeCamera();
    usb = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.reset();
    settings.reset();
}

ZtUCamera* TestOemEdition::openUsb(const QByteArray& config)
{
    usb = openFirstUsbCamera(*window, config);
    return usb;
}

void TestOemEdition::step(int frames)
{
    stepUsbCamera(*usb, frames);
}

void TestOemEdition::seriesRunsOnPanelValues_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("mode"); // 0 loop, 1 count, 2 total time
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("totalMinutes");
    QTest::addColumn<bool>("light");
    QTest::addColumn<int>("lead");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("captures");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("lightComp");
    QTest::newRow("loop") << 0 << 7 << 0 << 5 << 1 << 0 << false << 2 << 7 << 0 << 0 << 0;
    QTest::newRow("count with the light") << 1 << 30 << 1 << 4 << 1 << 0 << true << 2 << 90 << 4 << 0 << 2;
    QTest::newRow("total time") << 0 << 45 << 2 << 5 << 1 << 30 << false << 3 << 45 << 0 << 5400 << 0;
}

void TestOemEdition::seriesRunsOnPanelValues()
{
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(int, hours);
    QFETCH(int, totalMinutes);
    QFETCH(bool, light);
    QFETCH(int, lead);
    QFETCH(int, interval);
    QFETCH(int, captures);
    QFETCH(int, total);
    QFETCH(int, lightComp);
    buildWindow();
    QVERIFY(openUsb("camera accessory resolution=320x240\n"));
    ZtOemCapturePanel_MORAV* oem = panel();
    QCOMPARE(window->ctrlPanel->capturePanel, static_cast<ZtCapturePanel*>(oem));
    // The time-lapse dialog holds other values, which the panel's series must not take.
    window->autoCaptureDlg->intervalSpin->setValue(3);

    oem->intervalMinutesBox()->setValue(minutes);
    oem->intervalSecondsBox()->setValue(seconds);
    clickInView(mode == 0   ? static_cast<QWidget*>(oem->loopRadio())
                : mode == 1 ? static_cast<QWidget*>(oem->countRadio())
                            : oem->totalRadio());
    if (mode == 1)
        oem->countBox()->setValue(count);
    if (mode == 2) {
        oem->totalHoursBox()->setValue(hours);
        oem->totalMinutesBox()->setValue(totalMinutes);
    }
    if (light != oem->lightCheck()->isChecked())
        clickInView(oem->lightCheck());
    if (light)
        oem->leadBox()->setValue(lead);

    clickInView(oem->startButton());
    QVERIFY(oem->isSeriesRunning());
    QVERIFY(usb->timeLapseRunning);
    QVERIFY(!window->timeLapseAction->isEnabled());
    QCOMPARE(window->captureInterval(), double(interval));
    QCOMPARE(window->captureCount(), captures);
    QCOMPARE(window->captureTotalTime(), total);
    QCOMPARE(window->captureLightComp(), lightComp);
    // The camera took them when the series started.
    QVERIFY(usb->timeLapseTimer);
    QCOMPARE(usb->timeLapseTimer->interval(), interval * 1000);
    QCOMPARE(usb->timeLapseLimit, captures);
    QCOMPARE(usb->timeLapseTotal, total);

    clickInView(oem->startButton());
    QVERIFY(!oem->isSeriesRunning());
    QVERIFY(!usb->timeLapseRunning);
    QVERIFY(window->timeLapseAction->isEnabled());
    // Without a series of the panel the values are the time-lapse dialog's again.
    QCOMPARE(window->captureInterval(), double(window->autoCaptureDlg->interval()));
    QCOMPARE(window->captureTotalTime(), -1);
    QCOMPARE(window->captureLightComp(), -1);
}

void TestOemEdition::seriesEndsByItself()
{
    buildWindow();
    QVERIFY(openUsb("camera accessory resolution=320x240\n"));
    ZtOemCapturePanel_MORAV* oem = panel();
    oem->intervalMinutesBox()->setValue(0);
    oem->intervalSecondsBox()->setValue(1);
    clickInView(oem->countRadio());
    oem->countBox()->setValue(2);
    clickInView(oem->startButton());
    QVERIFY(oem->isSeriesRunning());
    QCOMPARE(usb->timeLapseLimit, 2);

    // Two captures a second apart, then the series is over.
    QTRY_VERIFY_WITH_TIMEOUT((step(), !oem->isSeriesRunning()), 20000);
    QVERIFY(!usb->timeLapseRunning);
    QCOMPARE(oem->startButton()->text(), lookupString("ids_strtdspz"));
    QVERIFY(oem->intervalSecondsBox()->isEnabled());
    // The window no longer counts a series as started: the time-lapse button is back and
    // the values are the dialog's.
    QVERIFY(window->timeLapseAction->isEnabled());
    QCOMPARE(window->captureTotalTime(), -1);
    QCOMPARE(window->captureLightComp(), -1);
}

void TestOemEdition::seriesEndsWithCamera()
{
    buildWindow();
    QVERIFY(openUsb("camera accessory resolution=320x240\n"));
    ZtOemCapturePanel_MORAV* oem = panel();
    clickInView(oem->startButton());
    QVERIFY(oem->isSeriesRunning());
    QVERIFY(!window->timeLapseAction->isEnabled());

    window->ctrlPanel->closeCamera();
    usb = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!oem->isSeriesRunning());
    QCOMPARE(oem->startButton()->text(), lookupString("ids_strtdspz"));
    QCOMPARE(window->captureLightComp(), -1);

    // The next camera starts stopped, with the time-lapse button and the start button.
    QVERIFY(openUsb("camera accessory resolution=320x240\n"));
    QVERIFY(window->timeLapseAction->isEnabled());
    QVERIFY(!oem->isSeriesRunning());
    QVERIFY(oem->intervalMinutesBox()->isEnabled());
}

void TestOemEdition::dialogSeriesRefusesPanelStart()
{
    QTemporaryDir folder;
    buildWindow();
    window->imageSave.path = folder.path();
    QVERIFY(openUsb("camera accessory resolution=320x240\n"));
    ZtOemCapturePanel_MORAV* oem = panel();
    // The panel's series would pulse the light with a lead time.
    oem->intervalMinutesBox()->setValue(0);
    oem->intervalSecondsBox()->setValue(30);
    if (!oem->lightCheck()->isChecked())
        clickInView(oem->lightCheck());
    oem->leadBox()->setValue(2);

    // A series of the time-lapse dialog, one image a minute, started from the tool bar.
    QWidget* timeLapse = actionButton(window.get(), window->timeLapseAction);
    QVERIFY(timeLapse);
    ModalAnswers answers;
    answers.add([](QWidget* modal) {
        auto* dialog = dynamic_cast<ZtAutoCaptureDlg*>(modal);
        QVERIFY(dialog);
        dialog->intervalRadio->setChecked(true);
        dialog->intervalSpin->setValue(60);
        dialog->countCheck->setChecked(false);
        dialog->okButton()->click();
    });
    QTest::mouseClick(timeLapse, Qt::LeftButton);
    QTRY_COMPARE(answers.shown(), 1);
    QVERIFY(usb->timeLapseRunning);
    QVERIFY(usb->timeLapseTimer);
    QCOMPARE(usb->timeLapseTimer->interval(), 60000);
    const QString stopTip = lookupString("ids_videostoptimelapse");
    QCOMPARE(window->timeLapseAction->toolTip(), stopTip);

    // The panel's start is refused twice over: the panel shows no series, the dialog's
    // series goes on with its own values and the light is left alone.
    for (int attempt = 0; attempt < 2; ++attempt) {
        rvd().ClearLog();
        clickInView(oem->startButton());
        QVERIFY(!oem->isSeriesRunning());
        QCOMPARE(oem->startButton()->text(), lookupString("ids_strtdspz"));
        QVERIFY(oem->intervalSecondsBox()->isEnabled());
        QVERIFY(usb->timeLapseRunning);
        QVERIFY(usb->timeLapseTimer);
        QCOMPARE(usb->timeLapseTimer->interval(), 60000);
        QVERIFY(window->timeLapseAction->isEnabled());
        QCOMPARE(window->timeLapseAction->toolTip(), stopTip);
        QCOMPARE(window->captureInterval(), 60.0);
        QCOMPARE(window->captureLightComp(), -1);
        const QStringList light =
            callLog().filter(QStringLiteral("put_Option(")).filter(QStringLiteral(", 67, "));
        QVERIFY2(light.isEmpty(), qPrintable(light.join(QLatin1Char('\n'))));
    }

    // The tool bar stops the dialog's series; then the panel starts its own.
    QTest::mouseClick(timeLapse, Qt::LeftButton);
    QVERIFY(!usb->timeLapseRunning);
    QCOMPARE(answers.shown(), 1);
    clickInView(oem->startButton());
    QVERIFY(oem->isSeriesRunning());
    QVERIFY(usb->timeLapseRunning);
    QCOMPARE(usb->timeLapseTimer->interval(), 30000);
    QVERIFY(!window->timeLapseAction->isEnabled());
    clickInView(oem->startButton());
    QVERIFY(!oem->isSeriesRunning());
    QVERIFY(!usb->timeLapseRunning);
}

void TestOemEdition::unnamableSeriesSaidInStatusBar()
{
    // The save folder lies below a plain file: no folder, so no file name, can be made.
    QTemporaryDir folder;
    const QString blocker = QDir(folder.path()).filePath(QStringLiteral("blocker"));
    {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    buildWindow();
    window->imageSave.path = blocker + QStringLiteral("/images");
    window->imageSave.type = 1;
    window->savePage->setSettings(window->imageSave, window->videoSave);
    QVERIFY(openUsb("camera accessory resolution=64x48\n"));
    ZtOemCapturePanel_MORAV* oem = panel();
    // Three time points a second apart end the series.
    oem->intervalMinutesBox()->setValue(0);
    oem->intervalSecondsBox()->setValue(1);
    clickInView(oem->countRadio());
    oem->countBox()->setValue(3);
    QSignalSpy captured(usb, &ZtCamera::imageAutoCaptured);
    QList<SeenBox> seen;
    ModalAnswers answers;
    answers.add(clickBoxButton(128, &seen));
    clickInView(oem->startButton());
    QVERIFY(oem->isSeriesRunning());

    const QString said = QStringLiteral("Failed to make path");
    for (int point = 1; point <= 3; ++point) {
        window->messageItem->setItemText(QString());
        window->messageItem->setToolTip(QString());
        QTRY_VERIFY_WITH_TIMEOUT((step(), captured.count() >= point), 10000);
        QCOMPARE(answers.shown(), 0);
        QVERIFY(window->messageItem->isVisible());
        QCOMPARE(window->messageItem->toolTip(), said);
    }
    QTRY_VERIFY_WITH_TIMEOUT((step(), !oem->isSeriesRunning()), 10000);
    QCOMPARE(answers.shown(), 0);
    QVERIFY(QFileInfo(blocker).isFile());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("blocker")});

    // A quick save is one action of the user: it still answers with its box.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F4);
    QTRY_VERIFY_WITH_TIMEOUT((step(), answers.shown() == 1), 10000);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().text, said);
}

void TestOemEdition::temperatureWatermark()
{
    buildWindow();
    QVERIFY(openUsb("camera cooled resolution=320x240\n"));
    ZtOemCapturePanel_MORAV* oem = panel();
    clickInView(oem->temperatureCheck());
    QVERIFY(oem->temperatureCheck()->isChecked());
    const QString celsius = lookupString("ids_ucelsius");
    QVERIFY(!celsius.isEmpty());
    // The tick shows the open camera's temperature, without its label, and the live view
    // carries it as its watermark.
    const QString shown = oem->temperatureValueLabel()->text();
    QVERIFY2(shown.endsWith(celsius) && shown.size() > celsius.size(), qPrintable(shown));
    QVERIFY(!shown.contains(lookupString("ids_stemp")));
    QTRY_COMPARE(oem->temperatureValueLabel()->text(), usb->temperatureInfo(false));
    QTRY_COMPARE(window->findVideoView()->watermark(), oem->temperatureValueLabel()->text());

    // Closed, the camera gives no temperature: the next refresh shows none.
    window->ctrlPanel->closeCamera();
    usb = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QSignalSpy mark(oem, &ZtCapturePanel::showWatermark);
    QVERIFY(mark.wait(10000));
    QCOMPARE(oem->temperatureValueLabel()->text(), QString());
    QCOMPARE(mark.last().at(0).toString(), QString());

    // Reopened, it shows again.
    QVERIFY(openUsb("camera cooled resolution=320x240\n"));
    QTRY_VERIFY_WITH_TIMEOUT(oem->temperatureValueLabel()->text().endsWith(celsius), 10000);
}

void TestOemEdition::rememberedLightLevel_data()
{
    QTest::addColumn<int>("stored"); // -1: nothing stored
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("written");
    // The simulated lamp goes from 0 to 100 and starts at half.
    QTest::newRow("another level") << 30 << 30 << true;
    QTest::newRow("beyond the range") << 300 << 100 << true;
    QTest::newRow("the camera's level") << 50 << 50 << false;
    QTest::newRow("nothing remembered") << -1 << 50 << false;
}

void TestOemEdition::rememberedLightLevel()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(bool, written);
    if (stored >= 0) {
        QSettings store(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
        store.setValue("OemCaptureLightVal", stored);
    }
    buildWindow();
    QVERIFY(openUsb("camera accessory resolution=320x240\n"));
    ZtOemCapturePanel_MORAV* oem = panel();
    QCOMPARE(oem->lightValueLabel()->text(), QString::number(shown));
    QCOMPARE(oem->lightSlider()->value(), shown);
    QCOMPARE(usb->currentParams[ParamLightSource].value, qint64(shown));
    const QStringList writes =
        callLog().filter(QStringLiteral("put_Option(")).filter(QStringLiteral(", 67, "));
    QCOMPARE(writes.size(), written ? 1 : 0);
    if (written)
        QVERIFY2(writes.first().contains(QStringLiteral(", 67, %1)").arg(shown)), qPrintable(writes.first()));
}

QTEST_MAIN(TestOemEdition)
#include "tst_oemedition.moc"
