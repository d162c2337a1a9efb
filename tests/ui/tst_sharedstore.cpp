// Two programs on one settings store, as a user with two cameras runs them: each writes
// back only what it changed itself, so a calibration the other stored meanwhile is never
// replaced by a copy read at the start. The programs run as children: this executable
// started with "--child" and what the child does (choose no calibration over a captured
// picture, choose another calibration, rename or delete a calibration in the settings
// dialog), then waits to be ended; or, in the editing mode, edits the calibrations as the
// test tells it on its standard input (calibrate a picture, rename or delete in the settings
// dialog), answering each order with "done" or "failed".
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
#include "ztcalibrationdlg.h"
#include "ztimageview.h"
#include "ztmeasurebar.h"
#include "ztsetdlg.h"
#include "ztmessagebox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>

#include <signal.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

const char childArgument[] = "--child";
const char uncalibratedChild[] = "uncalibrated";
const char calibrationChild[] = "calibration";
const char secondChoiceChild[] = "secondchoice";
const char deletingChild[] = "deleting";
const char editingChild[] = "editing";

// In the settings dialog's calibration page, selects the calibration of the name given,
// renames it to newName (when one is given) or deletes it (otherwise), and presses OK.
bool editCalibration(MainWindow& window, const QString& name, const QString& newName)
{
    const bool rename = !newName.isEmpty();
    ModalAnswers answers;
    answers.add([name, rename](QWidget* w) {
        auto* dialog = qobject_cast<ZtSetDlg*>(w);
        if (!dialog)
            return;
        // Later than the answerer's own turn, so that it answers the nested dialog too.
        QTimer::singleShot(0, dialog, [dialog, name, rename] {
            QTest::mouseClick(dialog->pageButtons->button(4), Qt::LeftButton);
            QTableWidget* list = dialog->calibrationPage->table;
            // "NAME#N": the Nth of the entries of that name.
            const int nth = std::max(name.section(QLatin1Char('#'), 1).toInt(), 1);
            const QList<QTableWidgetItem*> found =
                list->findItems(name.section(QLatin1Char('#'), 0, 0), Qt::MatchExactly);
            if (found.size() == 1 || (name.contains(QLatin1Char('#')) && found.size() >= nth)) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  list->visualItemRect(found.at(nth - 1)).center());
                QTest::mouseClick(rename ? dialog->calibrationPage->editButton : dialog->calibrationPage->deleteButton,
                                  Qt::LeftButton);
            }
            QTest::mouseClick(buttonWithText(dialog, lookupString("ids_ok"), true), Qt::LeftButton);
        });
    });
    if (rename) {
        answers.add([newName](QWidget* w) {
            auto* dialog = qobject_cast<ZtCalibEditDlg*>(w);
            if (!dialog)
                return;
            QLineEdit* edit = dialog->magnificationCombo->lineEdit();
            edit->selectAll();
            QTest::keyClicks(edit, newName);
            QTest::mouseClick(buttonWithText(dialog, lookupString("ids_ok"), true), Qt::LeftButton);
        });
    } else {
        answers.add(clickBoxButton(ZtMessageBox::Ok));
    }
    QTest::mouseClick(actionButton(&window, window.optionAction), Qt::LeftButton);
    return answers.unexpected() == 0 && answers.pending() == 0;
}

// A captured picture, so that the measurement bar takes clicks.
bool showPicture(MainWindow& window)
{
    ZtImageView* capture = window.createImageView(true);
    window.addView(capture, QString(), 640, 480, 0.0, false);
    QImage picture(640, 480, QImage::Format_RGB888);
    picture.fill(Qt::darkCyan);
    capture->setImage(picture);
    QComboBox* magnifications = window.measureBar->magnificationCombo;
    return QTest::qWaitFor([&] { return magnifications->isEnabled(); }, 30000);
}

// Calibrates the picture as a user does: the calibrate button, the line as it is placed,
// the name and the length typed, OK. The new calibration is stored when the program ends.
bool calibrateAs(MainWindow& window, const QString& name)
{
    ModalAnswers answers;
    answers.add(clickBoxButton(ZtMessageBox::Yes)); // a zoomed view: calibrate all the same
    QTest::mouseClick(window.measureBar->widgetForAction(window.measureBar->calibrateAction), Qt::LeftButton);
    ZtCalibrationDlg* dialog = window.calibrationDlg;
    if (!dialog || !QTest::qWaitFor([dialog] { return !dialog->pixelLengthEdit->text().isEmpty(); }, 10000))
        return false;
    QTest::keyClicks(dialog->magnificationCombo->lineEdit(), name);
    QTest::keyClicks(dialog->actualLengthEdit, QStringLiteral("100"));
    if (!dialog->okButton->isEnabled())
        return false;
    const int before = window.calibrations.size();
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);
    return window.calibrations.size() == before + 1 && window.calibrations.last().Magnification == name;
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
        QComboBox* magnifications = window.measureBar->magnificationCombo;
        if (!showPicture(window) || magnifications->currentIndex() != 1)
            return 7;
        // From the stored calibration back to none, or on to the next one.
        const bool none = mode == uncalibratedChild;
        magnifications->setFocus(Qt::TabFocusReason);
        QTest::keyClick(magnifications, none ? Qt::Key_Up : Qt::Key_Down);
        if (magnifications->currentIndex() != (none ? 0 : 2))
            return 5;
    } else if (mode == calibrationChild || mode == deletingChild) {
        if (!editCalibration(window, mode == calibrationChild ? QStringLiteral("100X") : QStringLiteral("10X"),
                             mode == calibrationChild ? QStringLiteral("40X") : QString()))
            return 6;
    } else if (mode == editingChild) {
        if (!showPicture(window))
            return 7;
        auto* orders = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(orders, &QSocketNotifier::activated, &window, [&window, orders] {
            // One order a line: "add NAME", "rename NAME NEWNAME" or "delete NAME".
            char line[256] = {};
            const ssize_t got = ::read(STDIN_FILENO, line, sizeof line - 1);
            if (got <= 0) {
                orders->setEnabled(false);
                return;
            }
            const QStringList words = QString::fromUtf8(line, int(got)).simplified().split(QLatin1Char(' '));
            bool done = false;
            if (words.value(0) == QLatin1String("add") && words.size() == 2)
                done = calibrateAs(window, words.at(1));
            else if (words.value(0) == QLatin1String("rename") && words.size() == 3)
                done = editCalibration(window, words.at(1), words.at(2));
            else if (words.value(0) == QLatin1String("delete") && words.size() == 2)
                done = editCalibration(window, words.at(1), QString());
            std::printf(done ? "done\n" : "failed\n");
            std::fflush(stdout);
        });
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

// Stores the calibrations of the names given (each with its own resolution, or all with
// the same one) and the first one as chosen, with the marks given ("Id", none where the
// list is empty, as a program that kept no marks with them).
void storeCalibrations(const QStringList& names, bool sameResolution = false, const QStringList& marks = {})
{
    QSettings store(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
    store.setValue("CalibrationIndex", 1);
    store.beginWriteArray("Calibration", names.size());
    for (int i = 0; i < names.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue("Magnification", names.at(i));
        store.setValue("Resolution", 2500000.0 / (sameResolution ? 1 : i + 1));
        if (!marks.isEmpty())
            store.setValue("Id", marks.value(i));
        store.setValue("Unit", 0);
    }
    store.endArray();
}

// While it lives, the store's file cannot be read: its mode is 000, and where that does
// not stop this user (root reads every file) a folder stands in its place.
class UnreadableStore
{
public:
    UnreadableStore()
        : file(QSettings(QString::fromLatin1(makerName()), QString::fromLatin1(productName())).fileName()),
          mode(QFile::permissions(file))
    {
        QFile::setPermissions(file, {});
        QFile probe(file);
        if (probe.open(QIODevice::ReadOnly)) {
            probe.close();
            QFile::setPermissions(file, mode);
            moved = QFile::rename(file, file + QStringLiteral(".held")) && QDir().mkdir(file);
        }
    }
    ~UnreadableStore()
    {
        if (moved) {
            QDir().rmdir(file);
            QFile::rename(file + QStringLiteral(".held"), file);
        }
        QFile::setPermissions(file, mode);
    }
    bool unreadable() const
    {
        QFile probe(file);
        return !probe.open(QIODevice::ReadOnly);
    }

private:
    const QString file;
    const QFile::Permissions mode;
    bool moved = false;
};

// Waits for an editing child's answer to its order: whether it was done.
bool answered(QProcess& child)
{
    QDeadlineTimer deadline(120000);
    while (!child.canReadLine() && !deadline.hasExpired()) {
        if (!child.waitForReadyRead(1000) && child.state() != QProcess::Running)
            return false;
    }
    return QString::fromUtf8(child.readLine()).trimmed() == QLatin1String("done");
}

// Gives an editing child an order and waits for its answer.
bool order(QProcess& child, const QString& line)
{
    child.write((line + QLatin1Char('\n')).toUtf8());
    return answered(child);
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

    // A and B start on one store holding 10X and 100X (10X chosen) and edit the list in
    // turns: "A add 20X" calibrates a picture (stored when A ends), "B rename 100X 40X" and
    // "A delete 10X" go through the settings dialog (stored at its OK), "A end" ends A. The
    // store ends with every edit of both, and the chosen calibration of the program that
    // ended last (none where its choice was deleted).
    void calibrationEditsOfBothStay_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("A adds, then B adds") << QStringList{"A add 20X", "A end", "B add 4X", "B end"}
                                             << QStringList{"10X", "100X", "20X", "4X"} << "4X";
        QTest::newRow("A adds, then B deletes") << QStringList{"A add 20X", "A end", "B delete 10X", "B end"}
                                                << QStringList{"100X", "20X"} << "";
        QTest::newRow("A adds, then B renames") << QStringList{"A add 20X", "A end", "B rename 100X 40X", "B end"}
                                                << QStringList{"10X", "40X", "20X"} << "10X";
        QTest::newRow("A deletes, then B renames another")
            << QStringList{"A delete 10X", "B rename 100X 40X", "A end", "B end"} << QStringList{"40X"} << "";
        QTest::newRow("B renames while A's addition is not stored yet")
            << QStringList{"A add 20X", "B rename 100X 40X", "B end", "A end"} << QStringList{"10X", "40X", "20X"}
            << "20X";
    }

    void calibrationEditsOfBothStay()
    {
        QFETCH(QStringList, steps);
        TemporarySettings settings;
        QTemporaryDir home;
        storeCalibrations({QStringLiteral("10X"), QStringLiteral("100X")});
        runSteps(steps, settings.path(), home.path());
        if (QTest::currentTestFailed())
            return;
        QTEST(storedMagnifications(), "stored");
        const QSettings store(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
        QTEST(storedMagnifications().value(store.value("CalibrationIndex").toInt() - 1), "chosen");
    }

    // A store whose marks do not tell its entries apart: two equal entries X (name,
    // resolution and unit) stored by a program that kept no marks, or two entries of one
    // mark in a damaged store. The entry either program left alone stays, and one the other
    // removed does not come back.
    void entriesWithoutMarksOfTheirOwn_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("stored");
        const QStringList twoX{"X", "X"};
        QTest::newRow("B renames the first X, A deletes the first")
            << twoX << QStringList() << QStringList{"B rename X#1 X2", "B end", "A delete X#1", "A end"}
            << QStringList{"X2", "X"};
        QTest::newRow("B deletes the first X, A renames the second")
            << twoX << QStringList() << QStringList{"B delete X#1", "B end", "A rename X#2 Y", "A end"}
            << QStringList{"Y"};
        QTest::newRow("B deletes the second X, A renames the first")
            << twoX << QStringList() << QStringList{"B delete X#2", "B end", "A rename X#1 Y", "A end"}
            << QStringList{"Y"};
        QTest::newRow("one mark twice, B deletes the first, A renames the second")
            << QStringList{"x", "y"} << QStringList{"5", "5"}
            << QStringList{"B delete x", "B end", "A rename y z", "A end"} << QStringList{"z"};
    }

    void entriesWithoutMarksOfTheirOwn()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, marks);
        QFETCH(QStringList, steps);
        TemporarySettings settings;
        QTemporaryDir home;
        storeCalibrations(names, names.size() == 2 && names.first() == names.last(), marks);
        runSteps(steps, settings.path(), home.path());
        if (QTest::currentTestFailed())
            return;
        QTEST(storedMagnifications(), "stored");
    }

    // B renames c2 and stores it; while the store cannot be read, A renames c3 (its write
    // fails); A ends once the store is readable again. A merged against nothing: its list
    // and its choice (c1) are as it left them, and its end stores them merged with B's.
    void unreadableStoreIsNoEmptyList()
    {
        TemporarySettings settings;
        QTemporaryDir home;
        storeCalibrations({QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")});
        QProcess a;
        QProcess b;
        startEditors(a, b, settings.path(), home.path());
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(order(b, QStringLiteral("rename c2 B2")), b.readAllStandardError().constData());
        {
            UnreadableStore unreadable;
            QVERIFY(unreadable.unreadable());
            QVERIFY2(order(a, QStringLiteral("rename c3 A3")), a.readAllStandardError().constData());
        }
        QCOMPARE(storedMagnifications(), (QStringList{"c1", "B2", "c3"}));
        terminateAndExpectExit(a);
        terminateAndExpectExit(b);
        QCOMPARE(storedMagnifications(), (QStringList{"c1", "B2", "A3"}));
        const QSettings store(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
        QCOMPARE(store.value("CalibrationIndex").toInt(), 1);
    }

    // A renames 10X and B renames 20X in the settings dialog at the same moment, while the
    // settings library's own write lock is held for a moment: their writes meet, as those
    // of two programs closing a few milliseconds apart do. Each reads, merges and writes
    // the list in its own turn, so both renames are stored.
    void writesMomentsApartKeepBoth()
    {
        TemporarySettings settings;
        QTemporaryDir home;
        storeCalibrations({QStringLiteral("10X"), QStringLiteral("20X")});
        QProcess a;
        QProcess b;
        startEditors(a, b, settings.path(), home.path());
        if (QTest::currentTestFailed())
            return;
        {
            const QString file =
                QSettings(QString::fromLatin1(makerName()), QString::fromLatin1(productName())).fileName();
            QLockFile writing(file + QStringLiteral(".lock"));
            QVERIFY(writing.tryLock(0));
            a.write("rename 10X 11X\n");
            b.write("rename 20X 21X\n");
            QVERIFY(a.waitForBytesWritten(10000) && b.waitForBytesWritten(10000));
            // Long enough for both to reach their write on a loaded machine, short of the
            // time a write waits for the other's turn.
            QThread::sleep(6);
        }
        QVERIFY2(answered(a), a.readAllStandardError().constData());
        QVERIFY2(answered(b), b.readAllStandardError().constData());
        QCOMPARE(storedMagnifications(), (QStringList{"11X", "21X"}));
        terminateAndExpectExit(a);
        terminateAndExpectExit(b);
        QCOMPARE(storedMagnifications(), (QStringList{"11X", "21X"}));
    }

private:
    // Starts programs A and B editing the store. A failed start fails the calling test.
    void startEditors(QProcess& a, QProcess& b, const QString& settingsFolder, const QString& home)
    {
        QVERIFY2(startChild(a, editingChild, settingsFolder, home), a.readAllStandardError().constData());
        QVERIFY2(startChild(b, editingChild, settingsFolder, home), b.readAllStandardError().constData());
    }
    // Starts programs A and B editing the store and has them take the steps: "A end" ends A
    // (which stores its edits), any other step is an order to that program. A failed step
    // fails the calling test.
    void runSteps(const QStringList& steps, const QString& settingsFolder, const QString& home)
    {
        QProcess a;
        QProcess b;
        startEditors(a, b, settingsFolder, home);
        if (QTest::currentTestFailed())
            return;
        for (const QString& step : steps) {
            QProcess& child = step.startsWith(QLatin1Char('A')) ? a : b;
            const QString what = step.mid(2);
            if (what == QLatin1String("end"))
                terminateAndExpectExit(child);
            else
                QVERIFY2(order(child, what), qPrintable(step + QStringLiteral(": ") +
                                                        QString::fromUtf8(child.readAllStandardError())));
            if (QTest::currentTestFailed())
                return;
        }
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
