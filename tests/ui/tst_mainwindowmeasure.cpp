// The main window's measurement glue with the real views, table and tool bar: the
// action-to-tool table, table selection messages, the resolution and unit in force, and
// the whole road from drawing a rectangle on an opened image to the exported CSV file.
#include "appidentity.h"
#include "mainwindow.h"
#include "managerclick.h"
#include "measuremessages.h"
#include "messageboxanswers.h"
#include "modalanswers.h"
#include "sdkfunctiontable.h"
#include "shapefactory.h"
#include "startup.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztimageannotator.h"
#include "ztcalibmanagerpanel.h"
#include "ztcalibrationdlg.h"
#include "ztmeasurebar.h"
#include "ztscalebardlg.h"
#include "ztmeasureinfo.h"
#include "ztmeasureitem.h"
#include "ztmeasuremanager.h"
#include "ztshape.h"
#include "zttabwidget.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QUndoStack>
#include <QMouseEvent>
#include <QSettings>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// Returns the full path of the saved file, or an empty string if saving fails, so a failed write
// reaches the caller as an empty path and not as an error. Qt picks the file format from the
// suffix of the name, which is how the callers choose between PNG and JPEG.
QString writeImage(const QString& folder, const QString& name, const QSize& size)
{
    QImage image(size, QImage::Format_RGB888);
    // A QImage built from a size holds uninitialised pixels; the fill gives the file defined
    // content.
    image.fill(Qt::darkCyan);
    const QString path = folder + QLatin1Char('/') + name;
    return image.save(path) ? path : QString();
}

// Returns the positions of the selected shapes in the manager's list, in ascending order. The
// tests compare them directly with table row numbers, so they rely on shape i being shown in row
// i.
QList<int> selectedRows(ZtMeasureManager* manager)
{
    QList<int> rows;
    const QList<ZtShape*> shapes = manager->shapes();
    for (int i = 0; i < shapes.size(); ++i)
        if (shapes.at(i)->selected)
            rows << i;
    return rows;
}

// A minimal RFC 4180 reader: quoted fields with doubled quotes and embedded line breaks.
QList<QStringList> parseCsv(const QString& text)
{
    // A field ends at a comma and a record at a line feed, both only outside quotes. A record is
    // stored only when its line feed is reached, so the text must end with a line break for its
    // last record to be counted.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes two quote characters stand for one: "a""b" reads as a"b. The bounds
            // check keeps the look-ahead inside the text, and the extra step skips the second
            // quote so that it does not close the field.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else if (c != QLatin1Char('\r')) {
            // Carriage returns outside quotes are dropped, so CRLF and LF line ends read the same;
            // inside quotes they are kept as part of the field.
            field += c;
        }
    }
    return rows;
}

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around each test function, and around each
// data row of actionsSelectTools. Libraries, dictionary and image folder are therefore shared by
// the whole run, while the settings are new each time.
class TestMainWindowMeasure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void actionsSelectTools_data();
    void actionsSelectTools();
    void rangeMessages();
    void resolutionAndUnit();
    void drawEditExport();
    void calibrateEndsOnItsView();
    void scaleBarAndChosenResolution();

private:
    // The caller's unique_ptr owns the window; the returned pointer only refers to it and must not
    // be deleted.
    MainWindow* openWindowWithImage(std::unique_ptr<MainWindow>& window, const QString& name, QSize size = QSize(400, 300));
    SdkFunctionTable table;
    // Its address is handed to setTextDictionary, so it is a member and not a local of
    // initTestCase: it has to outlive every window the tests build.
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
    // One folder serves all tests and is removed with the test object. Each test uses its own file
    // names so that leftovers of another cannot matter.
    QTemporaryDir files;
};

void TestMainWindowMeasure::initTestCase()
{
    // A failed check in initTestCase makes Qt Test skip all the test functions, so none runs
    // without the libraries or the image folder.
    QVERIFY(loadSdkLibraries(&table, appDirectory()));
    setTextDictionary(&dictionary);
    loadLanguageFile(dictionary, sourceDirectory() + "/i18n/en.xml", LanguageMerge::Replace);
    applyScreenDpi(96);
    QVERIFY(files.isValid());
}

void TestMainWindowMeasure::init()
{
    // Made before the test builds its window and dropped in cleanup, after the test's local window
    // is destroyed, so a window lives entirely within one set of temporary settings.
    settings = std::make_unique<TemporarySettings>();
}

void TestMainWindowMeasure::cleanup()
{
    settings.reset();
}

MainWindow* TestMainWindowMeasure::openWindowWithImage(std::unique_ptr<MainWindow>& window, const QString& name,
                                                       QSize size)
{
    window = std::make_unique<MainWindow>();
    window->onShowImage(QFileInfo(writeImage(files.path(), name, size)));
    return window.get();
}

void TestMainWindowMeasure::actionsSelectTools_data()
{
    QTest::addColumn<int>("act");
    QTest::addColumn<int>("tool");
    // Pairs of action number and expected tool number. A tool of -1 marks an action that must
    // leave the current tool alone.
    const int table[][2] = {{0, 1},   {1, 10},  {2, 11},  {3, 12},  {4, 9},   {5, 8},   {6, 6},   {7, 7},
                            {8, 13},  {9, 14},  {10, 25}, {11, 26}, {12, 21}, {13, 5},  {14, 2},  {15, 3},
                            {16, 15}, {17, 16}, {18, 17}, {19, 19}, {20, 20}, {21, 18}, {22, 4},  {23, 22},
                            {24, -1}, {25, -1}, {26, -1}, {27, -1}, {33, -1}};
    for (const auto& row : table)
        QTest::addRow("act %d", row[0]) << row[0] << row[1];
}

void TestMainWindowMeasure::actionsSelectTools()
{
    QFETCH(int, act);
    QFETCH(int, tool);
    std::unique_ptr<MainWindow> window;
    openWindowWithImage(window, "tools.png");
    ZtMeasureManager* manager = window->currentMeasureManager();
    QVERIFY(manager);
    // Sets a known starting tool, which gives the -1 rows something to check: for action 24 the
    // tool must still be TOOL_ARC after the call.
    manager->setActType(TOOL_ARC);
    window->onShapeClicked(eActType(act));
    QCOMPARE(manager->tool(), tool < 0 ? int(TOOL_ARC) : tool);
}

void TestMainWindowMeasure::rangeMessages()
{
    std::unique_ptr<MainWindow> window;
    openWindowWithImage(window, "range.png");
    ZtMeasureManager* manager = window->currentMeasureManager();
    manager->setActType(TOOL_POINT);
    // One click completes a point, so this makes four shapes, at x = 20, 50, 80 and 110, for rows
    // 0 to 3.
    for (int i = 0; i < 4; ++i)
        clickManager(manager, QPointF(20 + 30 * i, 40));
    manager->setActType(TOOL_SELECT);
    QCOMPARE(window->measureInfo->rowCount(), 4);

    // Both ends of the packed range are included: 1 and 2 select two rows. The bare value -1 in
    // the next message means no rows and clears the selection.
    window->onRecvTableMsg(MMSG_SELECT_RANGE, packRowRange(1, 2));
    QCOMPARE(selectedRows(manager), QList<int>({1, 2}));
    window->onRecvTableMsg(MMSG_SELECT_RANGE, -1);
    QVERIFY(selectedRows(manager).isEmpty());
    // Select-all from the table names rows 0 to 3, and a range past the end stops at
    // the last row; a large row count no longer turns negative.
    window->measureInfo->selectAll(false);
    QCOMPARE(selectedRows(manager), QList<int>({0, 1, 2, 3}));
    window->onRecvTableMsg(MMSG_SELECT_RANGE, packRowRange(2, 40000));
    QCOMPARE(selectedRows(manager), QList<int>({2, 3}));
    // As -1 is the message for an empty selection, no real range may pack to it, even with a last
    // row above 32767.
    QVERIFY(packRowRange(0, 40000) != -1);
    // A click on a row selects its shape alone; Ctrl adds one.
    window->onRecvTableMsg(MMSG_CURRENT_CHANGED, 0);
    window->onRecvTableMsg(MMSG_SELECT_ADD, 3);
    QCOMPARE(selectedRows(manager), QList<int>({0, 3}));
}

void TestMainWindowMeasure::resolutionAndUnit()
{
    MainWindow window;
    // No view, no calibration.
    QCOMPARE(window.currentResolution(), 0.0);
    QCOMPARE(window.currentUnitIndex(), 0);
    // A stored calibration chosen in the tool bar.
    window.calibrations = {{"10X", 2e6, 2}};
    window.measureBar->setMagnifications(window.calibrations);
    window.measureBar->setCurrentMagnification(1);
    QCOMPARE(window.currentResolution(), 2e6);
    QCOMPARE(window.currentUnitIndex(), 2);
    QCOMPARE(window.measureBar->unitCombo->currentIndex(), 2);
    QCOMPARE(window.calibrationIndex, 1);
    window.measureBar->setCurrentMagnification(0);
    QCOMPARE(window.currentResolution(), 0.0);
    QCOMPARE(window.currentUnitIndex(), 0); // pixels whenever nothing is calibrated

    // An opened image keeps the resolution of its annotation, whatever the list shows.
    const QString path = writeImage(files.path(), "annotated.jpg", QSize(200, 150));
    std::unique_ptr<ZtShape> rect = createShape(ShapeRect);
    rect->points = {QPointF(20, 20), QPointF(120, 90)};
    // The annotation stores 2.5e6, different from the 2e6 of the listed calibration, so the value
    // read back shows which of the two is in force. The shape stays owned by rect; only a plain
    // pointer is passed.
    QVERIFY(ZtImageAnnotator::instance().writeImageAnnotation(path, 2.5e6, {rect.get()}));
    // Chosen before the image is opened, so that the image's own resolution has to win over a
    // calibration already in force.
    window.measureBar->setCurrentMagnification(1);
    window.onShowImage(QFileInfo(path));
    QCOMPARE(window.currentResolution(), 2.5e6);
    QCOMPARE(window.currentUnitIndex(), 2);
    QCOMPARE(window.measureInfo->rowCount(), 1);
    QVERIFY(window.measureBar->isEnabled());
    QVERIFY(window.measureBar->exportAction->isEnabled());
}

void TestMainWindowMeasure::drawEditExport()
{
    std::unique_ptr<MainWindow> window;
    openWindowWithImage(window, "e2e.png", QSize(400, 300));
    ZtMeasureManager* manager = window->currentMeasureManager();
    QVERIFY(!window->measureBar->exportAction->isEnabled());

    // Draw a rectangle with the tool bar's rectangle tool: its row appears.
    window->onShapeClicked(ACT_RECT);
    // Two clicks set opposite corners. From (50, 40) to (150, 100) the sides are 100 and 60
    // pixels, an area of 6000.
    clickManager(manager, QPointF(50, 40));
    clickManager(manager, QPointF(150, 100));
    QCOMPARE(manager->shapes().size(), 1);
    QCOMPARE(window->measureInfo->rowCount(), 1);
    QVERIFY(window->measureBar->exportAction->isEnabled());
    const double areaBefore = window->measureInfo->recordAt(0).area;
    QCOMPARE(areaBefore, 100.0 * 60.0);

    // Edit the end point in the table: the shape follows and the row shows it.
    InfoTable* table = window->measureInfo->table();
    // Column 8 holds the end point editor. The cast gives null if the cell contains another
    // widget, which the next check catches before it is used.
    auto* end = qobject_cast<InfoPointItem*>(table->itemAt(0, 8)->innerWidget());
    QVERIFY(end);
    end->xItem()->setEditing(true);
    QVERIFY(end->xItem()->isEditing());
    end->xItem()->lineEdit()->setText("250");
    // Called directly because setText does not emit the line edit's editingFinished signal. Moving
    // x from 150 to 250 widens the rectangle to 200, so the area becomes 12000.
    end->xItem()->onEditingFinish();
    QCOMPARE(manager->shapes().first()->points.value(1).x(), 250.0);
    QCOMPARE(window->measureInfo->recordAt(0).area, 200.0 * 60.0);
    QVERIFY(manager->undoStack()->canUndo());

    // A second, hidden shape stays out of the export.
    window->onShapeClicked(ACT_POINT);
    clickManager(manager, QPointF(300, 200));
    QCOMPARE(window->measureInfo->rowCount(), 2);
    // The button in column 0 switches the visibility of the row's shape; the row and the shape
    // both remain.
    qobject_cast<QPushButton*>(table->itemAt(1, 0)->innerWidget())->click();
    QVERIFY(!manager->shapes().at(1)->visible);

    const QString csv = files.path() + "/export.csv";
    {
        // The inner scope closes the file, and so writes its buffered bytes out, before the export
        // opens the same path.
        QFile old(csv);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4000, 'x'));
    }
    QVERIFY(window->exportMeasurements(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(file.readAll()));
    QCOMPARE(rows.size(), 2); // header and the visible rectangle; nothing of the old file
    QCOMPARE(rows.at(0).size(), rows.at(1).size());
    QCOMPARE(rows.at(1).at(1), manager->shapes().first()->name);
    // A successful export also stores the target's folder as the working folder.
    QCOMPARE(window->workDir, files.path());

    // A file that cannot be written is reported, not passed over.
    ModalAnswers boxes;
    QList<SeenBox> seen;
    // The answer is queued before the export call, because a modal box keeps that call from
    // returning until it is closed. The box's text is collected in seen.
    boxes.add(clickBoxButton(128, &seen));
    QVERIFY(!window->exportMeasurements(files.path() + "/missing/folder/export.csv"));
    QCOMPARE(seen.size(), 1);
    QVERIFY(seen.at(0).text.contains("missing"));
}

void TestMainWindowMeasure::calibrateEndsOnItsView()
{
    std::unique_ptr<MainWindow> window;
    openWindowWithImage(window, "first.png");
    ZtView* first = window->currentView;
    ZtMeasureManager* firstManager = first->measureManager();
    window->onShapeClicked(ACT_LINE);
    clickManager(firstManager, QPointF(10, 10));
    clickManager(firstManager, QPointF(110, 10));
    const QString inPixels = window->measureInfo->recordAt(0).lengthText;
    QCOMPARE(inPixels, QString("100"));

    first->zoomToIndex(first->currentScaleIndex()); // whatever zoom: answer the question
    ModalAnswers answers;
    if (first->scale() != 1.0)
        answers.add(clickBoxButton(2));
    window->onCalibrationClicked();
    QVERIFY(window->calibrationDlg);
    QVERIFY(firstManager->calibrationLine());
    QVERIFY(!window->measureBar->calibrateAction->isEnabled());

    // Another tab becomes current while the dialog is open.
    window->onShowImage(QFileInfo(writeImage(files.path(), "second.png", QSize(300, 200))));
    // The calibration began on the first view, so the two managers are kept apart here to tell
    // which one the dialog acts on when it closes.
    QVERIFY(window->currentView != first);
    ZtMeasureManager* secondManager = window->currentView->measureManager();

    ZtCalibrationDlg* dialog = window->calibrationDlg;
    // 1200 pixels over a real length of 100 micrometres is 12 pixels per micrometre, stored as
    // 1.2e7 per metre. Unit index 1 in this dialog matches index 2 in the tool bar, so the two
    // lists' indices are not interchangeable.
    dialog->onLengthChanged(1200.0);
    dialog->unitCombo->setCurrentIndex(1);
    dialog->magnificationCombo->setEditText("10X");
    dialog->actualLengthEdit->setText("100");
    dialog->okButton->click();
    QVERIFY(!firstManager->calibrationLine()); // ended where it started
    QVERIFY(!secondManager->calibrationLine());
    QVERIFY(window->measureBar->calibrateAction->isEnabled());
    QCOMPARE(window->calibrations.size(), 1);
    QCOMPARE(window->calibrations.at(0).Resolution, 1.2e7);
    QCOMPARE(window->measureBar->magnificationCombo->currentIndex(), 1);
    QCOMPARE(window->measureBar->unitCombo->currentIndex(), 2);

    // The still image keeps its own (absent) resolution; the live calibration applies
    // once the image takes a resolution through the status bar's dialog.
    window->tabWidget->setCurrentWidget(first);
    QCOMPARE(window->currentResolution(), 0.0);
    // Runs on the dialog that onResLabelDoubleClicked opens and takes entry 1, the calibration
    // just stored, so it must be queued before that call.
    answers.add([](QWidget* w) {
        auto* choose = qobject_cast<ZtReadCalibDlg*>(w);
        choose->magnificationCombo->setCurrentIndex(1);
        choose->onAccept();
    });
    window->onResLabelDoubleClicked();
    QCOMPARE(firstManager->resolution(), 1.2e7);
    QCOMPARE(window->currentUnitIndex(), 2);
    // The row now shows micrometres: 100 px at 12 px/um.
    QVERIFY2(window->measureInfo->recordAt(0).lengthText.startsWith("8.33"), qPrintable(window->measureInfo->recordAt(0).lengthText));
    QVERIFY(window->measureInfo->selectedRows().isEmpty());

    // Cancelling a calibration stores nothing and gives the tools back.
    answers.add(clickBoxButton(2));
    answers.add(clickBoxButton(2));
    window->onCalibrationClicked();
    QVERIFY(window->calibrationDlg);
    window->calibrationDlg->cancelButton->click();
    QCOMPARE(window->calibrations.size(), 1);
    QVERIFY(window->measureBar->calibrateAction->isEnabled());
    QVERIFY(!firstManager->calibrationLine());
}

void TestMainWindowMeasure::scaleBarAndChosenResolution()
{
    std::unique_ptr<MainWindow> window;
    openWindowWithImage(window, "scalebar.png", QSize(200, 100));
    ZtMeasureManager* manager = window->currentMeasureManager();
    ModalAnswers answers;
    answers.add([](QWidget* w) {
        auto* dialog = qobject_cast<ZtScaleBarDlg*>(w);
        dialog->lengthEdit->setText("50");
        dialog->onAccept();
    });
    // The accepted scale bar is an ordinary shape of the manager and gets a table row like a drawn
    // one.
    window->onScaleBarClicked();
    QCOMPARE(manager->shapes().size(), 1);
    QCOMPARE(window->measureInfo->rowCount(), 1);
    // Ten times the larger side is the longest bar.
    QList<SeenBox> seen;
    answers.add([&](QWidget* w) {
        auto* dialog = qobject_cast<ZtScaleBarDlg*>(w);
        // The image is 200 by 100, so the limit is 10 * 200 = 2000, and 2001 is the first whole
        // number beyond it.
        dialog->lengthEdit->setText("2001");
        // Accepting a refused length opens a message box that blocks. Deferring the call to the
        // event loop lets this answer return first, so that the next one can deal with the box.
        QTimer::singleShot(0, dialog, &ZtScaleBarDlg::onAccept);
    });
    answers.add(clickBoxButton(128, &seen));
    answers.add([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }); // still open: give up
    window->onScaleBarClicked();
    QCOMPARE(seen.size(), 1);
    // Still the one bar from the first dialog: the refused length added no shape.
    QCOMPARE(manager->shapes().size(), 1);
}

// Supplies main with an application object, which widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindowMeasure)
#include "tst_mainwindowmeasure.moc"
