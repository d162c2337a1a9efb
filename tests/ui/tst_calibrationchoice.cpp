// The chosen calibration through edits of the stored list in the real settings dialog,
// with a simulated camera's live view open: renamed, given a new value or moved up by a
// deletion before it, it stays chosen with its new name and value; deleted, the choice
// falls back to uncalibrated and the status bar says so. Each case checks the status bar,
// the calibration the next line drawn is measured with and the one the next quick save
// stores.
#include "appidentity.h"
#include "chosencalibration.h"
#include "mainwindow.h"
#include "messageboxanswers.h"
#include "modalanswers.h"
#include "raveradtestsupport.h"
#include "sdkfunctiontable.h"
#include "simulatedprogram.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "windowbuttons.h"
#include "ztaction.h"
#include "ztcalibmanagerpanel.h"
#include "ztcanvasview.h"
#include "ztctrlpanel.h"
#include "ztimageannotator.h"
#include "ztmeasurebar.h"
#include "ztmeasureinfo.h"
#include "ztmeasuremanager.h"
#include "ztpresentwidget.h"
#include "ztsetdlg.h"
#include "ztshape.h"
#include "ztstatusbaritem.h"
#include "ztucamera.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest>

#include <functional>
#include <memory>

using RaveradTest::rvd;
using namespace TestSupport;

namespace {

// Clicks the row of the calibration named on the settings dialog's calibration page.
void clickCalibration(ZtSetDlg* dialog, const QString& name)
{
    QTableWidget* list = dialog->calibrationPage->table;
    const QList<QTableWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(found.first()).center());
}

// Edits the calibration named through the page's edit dialog, typing the new name and
// resolution (either empty: left as it is).
struct Edit {
    QString name;
    QString newName;
    QString newResolution;
};

// Deletions answer the question with OK.
struct Deletion {
    QString name;
};

} // namespace

Q_DECLARE_METATYPE(QList<Edit>)
Q_DECLARE_METATYPE(QList<Deletion>)

class TestCalibrationChoice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chosenCalibrationFollowsItsEdits_data();
    void chosenCalibrationFollowsItsEdits();
    void chosenCalibrationChangedInAnotherWindow();

private:
    void step(int frames = 1);
    // Opens the settings dialog from the tool bar, goes to the calibration page, makes
    // the edits and deletions in order and presses OK.
    void editInSettings(const QList<Edit>& edits, const QList<Deletion>& deletions);
    // Draws a line on the live canvas and returns its row's start x over the line's own
    // start x: the unit factor the measurement used.
    double nextLineFactor();
    // Quick-saves the live view and returns the resolution its annotation holds.
    double nextSavedResolution();

    SdkFunctionTable table;
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
    std::unique_ptr<MainWindow> window;
    ZtUCamera* usb = nullptr;
    std::unique_ptr<QTimer> frames;
};

void TestCalibrationChoice::initTestCase()
{
    const QString failed = startWithSimulatedCameras(table, dictionary);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestCalibrationChoice::init()
{
    settings = std::make_unique<TemporarySettings>();
    window = std::make_unique<MainWindow>();
    window->resize(1400, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(rvd().configure("camera color resolution=320x240\n"));
    window->ctrlPanel->enumerateCameras(true);
    ZTCamList entry;
    entry.kind = 1;
    entry.index = 0;
    window->ctrlPanel->onCamClicked(entry);
    usb = qobject_cast<ZtUCamera*>(window->ctrlPanel->currentCamera());
    QVERIFY(usb);
    step();
    // Frames keep coming, so that the window never reports a silent camera.
    frames = std::make_unique<QTimer>();
    QObject::connect(frames.get(), &QTimer::timeout, [this] { rvd().Step(usb->handle, 1); });
    frames->start(200);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestCalibrationChoice::cleanup()
{
    frames.reset();
    if (window)
        window->ctrlPanel->closeCamera();
    usb = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.reset();
    settings.reset();
}

void TestCalibrationChoice::step(int frames)
{
    for (int i = 0; i < frames; ++i) {
        rvd().Step(usb->handle, 1);
        usb->waitForFrameThread();
        QCoreApplication::processEvents();
    }
}

void TestCalibrationChoice::editInSettings(const QList<Edit>& edits, const QList<Deletion>& deletions)
{
    ModalAnswers answers;
    answers.add([edits, deletions](QWidget* w) {
        auto* dialog = qobject_cast<ZtSetDlg*>(w);
        QVERIFY(dialog);
        // Later than the answerer's own turn, so that it answers the nested dialogs too.
        QTimer::singleShot(0, dialog, [dialog, edits, deletions] {
            QTest::mouseClick(dialog->pageButtons->button(4), Qt::LeftButton);
            for (const Edit& edit : edits) {
                clickCalibration(dialog, edit.name);
                QTest::mouseClick(dialog->calibrationPage->editButton, Qt::LeftButton);
            }
            for (const Deletion& deletion : deletions) {
                clickCalibration(dialog, deletion.name);
                QTest::mouseClick(dialog->calibrationPage->deleteButton, Qt::LeftButton);
            }
            QTest::mouseClick(buttonWithText(dialog, lookupString("ids_ok"), true), Qt::LeftButton);
        });
    });
    for (const Edit& edit : edits) {
        answers.add([edit](QWidget* w) {
            auto* dialog = qobject_cast<ZtCalibEditDlg*>(w);
            QVERIFY(dialog);
            if (!edit.newName.isEmpty()) {
                QLineEdit* name = dialog->magnificationCombo->lineEdit();
                name->selectAll();
                QTest::keyClicks(name, edit.newName);
            }
            if (!edit.newResolution.isEmpty()) {
                dialog->resolutionEdit->selectAll();
                QTest::keyClicks(dialog->resolutionEdit, edit.newResolution);
            }
            QTest::mouseClick(buttonWithText(dialog, lookupString("ids_ok"), true), Qt::LeftButton);
        });
    }
    for (int i = 0; i < deletions.size(); ++i)
        answers.add(clickBoxButton(128));
    QTest::mouseClick(actionButton(window.get(), window->optionAction), Qt::LeftButton);
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(answers.pending(), 0);
}

double TestCalibrationChoice::nextLineFactor()
{
    ZtMeasureManager* manager = window->currentMeasureManager();
    const int before = manager->shapes().size();
    for (QAction* action : window->measureBar->toolGroup->actions()) {
        auto* tool = qobject_cast<ZtAction*>(action);
        if (tool && tool->id == ACT_LINE)
            QTest::mouseClick(window->measureBar->widgetForAction(action), Qt::LeftButton);
    }
    auto* view = qobject_cast<ZtCanvasView*>(window->currentView);
    ZtPresentWidget* canvas = view ? view->presentWidget() : nullptr;
    if (!canvas)
        return -1.0;
    const QPoint middle = canvas->rect().center();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, middle + QPoint(-60 + 10 * before, -20));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, middle + QPoint(50, 30));
    if (manager->shapes().size() != before + 1)
        return -1.0;
    const ZtShape* line = manager->shapes().last();
    const MeasureRecord row = window->measureInfo->recordAt(before);
    return row.start.x() / line->points.at(0).x();
}

double TestCalibrationChoice::nextSavedResolution()
{
    QSignalSpy saved(usb, &ZtCamera::quickSaveDone);
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        return -1.0;
    QTest::keyClick(window.get(), Qt::Key_F4);
    step();
    if (!saved.wait(10000) && saved.isEmpty())
        return -1.0;
    const QString path = saved.first().first().toString();
    double resolution = -1.0;
    qDeleteAll(ZtImageAnnotator::instance().readImageAnnotation(path, resolution));
    return resolution;
}

void TestCalibrationChoice::chosenCalibrationFollowsItsEdits_data()
{
    QTest::addColumn<QList<Edit>>("edits");
    QTest::addColumn<QList<Deletion>>("deletions");
    QTest::addColumn<QString>("shown");       // the tool bar's choice afterwards
    QTest::addColumn<double>("resolution");   // in force afterwards, 0 uncalibrated
    QTest::addColumn<bool>("removedMessage"); // the status bar says it was removed

    QTest::newRow("renamed") << QList<Edit>{{"20x", "25x", ""}} << QList<Deletion>{} << "25x" << 2e6 << false;
    // Another calibration takes the old name: the chosen one is still the renamed one.
    QTest::newRow("renamed, its old name given to another")
        << QList<Edit>{{"20x", "25x", ""}, {"10x", "20x", ""}} << QList<Deletion>{} << "25x" << 2e6 << false;
    QTest::newRow("re-measured") << QList<Edit>{{"20x", "", "3000000"}} << QList<Deletion>{} << "20x" << 3e6
                                 << false;
    QTest::newRow("moved up by a deletion before it")
        << QList<Edit>{} << QList<Deletion>{{"10x"}} << "20x" << 2e6 << false;
    QTest::newRow("renamed and moved")
        << QList<Edit>{{"20x", "22x", "2500000"}} << QList<Deletion>{{"10x"}} << "22x" << 2.5e6 << false;
    QTest::newRow("deleted") << QList<Edit>{} << QList<Deletion>{{"20x"}} << "NA" << 0.0 << true;
    QTest::newRow("another deleted") << QList<Edit>{} << QList<Deletion>{{"40x"}} << "20x" << 2e6 << false;
}

void TestCalibrationChoice::chosenCalibrationFollowsItsEdits()
{
    QFETCH(QList<Edit>, edits);
    QFETCH(QList<Deletion>, deletions);
    QFETCH(QString, shown);
    QFETCH(double, resolution);
    QFETCH(bool, removedMessage);

    // The user chooses "20x" from the keyboard; micrometres come with it.
    chooseMiddleOfThreeCalibrations(*window);
    if (QTest::currentTestFailed())
        return;
    QComboBox* magnification = window->measureBar->magnificationCombo;
    QCOMPARE(window->measureBar->unitCombo->currentIndex(), 2);
    // Micrometres per pixel at 2e6 pixels per metre.
    QCOMPARE(nextLineFactor(), 0.5);
    QCOMPARE(nextSavedResolution(), 2e6);
    window->messageItem->hide();

    editInSettings(edits, deletions);
    QCOMPARE(magnification->currentText(), shown);
    QCOMPARE(window->currentCalibration().Resolution, resolution);
    QCOMPARE(window->currentResolution(), resolution);
    const QString removed = QString(lookupString("ids_calibrationremoved")).replace("%s", "20x");
    if (removedMessage) {
        QVERIFY(!window->messageItem->isHidden());
        QCOMPARE(window->messageItem->toolTip(), removed);
    } else {
        QVERIFY2(window->messageItem->isHidden() || window->messageItem->toolTip() != removed,
                 qPrintable(window->messageItem->toolTip()));
    }
    // The next measurement: micrometres while calibrated, pixels without.
    const double factor = nextLineFactor();
    QVERIFY(factor > 0.0);
    QCOMPARE(factor, resolution > 0.0 ? 1e6 / resolution : 1.0);
    // The first line's row follows too.
    const ZtShape* first = window->currentMeasureManager()->shapes().first();
    QCOMPARE(window->measureInfo->recordAt(0).start.x() / first->points.at(0).x(), factor);
    // The next saved image stores the resolution in force.
    QCOMPARE(nextSavedResolution(), resolution);
    // The choice is kept for the next start: the index goes with the list.
    QCOMPARE(window->calibrationIndex, magnification->currentIndex());
}

// The list is stored; another window of the program renames the chosen calibration in
// the store; an edit of another calibration here brings that in. The choice falls back to
// uncalibrated, and the status bar says that the calibration was changed or removed in
// another window, not that it was removed.
void TestCalibrationChoice::chosenCalibrationChangedInAnotherWindow()
{
    chooseMiddleOfThreeCalibrations(*window);
    if (QTest::currentTestFailed())
        return;
    QComboBox* magnification = window->measureBar->magnificationCombo;
    editInSettings({{"10x", "12x", ""}}, {});
    {
        QSettings store(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
        QCOMPARE(store.value("Calibration/2/Magnification").toString(), QString("20x"));
        store.setValue("Calibration/2/Magnification", "20xB");
    }
    window->messageItem->hide();

    editInSettings({{"40x", "45x", ""}}, {});
    QCOMPARE(magnification->currentText(), QString("NA"));
    QVERIFY(!window->messageItem->isHidden());
    QCOMPARE(window->messageItem->toolTip(),
             QString(lookupString("ids_calibrationchangedelsewhere")).replace("%s", "20x"));
    QCOMPARE(window->calibrations.at(1).Magnification, QString("20xB"));
}

QTEST_MAIN(TestCalibrationChoice)
#include "tst_calibrationchoice.moc"
