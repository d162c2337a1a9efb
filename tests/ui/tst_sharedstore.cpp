// Two programs on one settings store, as a user with two cameras runs them: each writes
// back only what it changed itself, so a calibration the other stored meanwhile is never
// replaced by a copy read at the start. The programs run as children: this executable
// started with "--child" and what the child does (choose no calibration over a captured
// picture, choose another calibration, rename or delete a calibration in the settings
// dialog), then waits to be ended.
#include "appidentity.h"
#include "mainwindow.h"
#include "messageboxanswers.h"
#include "modalanswers.h"
#include "raveradtestsupport.h"
#include "childprogram.h"
#include "simulatedprogram.h"
#include "terminationwatch.h"
#include "testsupport.h"
#include "windowbuttons.h"
#include "ztcalibmanagerpanel.h"
#include "ztimageview.h"
#include "ztmeasurebar.h"
#include "ztsetdlg.h"
#include "ztmessagebox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTableWidget>
#include <QtTest>

#include <csignal>
#include <cstdio>

#include <signal.h>

using namespace TestSupport;

namespace {

const char childArgument[] = "--child";
const char uncalibratedChild[] = "uncalibrated";
const char calibrationChild[] = "calibration";
const char secondChoiceChild[] = "secondchoice";
const char deletingChild[] = "deleting";

// In the settings dialog's calibration page, selects the calibration of the name given,
// renames it to "40X" (rename) or deletes it (otherwise), and presses OK.
bool editCalibration(MainWindow& window, const QString& name, bool rename)
{
    ModalAnswers answers;
    answers.add([name, rename](QWidget* w) {
        auto* dialog = qobject_cast<ZtSetDlg*>(w);
        if (!dialog)
            return;
        // Later than the answerer's own turn, so that it answers the nested dialog too.
        QTimer::singleShot(0, dialog, [dialog, name, rename] {
            QTest::mouseClick(dialog->pageButtons->button(4), Qt::LeftButton);
            QTableWidget* list = dialog->calibrationPage->table;
            const QList<QTableWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
            if (found.size() == 1) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  list->visualItemRect(found.first()).center());
                QTest::mouseClick(rename ? dialog->calibrationPage->editButton : dialog->calibrationPage->deleteButton,
                                  Qt::LeftButton);
            }
            QTest::mouseClick(buttonWithText(dialog, lookupString("ids_ok"), true), Qt::LeftButton);
        });
    });
    if (rename) {
        answers.add([](QWidget* w) {
            auto* dialog = qobject_cast<ZtCalibEditDlg*>(w);
            if (!dialog)
                return;
            QLineEdit* edit = dialog->magnificationCombo->lineEdit();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("40X"));
            QTest::mouseClick(buttonWithText(dialog, lookupString("ids_ok"), true), Qt::LeftButton);
        });
    } else {
        answers.add(clickBoxButton(ZtMessageBox::Ok));
    }
    QTest::mouseClick(actionButton(&window, window.optionAction), Qt::LeftButton);
    return answers.unexpected() == 0 && answers.pending() == 0;
}

int runChild(int argc, char** argv)
{
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QApplication app(argc, argv);
    SdkFunctionTable table;
    TextDictionary dictionary;
    const QString missing = startWithSimulatedCameras(table, dictionary);
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "child: cannot start: %s\n", qPrintable(missing));
        return 3;
    }
    TerminationWatch termination;
    MainWindow window;
    if (!showChildWindow(window, termination))
        return 4;
    if (mode == uncalibratedChild || mode == secondChoiceChild) {
        // A captured picture, so that the measurement bar takes clicks.
        ZtImageView* capture = window.createImageView(true);
        window.addView(capture, QString(), 64, 48, 0.0, false);
        QImage picture(64, 48, QImage::Format_RGB888);
        picture.fill(Qt::darkCyan);
        capture->setImage(picture);
        QComboBox* magnifications = window.measureBar->magnificationCombo;
        if (!QTest::qWaitFor([&] { return magnifications->isEnabled(); }, 30000) ||
            magnifications->currentIndex() != 1)
            return 7;
        // From the stored calibration back to none, or on to the next one.
        const bool none = mode == uncalibratedChild;
        magnifications->setFocus(Qt::TabFocusReason);
        QTest::keyClick(magnifications, none ? Qt::Key_Up : Qt::Key_Down);
        if (magnifications->currentIndex() != (none ? 0 : 2))
            return 5;
    } else if (mode == calibrationChild || mode == deletingChild) {
        if (!editCalibration(window, mode == calibrationChild ? QStringLiteral("100X") : QStringLiteral("10X"),
                             mode == calibrationChild))
            return 6;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

// Starts this executable as a child of the mode given on the settings folder given and
// waits until it says it is ready.
bool startChild(QProcess& child, const char* mode, const QString& settingsFolder, const QString& home)
{
    return startChildProgram(child, childArgument, mode, settingsFolder, home).value(0) == "ready";
}

// The names of the stored calibrations, in their order.
QStringList storedMagnifications()
{
    QSettings store(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
    QStringList names;
    const int count = store.beginReadArray(QStringLiteral("Calibration"));
    for (int i = 0; i < count; ++i) {
        store.setArrayIndex(i);
        names << store.value(QStringLiteral("Magnification")).toString();
    }
    store.endArray();
    return names;
}

QString storedMagnification()
{
    return storedMagnifications().value(0);
}

// Stores the calibrations of the names given (each with its own resolution) and the first
// one as chosen.
void storeCalibrations(const QStringList& names)
{
    QSettings store(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
    store.setValue("CalibrationIndex", 1);
    store.beginWriteArray("Calibration", names.size());
    for (int i = 0; i < names.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue("Magnification", names.at(i));
        store.setValue("Resolution", 2500000.0 / (i + 1));
        store.setValue("Unit", 0);
    }
    store.endArray();
}

} // namespace

class TestSharedStore : public QObject
{
    Q_OBJECT

private slots:
    // A starts and chooses no calibration, B starts and renames the stored calibration,
    // B ends, then A ends: the store keeps B's calibration and A's own choice.
    void closingKeepsWhatAnotherProgramStored()
    {
        TemporarySettings settings;
        QTemporaryDir home;
        storeCalibrations({QStringLiteral("100X")});
        QProcess first;
        QVERIFY2(startChild(first, uncalibratedChild, settings.path(), home.path()), first.readAllStandardError().constData());
        QProcess second;
        QVERIFY2(startChild(second, calibrationChild, settings.path(), home.path()),
                 second.readAllStandardError().constData());
        QCOMPARE(storedMagnification(), QStringLiteral("40X"));

        terminateAndExpectExit(second);
        terminateAndExpectExit(first);
        QCOMPARE(storedMagnification(), QStringLiteral("40X"));
        const QSettings store(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
        QCOMPARE(store.value("CalibrationIndex").toInt(), 0);
    }

    // A starts and chooses the second of three calibrations, B starts and deletes the first,
    // B ends, then A ends: A's choice is stored as the place its calibration has in B's list.
    void chosenCalibrationFollowsAnotherProgramsList()
    {
        TemporarySettings settings;
        QTemporaryDir home;
        storeCalibrations({QStringLiteral("10X"), QStringLiteral("100X"), QStringLiteral("200X")});
        QProcess first;
        QVERIFY2(startChild(first, secondChoiceChild, settings.path(), home.path()),
                 first.readAllStandardError().constData());
        QProcess second;
        QVERIFY2(startChild(second, deletingChild, settings.path(), home.path()),
                 second.readAllStandardError().constData());
        QCOMPARE(storedMagnifications(), (QStringList{QStringLiteral("100X"), QStringLiteral("200X")}));

        terminateAndExpectExit(second);
        terminateAndExpectExit(first);
        const QStringList names = storedMagnifications();
        QCOMPARE(names, (QStringList{QStringLiteral("100X"), QStringLiteral("200X")}));
        const QSettings store(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
        const int chosen = store.value("CalibrationIndex").toInt();
        QVERIFY2(chosen == 1, qPrintable(QStringLiteral("chosen %1: %2").arg(chosen).arg(names.value(chosen - 1))));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], childArgument) == 0)
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TestSharedStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedstore.moc"
