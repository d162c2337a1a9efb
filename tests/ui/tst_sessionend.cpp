// SIGTERM (a logout, `kill`) to the running program: it closes as its window does without
// asking anything, so the settings and the open camera's parameters are written, no
// image is saved, and it exits normally. The program runs as a child: this executable
// started with "--child", which opens a simulated camera, moves its exposure with the
// keyboard and waits.
#include "appidentity.h"
#include "checkrow.h"
#include "mainwindow.h"
#include "modalanswers.h"
#include "raveradtestsupport.h"
#include "settingsaccess.h"
#include "simulatedprogram.h"
#include "sliderrow.h"
#include "terminationwatch.h"
#include "testsupport.h"
#include "zttabwidget.h"
#include "ztcamlistpanel.h"
#include "ztctrlpanel.h"
#include "ztexppanel.h"
#include "ztimageview.h"
#include "ztucamera.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QSlider>
#include <QtTest>

#include <csignal>
#include <cstdio>

#include <signal.h>

using namespace TestSupport;
using RaveradTest::rvd;

namespace {

const char childArgument[] = "--child";

// The child: the window with a simulated colour camera open, its exposure moved by two
// Page Up keys on the slider, and an unsaved capture. It prints "ready", the camera's
// settings group and the new exposure, then runs until it is ended.
int runChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    SdkFunctionTable table;
    TextDictionary dictionary;
    const QString missing = startWithSimulatedCameras(table, dictionary);
    if (!missing.isEmpty() || !rvd().configure("camera color\n")) {
        std::fprintf(stderr, "child: cannot start: %s\n", qPrintable(missing));
        return 3;
    }
    TerminationWatch termination;
    MainWindow window;
    window.closeWithoutAskingAtSessionEnd(termination);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 4;
    window.ctrlPanel->enumerateCameras(true);
    ZTCamList entry;
    for (const ZTCamList& listed : window.ctrlPanel->camListPanel->cameras())
        if (listed.kind == 1)
            entry = listed;
    window.ctrlPanel->onCamClicked(entry);
    auto* camera = qobject_cast<ZtUCamera*>(window.ctrlPanel->currentCamera());
    if (!camera)
        return 5;
    ZtExpPanel* panel = window.ctrlPanel->expPanel;
    if (panel->isAEChecked())
        QTest::mouseClick(panel->autoExposureRow()->checkBox(), Qt::LeftButton);
    QSlider* slider = panel->exposureRow()->slider();
    const qint64 before = camera->currentParams[ParamExposureTime].value;
    slider->setFocus(Qt::TabFocusReason);
    QTest::keyClick(slider, Qt::Key_PageUp);
    QTest::keyClick(slider, Qt::Key_PageUp);
    const auto exposure = [camera] { return camera->currentParams[ParamExposureTime].value; };
    if (!QTest::qWaitFor([&] { return exposure() != before; }, 30000))
        return 6;
    ZtImageView* capture = window.createImageView(true);
    window.addView(capture, QString(), 64, 48, 0.0, false);
    QImage picture(64, 48, QImage::Format_RGB888);
    picture.fill(Qt::darkCyan);
    capture->setImage(picture);
    std::printf("ready\n%s\n%lld\n", qPrintable(entry.name), static_cast<long long>(exposure()));
    std::fflush(stdout);
    // Any question now would wait for nobody: count it and let it go.
    ModalAnswers answers;
    const int result = app.exec();
    if (answers.shown() > 0) {
        std::fprintf(stderr, "child: %d dialogs showed while closing\n", answers.shown());
        return 7;
    }
    return result;
}

} // namespace

class TestSessionEnd : public QObject
{
    Q_OBJECT

private slots:
    void terminateWritesTheCameraSettings()
    {
        TemporarySettings settings;
        QTemporaryDir home;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", settings.path());
        env.insert("HOME", home.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setReadChannel(QProcess::StandardOutput);
        child.start(QCoreApplication::applicationFilePath(), {childArgument});
        QVERIFY(child.waitForStarted(30000));
        QStringList lines;
        QDeadlineTimer deadline(120000);
        while (lines.size() < 3 && !deadline.hasExpired()) {
            if (!child.canReadLine() && !child.waitForReadyRead(1000)) {
                if (child.state() != QProcess::Running)
                    break;
                continue;
            }
            while (child.canReadLine())
                lines << QString::fromUtf8(child.readLine()).trimmed();
        }
        QVERIFY2(lines.size() >= 3 && lines.at(0) == "ready",
                 qPrintable(lines.join('|') + " " + QString::fromUtf8(child.readAllStandardError())));
        const QString camera = lines.at(1);
        const qint64 exposure = lines.at(2).toLongLong();
        // Nothing of the change is stored yet.
        const bool windowSettingsAbsentBefore =
            !QSettings(QString::fromLatin1(makerName()), QString::fromLatin1(productName())).contains("PanelWidth");
        QVERIFY(readCameraInt(cameraSettingsGroup(camera), "ExposureTime", -1, -1, 1LL << 40) != exposure);

        QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
        QVERIFY(child.waitForFinished(120000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(QStringLiteral("status %1, code %2: %3")
                                .arg(child.exitStatus())
                                .arg(child.exitCode())
                                .arg(QString::fromUtf8(child.readAllStandardError()))));
        QCOMPARE(readCameraInt(cameraSettingsGroup(camera), "ExposureTime", -1, -1, 1LL << 40), exposure);
        QCOMPARE(readCameraInt(cameraSettingsGroup(camera), "AutoExposureEnable", -1, -1, 1), 0);
        // The window's own settings were written too.
        QVERIFY(windowSettingsAbsentBefore);
        QVERIFY(QSettings(QString::fromLatin1(makerName()), QString::fromLatin1(productName())).contains("PanelWidth"));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], childArgument) == 0)
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TestSessionEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sessionend.moc"
