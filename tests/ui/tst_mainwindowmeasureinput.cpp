// The main window's measurement glue under the user's own keys and clicks: the chosen
// calibration through an edit of the calibration list, locked and stale result rows,
// Ctrl+A and Escape from the view and from the table, the reused property dialog's label
// choice, and shapes saved and opened again through the window's buttons, also shapes
// saved while still being drawn, edited or undone while drawn, and those finished after the
// save.
#include "annotationtestsupport.h"
#include "chosencalibration.h"
#include "infodialog.h"
#include "keymodifierflags.h"
#include "mainwindow.h"
#include "measuretools.h"
#include "messageboxanswers.h"
#include "modalanswers.h"
#include "sdkfunctiontable.h"
#include "startup.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "windowbuttons.h"
#include "ztaction.h"
#include "ztcalibmanagerpanel.h"
#include "ztcalibrationdlg.h"
#include "ztcanvasview.h"
#include "ztmeasurebar.h"
#include "ztmeasureinfo.h"
#include "ztmeasureitem.h"
#include "ztmeasuremanager.h"
#include "ztpresentwidget.h"
#include "ztsetdlg.h"
#include "ztshape.h"
#include "ztstatusbaritem.h"
#include "zttabwidget.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUndoStack>
#include <QtTest>

#include <functional>
#include <memory>

using namespace TestSupport;

namespace {

// Chooses the file in the file dialog that the next event loop shows.
void chooseInNextFileDialog(const QString& path)
{
    QTimer::singleShot(0, [path] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (dialog && dialog->isVisible()) {
                dialog->selectFile(path);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                return;
            }
        }
    });
}

ZtPresentWidget* canvasOf(MainWindow& window)
{
    auto* view = qobject_cast<ZtCanvasView*>(window.currentView);
    return view ? view->presentWidget() : nullptr;
}

void clickTool(MainWindow& window, int id)
{
    for (QAction* action : window.measureBar->toolGroup->actions()) {
        auto* tool = qobject_cast<ZtAction*>(action);
        if (tool && tool->id == id)
            QTest::mouseClick(window.measureBar->widgetForAction(action), Qt::LeftButton);
    }
}

// Chooses the tool: a click on its tool-bar button, or, for a variant the button does not
// stand for now, its entry in the button's menu.
void chooseTool(MainWindow& window, int id)
{
    for (QAction* action : window.measureBar->toolGroup->actions()) {
        auto* tool = qobject_cast<ZtAction*>(action);
        if (tool && tool->id == id) {
            QTest::mouseClick(window.measureBar->widgetForAction(action), Qt::LeftButton);
            return;
        }
        for (QAction* entry : tool && tool->menu() ? tool->menu()->actions() : QList<QAction*>()) {
            auto* variant = qobject_cast<ZtAction*>(entry);
            if (variant && variant->id == id) {
                variant->trigger();
                return;
            }
        }
    }
}

// Types the point into a point row of the property dialog as the user does: a click makes
// the row current, a click on either half of its cell then edits that coordinate, and the
// next click elsewhere ends the edit.
void typePoint(InfoDialog* dialog, int row, const QPoint& point)
{
    InfoTable* table = dialog->valueTable;
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::qWait(260);
    auto* item = qobject_cast<InfoPointItem*>(table->itemAt(row, 0)->innerWidget());
    QVERIFY(item);
    const int quarter = cell.width() / 4;
    for (InfoBaseItem* coordinate : {item->xItem(), item->yItem()}) {
        const bool x = coordinate == item->xItem();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          cell.center() + QPoint(x ? -quarter : quarter, 0));
        QTest::qWait(260);
        QVERIFY(coordinate->isEditing());
        coordinate->lineEdit()->selectAll();
        QTest::keyClicks(coordinate->lineEdit(), QString::number(x ? point.x() : point.y()));
    }
}

// Draws with the tool by clicks on the canvas at the offsets from its middle.
void draw(MainWindow& window, int tool, const QList<QPoint>& offsets)
{
    clickTool(window, tool);
    ZtPresentWidget* canvas = canvasOf(window);
    for (const QPoint& offset : offsets)
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->rect().center() + offset);
}

// The canvas point that shows an image point.
QPoint canvasPoint(ZtPresentWidget* canvas, const QPointF& imagePoint)
{
    const QPointF middle((canvas->width() - 1) / 2, (canvas->height() - 1) / 2);
    const QPointF shown = canvas->mapToImage(middle);
    return (middle + (imagePoint - shown) * canvas->scale()).toPoint();
}

void moveMouse(QWidget* canvas, const QPoint& at, Qt::MouseButtons held)
{
    QMouseEvent event(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
}

// A drag with the left button pressed at the first canvas point, through the others,
// released at the last.
void dragThrough(QWidget* canvas, const QList<QPoint>& points)
{
    moveMouse(canvas, points.first(), Qt::NoButton);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, points.first());
    for (int i = 1; i < points.size(); ++i)
        moveMouse(canvas, points.at(i), Qt::LeftButton);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, points.last());
}

// The centre of a cell in the table's viewport.
QPoint cellCentre(InfoTable* table, int row, int column)
{
    return table->visualRect(table->model()->index(row, column)).center();
}

// A click on a row of the table, once its click timer has run out.
void clickRow(InfoTable* table, int row, int column = 2)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(table, row, column));
    QTest::qWait(260);
}

QAbstractButton* rowButton(InfoTable* table, int row, int column)
{
    return qobject_cast<QAbstractButton*>(table->itemAt(row, column)->innerWidget());
}

QList<int> selectedRows(ZtMeasureManager* manager)
{
    QList<int> rows;
    const QList<ZtShape*> shapes = manager->shapes();
    for (int i = 0; i < shapes.size(); ++i) {
        if (shapes.at(i)->selected)
            rows << i;
    }
    return rows;
}

QImage picture(const QSize& size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    return image;
}

// Shapes of every storable kind placed through their rules at fractional points. The
// reference lines of the parallel and perpendicular kinds are short and their far points
// far away, so that the rules, run again on whole pixels, would move those points.
QList<ZtShape*> everyKindDrawn()
{
    QList<ZtShape*> shapes;
    for (int type = 0; type < ShapeCalibration; ++type) {
        Points points = samplePoints(type);
        if (type == ShapeParallel)
            points = {{20, 20}, {27, 23}, {60, 20}, {300, 123}};
        else if (type == ShapeTwoParallels)
            points = {{20, 20}, {26, 25}, {40, 30}, {330, 271}, {40, 60}, {250, 235}, {40, 90}, {220, 240}};
        else if (type == Shape4PtVertical)
            points = {{20, 20}, {27, 24}, {100, 60}, {20, 200}};
        ZtShape* shape = createShape(type).release();
        if (type == ShapeScaleBar)
            static_cast<ZtScaleBar*>(shape)->setLength(60.4);
        for (int i = 0; i < points.size(); ++i)
            shape->setPoint(i, points.at(i) + QPointF(0.37 + 0.11 * i, 0.71 - 0.05 * i));
        if (type == ShapeText)
            shape->setText("round trip");
        shape->updateDecoration();
        shape->updateConstruction();
        shapes.append(shape);
    }
    return shapes;
}

// What the Part's reader makes of stored points: each placed through the kind's rules.
Points placedByRules(int type, const Points& stored)
{
    return std::unique_ptr<ZtShape>(makeShape(type, stored))->points;
}

// A file name of its own for each row of a table test: "prefix-row-tag.png".
QString fileForRow(const QString& prefix)
{
    return prefix + QLatin1Char('-') + QString(QTest::currentDataTag()).replace(' ', '-') +
           QStringLiteral(".png");
}

// Left clicks on the canvas at the offsets from its middle.
void clickCanvas(ZtPresentWidget* canvas, const QList<QPoint>& offsets)
{
    for (const QPoint& offset : offsets)
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->rect().center() + offset);
}

// A click left of and above the canvas middle, then the mouse moved right of and below it
// with no button held: a two-point shape's first point placed and its next following.
void clickThenFollow(ZtPresentWidget* canvas)
{
    clickCanvas(canvas, {QPoint(-40, -30)});
    moveMouse(canvas, canvas->rect().center() + QPoint(50, 20), Qt::NoButton);
}

// Ctrl+Z for each "undo", Ctrl+Shift+Z for each "redo".
void pressUndoKeys(QWidget* target, const QStringList& keys)
{
    for (const QString& key : keys)
        QTest::keyClick(target, Qt::Key_Z,
                        key == "undo" ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
}

// Ctrl+S in the window; true when the save left nothing more to save.
bool savedByKeys(MainWindow& window)
{
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    return !window.saveAction->isEnabled();
}

// The points a shape of the type still being drawn is stored with: the points placed so
// far on whole pixels, and those still missing for its kind at the last of them.
Points storedAsPlaced(const Points& placed, int type)
{
    Points stored;
    for (const QPointF& p : placed)
        stored << truncated(p);
    while (stored.size() < pointsToComplete(type))
        stored << stored.last();
    return stored;
}

// The image points typed into the property dialog's start and end rows.
const QPoint typedStart(60, 50);
const QPoint typedEnd(250, 150);

} // namespace

class TestMainWindowMeasureInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void deletedCalibrationsLeaveTheChoice();
    void lockedRowsTakeNoEdits();
    void rowsFollowUndoOfHiddenAndLockedShapes();
    void selectAllAndEscape_data();
    void selectAllAndEscape();
    void selectAllWhileCalibrating_data();
    void selectAllWhileCalibrating();
    void movesThatChangeNothingAreUndoSteps_data();
    void movesThatChangeNothingAreUndoSteps();
    void selectionChangesShowOnTheCanvas_data();
    void selectionChangesShowOnTheCanvas();
    void reusedDialogShowsEachShapesLabel();
    void openedShapesFollowTheirRules();
    void everyKindSavedAndOpenedAgain_data();
    void everyKindSavedAndOpenedAgain();
    void unfinishedShapesComeBackAsClicked_data();
    void unfinishedShapesComeBackAsClicked();
    void clicksAfterASaveAreChanges_data();
    void clicksAfterASaveAreChanges();
    void anglesWithoutArmsShowNoValue_data();
    void anglesWithoutArmsShowNoValue();
    void endDraggedIntoPlaceIsStored();
    void editedUnfinishedShapesStoreWhatWasPlaced_data();
    void editedUnfinishedShapesStoreWhatWasPlaced();
    void pointsTypedWhileDrawingStay_data();
    void pointsTypedWhileDrawingStay();
    void undoWhileDrawingKeepsTheClicks_data();
    void undoWhileDrawingKeepsTheClicks();
    void curveDrawnOnAfterASaveIsAChange();

private:
    // A shown window with a 400 x 300 image opened through its open button.
    void openWindow(std::unique_ptr<MainWindow>& window, const QString& name = "image.png");
    // The same, with the tool chosen.
    void openWindowWithTool(std::unique_ptr<MainWindow>& window, const QString& name, int tool);
    void openFile(MainWindow& window, const QString& path);
    // The image saved under the name opened in the window other, which holds the one
    // shape with the points expected.
    void readBack(std::unique_ptr<MainWindow>& other, const QString& name, const Points& expected);
    // The property dialog that open shows, answered: the points typed ("start", "end")
    // typed into their rows, then OK; the window is then the active one again, so that its
    // shortcuts answer.
    void typeInPropertyDialog(MainWindow& window, const QStringList& typed,
                              const std::function<void()>& open);
    SdkFunctionTable table;
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
    QTemporaryDir files;
};

void TestMainWindowMeasureInput::initTestCase()
{
    QVERIFY(loadSdkLibraries(&table, appDirectory()));
    setTextDictionary(&dictionary);
    loadLanguageFile(dictionary, sourceDirectory() + "/i18n/en.xml", LanguageMerge::Replace);
    applyScreenDpi(96);
    QVERIFY(files.isValid());
}

void TestMainWindowMeasureInput::init()
{
    settings = std::make_unique<TemporarySettings>();
    setKeyModifierFlags(0);
}

void TestMainWindowMeasureInput::cleanup()
{
    settings.reset();
}

void TestMainWindowMeasureInput::openFile(MainWindow& window, const QString& path)
{
    chooseInNextFileDialog(path);
    QTest::mouseClick(actionButton(&window, window.openAction), Qt::LeftButton);
}

void TestMainWindowMeasureInput::openWindow(std::unique_ptr<MainWindow>& window, const QString& name)
{
    const QString path = files.filePath(name);
    if (!QFileInfo::exists(path))
        QVERIFY(picture(QSize(400, 300)).save(path));
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    openFile(*window, path);
    QVERIFY(window->currentMeasureManager());
    // The window's shortcuts (undo) answer while it is the active one.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestMainWindowMeasureInput::openWindowWithTool(std::unique_ptr<MainWindow>& window, const QString& name,
                                                    int tool)
{
    openWindow(window, name);
    if (QTest::currentTestFailed())
        return;
    chooseTool(*window, tool);
}

void TestMainWindowMeasureInput::readBack(std::unique_ptr<MainWindow>& other, const QString& name,
                                          const Points& expected)
{
    openWindow(other, name);
    const QList<ZtShape*> read = other->currentMeasureManager()->shapes();
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first()->points, expected);
}

void TestMainWindowMeasureInput::typeInPropertyDialog(MainWindow& window, const QStringList& typed,
                                                      const std::function<void()>& open)
{
    {
        ModalAnswers answers;
        answers.add([&typed](QWidget* w) {
            auto* dialog = qobject_cast<InfoDialog*>(w);
            QVERIFY(dialog);
            // Its edits end when the focus leaves them, as in the user's active dialog.
            QApplication::setActiveWindow(dialog);
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            for (const QString& point : typed)
                typePoint(dialog, point == "start" ? 3 : 4, point == "start" ? typedStart : typedEnd);
            QTest::mouseClick(buttonWithText(w, lookupString("ids_ok")), Qt::LeftButton);
        });
        open();
        QCOMPARE(answers.shown(), 1);
        QCOMPARE(answers.unexpected(), 0);
    }
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Deleting a calibration in the settings dialog keeps the one chosen by its name (and
// the unit the user chose); deleting the chosen one falls back to "NA" and says so.
void TestMainWindowMeasureInput::deletedCalibrationsLeaveTheChoice()
{
    std::unique_ptr<MainWindow> window;
    openWindow(window);
    // The user chooses "20x" and then millimetres, from the keyboard.
    chooseMiddleOfThreeCalibrations(*window);
    if (QTest::currentTestFailed())
        return;
    QComboBox* magnification = window->measureBar->magnificationCombo;
    QTest::keyClick(window->measureBar->unitCombo, Qt::Key_Down);
    QCOMPARE(window->measureBar->unitCombo->currentIndex(), 3);

    // Deletes the named calibration on the dialog's calibration page and presses OK.
    auto deleteInSettings = [&](const QString& name) {
        ModalAnswers answers;
        answers.add([name](QWidget* w) {
            auto* dialog = qobject_cast<ZtSetDlg*>(w);
            QVERIFY(dialog);
            // Later than the answerer's own turn, so that it answers the question too.
            QTimer::singleShot(0, dialog, [dialog, name] {
                QTest::mouseClick(dialog->pageButtons->button(4), Qt::LeftButton);
                QTableWidget* list = dialog->calibrationPage->table;
                const QList<QTableWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
                QCOMPARE(found.size(), 1);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  list->visualItemRect(found.first()).center());
                QTest::mouseClick(dialog->calibrationPage->deleteButton, Qt::LeftButton);
                QTest::mouseClick(buttonWithText(dialog, lookupString("ids_ok")), Qt::LeftButton);
            });
        });
        answers.add(clickBoxButton(128));
        QTest::mouseClick(actionButton(window.get(), window->optionAction), Qt::LeftButton);
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(answers.pending(), 0);
    };

    // The calibration in force for the live view, captured stills and saved images.
    deleteInSettings("10x");
    QCOMPARE(window->calibrations.size(), 2);
    QCOMPARE(magnification->currentText(), QString("20x"));
    QCOMPARE(window->currentCalibration().Resolution, 2e6);
    QCOMPARE(window->measureBar->unitCombo->currentIndex(), 3);
    QCOMPARE(window->calibrationIndex, 1);
    QVERIFY(window->messageItem->isHidden());

    deleteInSettings("20x");
    QCOMPARE(magnification->currentIndex(), 0);
    QCOMPARE(window->currentCalibration().Resolution, 0.0);
    QCOMPARE(window->calibrationIndex, 0);
    QVERIFY(!window->messageItem->isHidden());
    QVERIFY2(window->messageItem->toolTip().contains("20x"), qPrintable(window->messageItem->toolTip()));
}

// Locking a shape from its row locks the row's cells: the name, colour and centre can no
// longer be changed there, and the manager takes no such edit.
void TestMainWindowMeasureInput::lockedRowsTakeNoEdits()
{
    std::unique_ptr<MainWindow> window;
    openWindow(window);
    ZtMeasureManager* manager = window->currentMeasureManager();
    draw(*window, ACT_RECT, {{-60, -40}, {60, 40}});
    QCOMPARE(manager->shapes().size(), 1);
    ZtShape* rect = manager->shapes().first();
    const QString name = rect->name;
    const QColor colour = rect->color;
    const Points points = rect->points;
    InfoTable* table = window->measureInfo->table();
    QCOMPARE(table->rowCount(), 1);

    QTest::mouseClick(rowButton(table, 0, 1), Qt::LeftButton);
    QVERIFY(rect->locked);
    QVERIFY(table->itemAt(0, 3)->isLocked());

    // Rename: a click makes the row current, a later one would start editing the name.
    clickRow(table, 0, 3);
    clickRow(table, 0, 3);
    auto* nameCell = qobject_cast<InfoBaseItem*>(table->itemAt(0, 3)->innerWidget());
    QVERIFY(!nameCell->isEditing());
    // Recolour from the keyboard.
    auto* colourCell = table->itemAt(0, 17)->innerWidget();
    QVERIFY(!colourCell->isEnabled());
    QTest::keyClick(colourCell, Qt::Key_Down);
    // Move: the centre's x would start editing.
    const QRect centre = table->visualRect(table->model()->index(0, 6));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      centre.center() - QPoint(centre.width() / 4, 0));
    QTest::qWait(260);
    auto* centreCell = qobject_cast<InfoPointItem*>(table->itemAt(0, 6)->innerWidget());
    QVERIFY(!centreCell->xItem()->isEditing());
    QCOMPARE(rect->name, name);
    QCOMPARE(rect->color, colour);
    QCOMPARE(rect->points, points);

    // Unlocking from the same row gives the cells back.
    QTest::mouseClick(rowButton(table, 0, 1), Qt::LeftButton);
    QVERIFY(!rect->locked);
    QVERIFY(colourCell->isEnabled());
    clickRow(table, 0, 3);
    QVERIFY(nameCell->isEditing());
    nameCell->lineEdit()->selectAll();
    QTest::keyClicks(nameCell->lineEdit(), "Field");
    QTest::keyClick(nameCell->lineEdit(), Qt::Key_Return);
    QCOMPARE(rect->name, QString("Field"));
}

// A row follows its shape whatever changed it: undoing a hide or a lock of a shape that
// is not selected shows in its row.
void TestMainWindowMeasureInput::rowsFollowUndoOfHiddenAndLockedShapes()
{
    std::unique_ptr<MainWindow> window;
    openWindow(window);
    ZtMeasureManager* manager = window->currentMeasureManager();
    ZtPresentWidget* canvas = canvasOf(*window);
    draw(*window, ACT_POINT, {{-50, 0}, {50, 0}});
    QCOMPARE(manager->shapes().size(), 2);
    InfoTable* table = window->measureInfo->table();
    ZtShape* second = manager->shapes().at(1);

    // Hide the second point from its row, then select the first and undo with Ctrl+Z.
    QTest::mouseClick(rowButton(table, 1, 0), Qt::LeftButton);
    QVERIFY(!second->visible);
    clickRow(table, 0);
    QCOMPARE(selectedRows(manager), QList<int>({0}));
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(second->visible);
    bool shown = false;
    table->itemAt(1, 0)->buttonState(shown);
    QVERIFY(shown);
    QVERIFY(window->measureInfo->recordAt(1).visible);

    // Lock it, select the first again, undo: its cells are unlocked once more.
    QTest::mouseClick(rowButton(table, 1, 1), Qt::LeftButton);
    QVERIFY(second->locked);
    QVERIFY(table->itemAt(1, 17)->isLocked());
    clickRow(table, 0);
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!second->locked);
    QVERIFY(!table->itemAt(1, 17)->isLocked());
    QVERIFY(table->itemAt(1, 17)->innerWidget()->isEnabled());
    QVERIFY(!window->measureInfo->recordAt(1).locked);
}

void TestMainWindowMeasureInput::selectAllAndEscape_data()
{
    QTest::addColumn<bool>("fromTable");
    QTest::newRow("view") << false;
    QTest::newRow("table") << true;
}

// Ctrl+A selects every shape and Escape none, whether the view or the table has the keys.
void TestMainWindowMeasureInput::selectAllAndEscape()
{
    QFETCH(bool, fromTable);
    std::unique_ptr<MainWindow> window;
    openWindow(window);
    ZtMeasureManager* manager = window->currentMeasureManager();
    ZtPresentWidget* canvas = canvasOf(*window);
    draw(*window, ACT_POINT, {{-40, 0}, {0, 0}, {40, 0}});
    clickTool(*window, ACT_SELECT);
    QCOMPARE(selectedRows(manager), QList<int>({2}));
    QWidget* target = fromTable ? static_cast<QWidget*>(window->measureInfo->table()) : canvas;
    if (fromTable)
        clickRow(window->measureInfo->table(), 1);
    target->setFocus();

    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selectedRows(manager), QList<int>({0, 1, 2}));
    QCOMPARE(window->measureInfo->selectedRows(), QList<int>({0, 1, 2}));
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(selectedRows(manager).isEmpty());
    QVERIFY(window->measureInfo->selectedRows().isEmpty());
    QCOMPARE(keyModifierFlags, 0u);
}

void TestMainWindowMeasureInput::selectAllWhileCalibrating_data()
{
    QTest::addColumn<int>("points");
    QTest::newRow("no shapes") << 0;
    QTest::newRow("two points") << 2;
}

// Ctrl+A while calibrating selects every shape and keeps the calibration line, the
// current shape, selected: a drag moves it as far after Ctrl+A as before.
void TestMainWindowMeasureInput::selectAllWhileCalibrating()
{
    QFETCH(int, points);
    std::unique_ptr<MainWindow> window;
    openWindow(window);
    ZtMeasureManager* manager = window->currentMeasureManager();
    ZtPresentWidget* canvas = canvasOf(*window);
    if (points)
        draw(*window, ACT_POINT, {{-60, -50}, {60, -50}});
    QCOMPARE(manager->shapes().size(), points);
    clickTool(*window, ACT_SELECT);

    ModalAnswers answers;
    if (window->currentView->scale() != 1.0)
        answers.add(clickBoxButton(2)); // calibrate at this zoom
    QTest::mouseClick(actionButton(window.get(), window->measureBar->calibrateAction), Qt::LeftButton);
    QCOMPARE(answers.pending(), 0);
    QVERIFY(window->calibrationDlg);
    ZtShape* line = manager->calibrationLine();
    QVERIFY(line);
    QCOMPARE(manager->currentShape(), line);

    // Pressed a quarter along the line, dragged 30 pixels down or up the canvas.
    auto dragLine = [&](int dy) {
        const Points before = line->points;
        const QPoint from = canvasPoint(canvas, before.at(0) * 0.75 + before.at(1) * 0.25);
        dragThrough(canvas, {from, from + QPoint(0, dy / 3), from + QPoint(0, dy)});
        return line->points.at(0) - before.at(0);
    };
    const QPointF moved = dragLine(30);
    QVERIFY(moved.y() > 0);
    QCOMPARE(moved.x(), 0.0);

    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_A, Qt::ControlModifier);
    QList<int> all;
    for (int i = 0; i < points; ++i)
        all << i;
    QCOMPARE(selectedRows(manager), all);
    QCOMPARE(window->measureInfo->selectedRows(), all);
    QCOMPARE(dragLine(-30), -moved);
    QVERIFY(line->selected);
    QCOMPARE(manager->currentShape(), line);

    // Its end dragged with the shapes selected: the line's moves are no undo steps, so
    // nothing on the stack refers to it once the calibration ends.
    QUndoStack* undo = manager->undoStack();
    const int steps = undo->index();
    const QPointF start = line->points.at(0);
    const QPointF end = line->points.at(1);
    // Its handles follow it when the canvas has drawn it again.
    QTRY_VERIFY(line->hitHandle(end));
    const QPoint from = canvasPoint(canvas, end);
    dragThrough(canvas, {from, from + QPoint(-10, 5), from + QPoint(-20, 10)});
    QVERIFY(line->points.at(1) != end);
    QCOMPARE(line->points.at(0), start);
    QCOMPARE(undo->index(), steps);
    window->calibrationDlg->cancelButton->click();
    QVERIFY(!manager->calibrationLine());
    // Undo answers while the window is the active one again.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    for (int i = 0; i < 10 && undo->canUndo(); ++i)
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!undo->canUndo());
    QVERIFY(manager->shapes().isEmpty());
}

void TestMainWindowMeasureInput::movesThatChangeNothingAreUndoSteps_data()
{
    QTest::addColumn<QString>("move");
    QTest::newRow("arrow key at the image's edge") << "key";
    QTest::newRow("shape dragged out and back") << "drag";
    QTest::newRow("end dragged out and back") << "handle";
    QTest::newRow("label dragged out and back") << "label";
}

// A move that leaves its shape where it was is still an undo step of its own: one Ctrl+Z
// takes back that step, not the line drawn before it.
void TestMainWindowMeasureInput::movesThatChangeNothingAreUndoSteps()
{
    QFETCH(QString, move);
    std::unique_ptr<MainWindow> window;
    openWindow(window);
    ZtMeasureManager* manager = window->currentMeasureManager();
    ZtPresentWidget* canvas = canvasOf(*window);
    // A line on the image's left edge: clicks left of the image land on it.
    clickTool(*window, ACT_LINE);
    const QPoint top = canvasPoint(canvas, QPointF(-20, 100));
    const QPoint bottom = canvasPoint(canvas, QPointF(-20, 200));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, top);
    moveMouse(canvas, bottom, Qt::NoButton);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, bottom);
    clickTool(*window, ACT_SELECT);
    QCOMPARE(manager->shapes().size(), 1);
    ZtShape* line = manager->shapes().first();
    const Points drawn = line->points;
    const QPointF labelOffset = line->labelOffset;
    QCOMPARE(drawn.size(), 2);
    QCOMPARE(drawn.at(0).x(), 0.0);
    QCOMPARE(drawn.at(1).x(), 0.0);
    QVERIFY(line->selected);
    QUndoStack* undo = manager->undoStack();
    const int steps = undo->index();

    canvas->setFocus();
    if (move == "key") {
        QTest::keyClick(canvas, Qt::Key_Left);
    } else if (move == "drag") {
        // On the line between its ends, away from their handles.
        const QPoint on = canvasPoint(canvas, drawn.at(0) * 0.7 + drawn.at(1) * 0.3);
        dragThrough(canvas, {on, on + QPoint(30, 10), on});
    } else if (move == "handle") {
        const QPoint end = canvasPoint(canvas, drawn.at(1));
        dragThrough(canvas, {end, end + QPoint(40, -20), end});
    } else {
        const QPoint label = canvasPoint(canvas, line->labelRect().center());
        dragThrough(canvas, {label, label + QPoint(40, 20), label});
    }
    QCOMPARE(line->points, drawn);
    QCOMPARE(line->labelOffset, labelOffset);
    QCOMPARE(undo->index(), steps + 1);

    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(undo->index(), steps);
    QCOMPARE(manager->shapes().size(), 1);
    QCOMPARE(line->points, drawn);
    QCOMPARE(line->labelOffset, labelOffset);
}

void TestMainWindowMeasureInput::selectionChangesShowOnTheCanvas_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<int>>("selected");
    QTest::newRow("escape in the view") << "escape view" << QList<int>{};
    QTest::newRow("escape in the table") << "escape table" << QList<int>{};
    QTest::newRow("ctrl+a") << "select all" << QList<int>{0, 1, 2};
    QTest::newRow("click in the table") << "click row" << QList<int>{1};
    QTest::newRow("undo") << "undo" << QList<int>{1};
}

// Every change of the selection reaches the screen: what the window shows of the canvas
// (its backing store, not a fresh rendering) becomes what the canvas draws for the new
// selection, and the scene drawn before differs from it.
void TestMainWindowMeasureInput::selectionChangesShowOnTheCanvas()
{
    QFETCH(QString, change);
    QFETCH(QList<int>, selected);
    std::unique_ptr<MainWindow> window;
    openWindow(window);
    window->resize(1400, 900);
    ZtMeasureManager* manager = window->currentMeasureManager();
    ZtPresentWidget* canvas = canvasOf(*window);
    InfoTable* table = window->measureInfo->table();
    QTRY_VERIFY(canvas->width() > 400);
    draw(*window, ACT_LINE, {{-90, -60}, {-30, 40}});
    draw(*window, ACT_LINE, {{-10, -60}, {30, 40}});
    draw(*window, ACT_LINE, {{50, -60}, {90, 40}});
    clickTool(*window, ACT_SELECT);
    QCOMPARE(manager->shapes().size(), 3);
    auto shown = [&] {
        const QPoint at = canvas->mapTo(window.get(), QPoint(0, 0));
        return canvas->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), canvas->width(), canvas->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    auto drawn = [&] { return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // Everything selected, on the screen.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selectedRows(manager), QList<int>({0, 1, 2}));
    QTRY_COMPARE(shown(), drawn());
    const QImage before = shown();

    if (change == "escape view") {
        QTest::keyClick(canvas, Qt::Key_Escape);
    } else if (change == "escape table") {
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Escape);
    } else if (change == "select all") {
        QTest::keyClick(canvas, Qt::Key_Escape);
        QTRY_COMPARE(shown(), drawn());
        QTest::keyClick(canvas, Qt::Key_A, Qt::ControlModifier);
    } else if (change == "click row") {
        clickRow(table, 1);
    } else if (change == "undo") {
        // The third line goes; the second becomes the one selected shape.
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(manager->shapes().size(), 2);
    }
    QCOMPARE(selectedRows(manager), selected);
    if (change != "select all")
        QVERIFY(drawn() != before);
    QTRY_COMPARE(shown(), drawn());
}

// The table's one property dialog, shown for a circle and then for an arc (both showing
// their diameter), shows the arc's own label choice, and choosing "None" there takes.
void TestMainWindowMeasureInput::reusedDialogShowsEachShapesLabel()
{
    std::unique_ptr<MainWindow> window;
    openWindow(window);
    ZtMeasureManager* manager = window->currentMeasureManager();
    draw(*window, ACT_CIRCLE, {{-80, 0}, {-50, 0}});
    draw(*window, ACT_ARC, {{20, 30}, {60, -10}, {100, 30}});
    QCOMPARE(manager->shapes().size(), 2);
    ZtShape* arc = manager->shapes().at(1);
    QCOMPARE(arc->type, int(ShapeArc));
    QCOMPARE(arc->labelsShown, int(LabelDiameter));
    QCOMPARE(manager->shapes().at(0)->labelsShown, int(LabelDiameter));
    InfoTable* table = window->measureInfo->table();
    const QString diameter = lookupString("ids_sheet3");

    // Double-clicks on the circle's row (cancelled) and then on the arc's ("None", OK).
    QStringList shown;
    for (int row : {0, 1}) {
        ModalAnswers answers; // one each: the dialog is the same widget both times
        answers.add([&shown, row](QWidget* w) {
            auto* dialog = qobject_cast<InfoDialog*>(w);
            auto* box = qobject_cast<QComboBox*>(dialog->valueTable->itemAt(0, 0)->innerWidget());
            shown << box->currentText();
            if (row == 1)
                QTest::keyClick(box, Qt::Key_Home);
            QTest::mouseClick(buttonWithText(w, lookupString(row == 1 ? "ids_ok" : "ids_cancel")),
                              Qt::LeftButton);
        });
        const QPoint at = cellCentre(table, row, 2);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(answers.shown(), 1);
        QCOMPARE(answers.unexpected(), 0);
    }
    QCOMPARE(shown, QStringList({diameter, diameter}));
    QCOMPARE(arc->labelsShown, 0);
}

// An opened file's shapes are placed through their kinds' rules: a horizontal line stored
// slanted opens level, a parallel's and a perpendicular's line ends go back onto their
// lines, as the table's rows show.
void TestMainWindowMeasureInput::openedShapesFollowTheirRules()
{
    const QString path = files.filePath("handmade.png");
    QVERIFY(picture(QSize(400, 300)).save(path));
    // Points no drawing gives: written as they stand.
    const QList<QPair<int, Points>> stored = {
        {ShapeHLine, {{20, 40}, {220, 90}}},
        {ShapeVLine, {{300, 20}, {330, 250}}},
        {ShapeParallel, {{20, 100}, {200, 100}, {40, 160}, {240, 200}}},
        {Shape4PtVertical, {{20, 20}, {200, 20}, {100, 60}, {160, 250}}},
        {ShapeTwoParallels,
         {{10, 10}, {100, 10}, {10, 40}, {100, 70}, {10, 80}, {100, 60}, {10, 120}, {100, 150}}},
    };
    {
        ShapeList list;
        for (const auto& entry : stored) {
            ZtShape* shape = createShape(entry.first).release();
            shape->points = entry.second;
            list.add(shape);
        }
        setShapeImageSize(QSizeF(400, 300));
        QVERIFY(ZtImageAnnotator::instance().writeImageAnnotation(path, 0.0, list.shapes));
    }
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    openFile(*window, path);
    ZtMeasureManager* manager = window->currentMeasureManager();
    QVERIFY(manager);
    QCOMPARE(manager->shapes().size(), stored.size());
    for (int i = 0; i < stored.size(); ++i)
        QCOMPARE(manager->shapes().at(i)->points, placedByRules(stored.at(i).first, stored.at(i).second));
    // The level line in the table: its start and end share their y.
    const MeasureRecord line = window->measureInfo->recordAt(0);
    QCOMPARE(line.start.y(), line.end.y());
    QCOMPARE(line.end, QPointF(220, 40));
    QCOMPARE(window->measureInfo->recordAt(1).end, QPointF(300, 250));
}

void TestMainWindowMeasureInput::everyKindSavedAndOpenedAgain_data()
{
    QTest::addColumn<QString>("suffix");
    for (const char* suffix : {"jpg", "png", "tif"})
        QTest::newRow(suffix) << QString(suffix);
}

// Shapes of every storable kind, saved through the window's save button and opened again
// through its open button, come back with the stored whole-pixel points exactly, and
// saving what came back writes the same annotation.
void TestMainWindowMeasureInput::everyKindSavedAndOpenedAgain()
{
    QFETCH(QString, suffix);
    QVERIFY(picture(QSize(400, 300)).save(files.filePath("kinds." + suffix)));
    std::unique_ptr<MainWindow> window;
    openWindow(window, "kinds." + suffix);
    ZtMeasureManager* manager = window->currentMeasureManager();
    manager->setShapes(everyKindDrawn());
    // An edit the window can undo: the current shape one pixel to the right.
    QTest::keyClick(canvasOf(*window), Qt::Key_Right);
    QVERIFY(window->saveAction->isEnabled());
    Points expected;
    QList<int> types;
    for (const ZtShape* shape : manager->shapes()) {
        types << shape->type;
        for (const QPointF& p : shape->points)
            expected << truncated(p);
    }
    QCOMPARE(types.size(), int(ShapeCalibration));

    // An opened image is saved over its own file.
    QTest::mouseClick(actionButton(window.get(), window->saveAction), Qt::LeftButton);
    QVERIFY(!window->saveAction->isEnabled());

    std::unique_ptr<MainWindow> other;
    openWindow(other, "kinds." + suffix);
    ZtMeasureManager* opened = other->currentMeasureManager();
    Points read;
    QList<int> readTypes;
    for (const ZtShape* shape : opened->shapes()) {
        readTypes << shape->type;
        read << shape->points;
    }
    QCOMPARE(readTypes, types);
    QCOMPARE(read, expected);

    // What came back writes the annotation it was read from.
    const ZtImageAnnotator& annotator = ZtImageAnnotator::instance();
    QCOMPARE(annotator.buildAnnotationPayload(opened->shapes(), opened->resolution()),
             annotator.buildAnnotationPayload(manager->shapes(), manager->resolution()));
}

void TestMainWindowMeasureInput::unfinishedShapesComeBackAsClicked_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QList<QPoint>>("clicks"); // on the canvas, from its middle
    QTest::addColumn<QString>("length");       // of the row read back; null: not checked
    // The mouse then moved over the canvas (the next point following it) on its way to
    // the tool bar's Save button, which saves; otherwise Ctrl+S saves where it clicked.
    QTest::addColumn<bool>("moved");
    const QPoint a(-40, -30), b(35, -15), c(15, 30), d(-20, 35), e(45, 20);
    QTest::newRow("line, one click") << int(ACT_LINE) << QList<QPoint>{a} << "0" << false;
    QTest::newRow("horizontal line, one click") << int(ACT_HLINE) << QList<QPoint>{a} << "0" << false;
    QTest::newRow("arrow, one click") << int(ACT_ARROW) << QList<QPoint>{a} << "0" << false;
    QTest::newRow("rectangle, one click") << int(ACT_RECT) << QList<QPoint>{a} << QString() << false;
    QTest::newRow("text, one click") << int(ACT_TEXT) << QList<QPoint>{a} << QString() << false;
    QTest::newRow("angle, two clicks") << int(ACT_ANGLE) << QList<QPoint>{a, b} << QString() << false;
    QTest::newRow("four-point angle, three clicks") << int(ACT_ANGLE_4PT) << QList<QPoint>{a, b, c} << QString() << false;
    QTest::newRow("parallel, two clicks") << int(ACT_PARALLEL) << QList<QPoint>{a, b} << QString() << false;
    QTest::newRow("two parallels, five clicks")
        << int(ACT_TWO_PARALLELS) << QList<QPoint>{a, b, c, d, e} << QString() << false;
    QTest::newRow("perpendicular, two clicks") << int(ACT_VERTICAL) << QList<QPoint>{a, b} << QString() << false;
    QTest::newRow("four-point perpendicular, three clicks")
        << int(ACT_VERTICAL_4PT) << QList<QPoint>{a, b, c} << QString() << false;
    QTest::newRow("circle, one click") << int(ACT_CIRCLE) << QList<QPoint>{a} << QString() << false;
    QTest::newRow("three-point circle, two clicks") << int(ACT_CIRCLE_3PT) << QList<QPoint>{a, b} << QString() << false;
    QTest::newRow("annulus, two clicks") << int(ACT_ANNULUS) << QList<QPoint>{a, b} << QString() << false;
    QTest::newRow("two circles, three clicks") << int(ACT_TWO_CIRCLES) << QList<QPoint>{a, b, c} << QString() << false;
    QTest::newRow("two three-point circles, four clicks")
        << int(ACT_TWO_CIRCLES_3PT) << QList<QPoint>{a, b, c, d} << QString() << false;
    QTest::newRow("arc, two clicks") << int(ACT_ARC) << QList<QPoint>{a, b} << QString() << false;
    QTest::newRow("line, one click, moved") << int(ACT_LINE) << QList<QPoint>{a} << "0" << true;
    QTest::newRow("angle, two clicks, moved") << int(ACT_ANGLE) << QList<QPoint>{a, b} << QString() << true;
    QTest::newRow("rectangle, one click, moved") << int(ACT_RECT) << QList<QPoint>{a} << QString() << true;
    QTest::newRow("polygon, two clicks, moved") << int(ACT_POLYGON) << QList<QPoint>{a, b} << QString() << true;
}

// A shape still being drawn when the image is saved (the line after one click shows only
// its handle, or its end follows the mouse) is stored as clicked so far: it comes back
// with the points not yet placed at its last clicked point, never at the image's corner
// or where the mouse went, and its row shows the length of that.
void TestMainWindowMeasureInput::unfinishedShapesComeBackAsClicked()
{
    QFETCH(int, tool);
    QFETCH(QList<QPoint>, clicks);
    QFETCH(QString, length);
    QFETCH(bool, moved);
    const QString name = fileForRow("unfinished");
    std::unique_ptr<MainWindow> window;
    openWindowWithTool(window, name, tool);
    ZtMeasureManager* manager = window->currentMeasureManager();
    QCOMPARE(manager->tool(), measureToolForAction(tool));
    ZtPresentWidget* canvas = canvasOf(*window);
    clickCanvas(canvas, clicks);
    QCOMPARE(manager->shapes().size(), 1);
    QCOMPARE(manager->createState(), 1);
    const ZtShape* drawn = manager->shapes().first();
    QCOMPARE(drawn->points.size(), clicks.size());
    const int type = drawn->type;
    const Points expected = storedAsPlaced(drawn->points, type);

    if (moved) {
        moveMouse(canvas, canvas->rect().center() + QPoint(90, 70), Qt::NoButton);
        QCOMPARE(drawn->points.size(), clicks.size() + 1);
        QTest::mouseClick(actionButton(window.get(), window->saveAction), Qt::LeftButton);
        QVERIFY(!window->saveAction->isEnabled());
    } else {
        QVERIFY(savedByKeys(*window));
    }

    std::unique_ptr<MainWindow> other;
    readBack(other, name, expected);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(other->currentMeasureManager()->shapes().first()->type, type);
    const MeasureRecord row = other->measureInfo->recordAt(0);
    if (!length.isNull()) {
        QCOMPARE(row.lengthText, length);
        QCOMPARE(row.start, expected.first());
        QCOMPARE(row.end, expected.first());
    }
}

void TestMainWindowMeasureInput::clicksAfterASaveAreChanges_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QList<QPoint>>("before"); // clicks before the save, from the middle
    QTest::addColumn<QList<QPoint>>("after");  // and after it
    QTest::addColumn<bool>("rightButton");     // then a right click finishes the shape
    const QPoint a(-40, -30), b(35, -15), c(15, 30), d(-20, 35);
    QTest::newRow("line finished") << int(ACT_LINE) << QList<QPoint>{a} << QList<QPoint>{b} << false;
    QTest::newRow("polygon extended and finished")
        << int(ACT_POLYGON) << QList<QPoint>{a, b} << QList<QPoint>{c, d} << true;
    QTest::newRow("angle extended") << int(ACT_ANGLE) << QList<QPoint>{a} << QList<QPoint>{b} << false;
}

// A shape saved while drawn and then extended or finished by clicks: the view is changed
// again (the tab's "*", Save enabled), its close asks, and the save it asks for stores
// the shape as the later clicks left it.
void TestMainWindowMeasureInput::clicksAfterASaveAreChanges()
{
    QFETCH(int, tool);
    QFETCH(QList<QPoint>, before);
    QFETCH(QList<QPoint>, after);
    QFETCH(bool, rightButton);
    const QString name = fileForRow("after-save");
    std::unique_ptr<MainWindow> window;
    openWindowWithTool(window, name, tool);
    ZtMeasureManager* manager = window->currentMeasureManager();
    ZtTabWidget* tabs = window->tabWidget;
    ZtPresentWidget* canvas = canvasOf(*window);
    clickCanvas(canvas, before);
    QVERIFY(savedByKeys(*window));
    QVERIFY(!tabs->tabText(0).endsWith('*'));

    clickCanvas(canvas, after);
    if (rightButton)
        QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, canvas->rect().center() + after.last());
    QCOMPARE(manager->shapes().size(), 1);
    const ZtShape* drawn = manager->shapes().first();
    QCOMPARE(drawn->points.size(), before.size() + after.size());
    const Points expected = storedAsPlaced(drawn->points, drawn->type);
    QVERIFY(window->saveAction->isEnabled());
    QVERIFY(tabs->tabText(0).endsWith('*'));

    // Closed by a double click on its title: the question comes, and Yes saves in place.
    {
        QList<SeenBox> seen;
        ModalAnswers answers;
        answers.add(clickBoxButton(ZtMessageBox::Yes, &seen));
        QTabBar* bar = tabs->tabBar();
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
        QCOMPARE(seen.size(), 1);
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(tabs->count(), 0);
    }

    std::unique_ptr<MainWindow> other;
    readBack(other, name, expected);
}

void TestMainWindowMeasureInput::anglesWithoutArmsShowNoValue_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QList<QPoint>>("clicks"); // on the canvas, from its middle
    const QPoint a(-40, -30), b(35, -15), c(15, 30);
    QTest::newRow("angle, one click") << int(ACT_ANGLE) << QList<QPoint>{a};
    QTest::newRow("angle, two clicks") << int(ACT_ANGLE) << QList<QPoint>{a, b};
    QTest::newRow("four-point angle, one click") << int(ACT_ANGLE_4PT) << QList<QPoint>{a};
    QTest::newRow("four-point angle, three clicks") << int(ACT_ANGLE_4PT) << QList<QPoint>{a, b, c};
}

// An angle saved before an arm had a length comes back with no angle: the canvas shows no
// label and its row "--", as the export leaves the cell empty.
void TestMainWindowMeasureInput::anglesWithoutArmsShowNoValue()
{
    QFETCH(int, tool);
    QFETCH(QList<QPoint>, clicks);
    const QString name = fileForRow("no-arm");
    std::unique_ptr<MainWindow> window;
    openWindowWithTool(window, name, tool);
    clickCanvas(canvasOf(*window), clicks);
    QVERIFY(savedByKeys(*window));

    std::unique_ptr<MainWindow> other;
    openWindow(other, name);
    const QList<ZtShape*> read = other->currentMeasureManager()->shapes();
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first()->points.size(), pointsToComplete(read.first()->type));
    QVERIFY(read.first()->labelRect().isEmpty());
    auto* angleCell = qobject_cast<QLabel*>(other->measureInfo->table()->itemAt(0, 13)->innerWidget());
    QVERIFY(angleCell);
    QCOMPARE(angleCell->text(), QStringLiteral("--"));
}

// A line left after one click with its end following the mouse, the select tool chosen:
// the end the user then drags into place is stored where it was dropped.
void TestMainWindowMeasureInput::endDraggedIntoPlaceIsStored()
{
    std::unique_ptr<MainWindow> window;
    openWindowWithTool(window, "dragged-end.png", ACT_LINE);
    ZtMeasureManager* manager = window->currentMeasureManager();
    ZtPresentWidget* canvas = canvasOf(*window);
    const QPoint start = canvas->rect().center() + QPoint(-40, -30);
    const QPoint followed = canvas->rect().center() + QPoint(50, 20);
    const QPoint dropped = canvas->rect().center() + QPoint(60, 45);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, start);
    moveMouse(canvas, followed, Qt::NoButton);
    chooseTool(*window, ACT_SELECT);
    QCOMPARE(manager->tool(), int(TOOL_SELECT));
    const ZtShape* line = manager->shapes().first();
    QCOMPARE(line->points.size(), 2);
    // The handles are where the canvas last drew them.
    canvas->repaint();
    QVERIFY(const_cast<ZtShape*>(line)->hitHandle(line->points.at(1)));
    dragThrough(canvas, {followed, followed + QPoint(5, 12), dropped});
    const Points expected{truncated(line->points.at(0)), truncated(line->points.at(1))};
    QVERIFY(expected.at(1) != expected.at(0));
    QVERIFY(savedByKeys(*window));

    std::unique_ptr<MainWindow> other;
    readBack(other, "dragged-end.png", expected);
}

void TestMainWindowMeasureInput::editedUnfinishedShapesStoreWhatWasPlaced_data()
{
    QTest::addColumn<int>("tool");
    // "start", "end": typed in the property dialog; "drag 0", "drag 1": the handle on that
    // point (a frame's corner) dragged.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("keys"); // "undo", "redo", pressed after the edits
    QTest::addColumn<int>("placed");       // leading points of the shape as it ends stored
    const QStringList none;
    const QStringList undo{"undo"};
    QTest::newRow("line, end typed") << int(ACT_LINE) << QStringList{"end"} << none << 2;
    QTest::newRow("line, start typed") << int(ACT_LINE) << QStringList{"start"} << none << 1;
    QTest::newRow("rectangle, corners typed") << int(ACT_RECT) << QStringList{"start", "end"} << none << 2;
    QTest::newRow("line, end typed, undone") << int(ACT_LINE) << QStringList{"end"} << undo << 1;
    QTest::newRow("line, end dragged, undone") << int(ACT_LINE) << QStringList{"drag 1"} << undo << 1;
    QTest::newRow("line, end dragged, undone, redone")
        << int(ACT_LINE) << QStringList{"drag 1"} << QStringList{"undo", "redo"} << 2;
    QTest::newRow("rectangle, far corner dragged, undone")
        << int(ACT_RECT) << QStringList{"drag 1"} << undo << 1;
    QTest::newRow("rectangle, clicked corner dragged") << int(ACT_RECT) << QStringList{"drag 0"} << none << 1;
    QTest::newRow("ellipse, clicked corner dragged")
        << int(ACT_ELLIPSE) << QStringList{"drag 0"} << none << 1;
    QTest::newRow("text, clicked corner dragged") << int(ACT_TEXT) << QStringList{"drag 0"} << none << 1;
    QTest::newRow("rectangle, far corner dragged") << int(ACT_RECT) << QStringList{"drag 1"} << none << 2;
}

// A shape left after one click with its other point following the mouse, the select tool
// chosen, then edited: a point typed in its property dialog or dragged by its own handle
// is placed and stored where it was put; a point the edit did not move, or one an undo
// took back to where the mouse left it, is stored at the shape's placed points.
void TestMainWindowMeasureInput::editedUnfinishedShapesStoreWhatWasPlaced()
{
    QFETCH(int, tool);
    QFETCH(QStringList, edits);
    QFETCH(QStringList, keys);
    QFETCH(int, placed);
    const QString name = fileForRow("edited");
    std::unique_ptr<MainWindow> window;
    openWindowWithTool(window, name, tool);
    ZtMeasureManager* manager = window->currentMeasureManager();
    ZtPresentWidget* canvas = canvasOf(*window);
    clickThenFollow(canvas);
    chooseTool(*window, ACT_SELECT);
    QCOMPARE(manager->shapes().size(), 1);
    ZtShape* shape = manager->shapes().first();
    QCOMPARE(shape->points.size(), 2);
    const Points drawn = shape->points;

    QStringList typed;
    for (const QString& edit : edits) {
        if (edit.startsWith("drag")) {
            // The handles are where the canvas last drew them.
            canvas->repaint();
            const QPoint from = canvasPoint(canvas, shape->points.at(edit.endsWith('0') ? 0 : 1));
            dragThrough(canvas, {from, from + QPoint(-6, 4), from + QPoint(-15, 12)});
        } else {
            typed << edit;
        }
    }
    if (!typed.isEmpty()) {
        // A double-click on the outline, away from the handles.
        const QPointF on = tool == ACT_LINE
                               ? drawn.at(0) * 0.7 + drawn.at(1) * 0.3
                               : QPointF(drawn.at(0).x() * 0.7 + drawn.at(1).x() * 0.3, drawn.at(0).y());
        typeInPropertyDialog(*window, typed, [canvas, on] {
            QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, on));
        });
        if (QTest::currentTestFailed())
            return;
        if (typed.contains("start"))
            QCOMPARE(shape->points.at(0), QPointF(typedStart));
        if (typed.contains("end"))
            QCOMPARE(shape->points.at(1), QPointF(typedEnd));
    }
    QVERIFY(shape->points != drawn);
    const Points edited = shape->points;
    pressUndoKeys(canvas, keys);
    QCOMPARE(shape->points, keys.size() % 2 ? drawn : edited);

    const Points expected = storedAsPlaced(shape->points.mid(0, placed), shape->type);
    QVERIFY(savedByKeys(*window));

    std::unique_ptr<MainWindow> other;
    readBack(other, name, expected);
}

void TestMainWindowMeasureInput::pointsTypedWhileDrawingStay_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QStringList>("typed"); // "start", "end": typed in the row's dialog
    QTest::newRow("line, end typed") << int(ACT_LINE) << QStringList{"end"};
    QTest::newRow("rectangle, corners typed") << int(ACT_RECT) << QStringList{"start", "end"};
}

// A shape after one click, its other point following the mouse, the drawing tool still
// chosen: points typed in the dialog of its table row end its drawing, stay where they were
// typed while the mouse then crosses the canvas, and are stored there.
void TestMainWindowMeasureInput::pointsTypedWhileDrawingStay()
{
    QFETCH(int, tool);
    QFETCH(QStringList, typed);
    const QString name = fileForRow("typed-drawing");
    std::unique_ptr<MainWindow> window;
    openWindowWithTool(window, name, tool);
    ZtMeasureManager* manager = window->currentMeasureManager();
    ZtPresentWidget* canvas = canvasOf(*window);
    clickThenFollow(canvas);
    QCOMPARE(manager->shapes().size(), 1);
    ZtShape* shape = manager->shapes().first();
    QCOMPARE(shape->points.size(), 2);

    // A double-click on the shape's table row.
    InfoTable* table = window->measureInfo->table();
    typeInPropertyDialog(*window, typed, [table] {
        const QPoint cell = cellCentre(table, 0, 2);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(manager->tool(), measureToolForAction(tool));

    for (const QPoint& offset : {QPoint(-150, 90), QPoint(20, -100), QPoint(-120, 80)})
        moveMouse(canvas, canvas->rect().center() + offset, Qt::NoButton);
    const QPointF start = typed.contains("start") ? QPointF(typedStart) : truncated(shape->points.at(0));
    const Points expected{start, QPointF(typedEnd)};
    QCOMPARE(shape->points, expected);
    QVERIFY(savedByKeys(*window));

    std::unique_ptr<MainWindow> other;
    readBack(other, name, expected);
    if (QTest::currentTestFailed())
        return;

    // The tool stays: the next click begins another shape.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->rect().center() + QPoint(30, 40));
    QCOMPARE(manager->shapes().size(), 2);
    QCOMPARE(shape->points, expected);
}

void TestMainWindowMeasureInput::undoWhileDrawingKeepsTheClicks_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QList<QPoint>>("before"); // clicks before the arrow-key step, from the middle
    QTest::addColumn<QList<QPoint>>("undone"); // clicks between the step and the keys
    QTest::addColumn<QStringList>("keys");     // "undo", "redo"
    QTest::addColumn<QList<QPoint>>("after");  // clicks after the keys
    QTest::addColumn<bool>("rightButton");     // then a right click finishes the shape
    const QPoint a(-40, -30), b(35, -15), c(15, 30), d(-20, 35), e(45, 20);
    const QStringList undo{"undo"};
    QTest::newRow("polygon, undone") << int(ACT_POLYGON) << QList<QPoint>{a, b} << QList<QPoint>{c} << undo
                                     << QList<QPoint>{d} << true;
    QTest::newRow("polygon, undone, redone") << int(ACT_POLYGON) << QList<QPoint>{a, b} << QList<QPoint>{c}
                                             << QStringList{"undo", "redo"} << QList<QPoint>{d} << true;
    QTest::newRow("angle, undone") << int(ACT_ANGLE) << QList<QPoint>{a} << QList<QPoint>{b} << undo
                                   << QList<QPoint>{d, e} << false;
}

// A shape being drawn, moved a step by the arrow key, clicked on and the step undone (and
// redone): the undo takes back the click made after the step, and the clicks that follow
// go on from the points it restored; the stored shape holds the clicked points alone,
// never the place the mouse had left at the step.
void TestMainWindowMeasureInput::undoWhileDrawingKeepsTheClicks()
{
    QFETCH(int, tool);
    QFETCH(QList<QPoint>, before);
    QFETCH(QList<QPoint>, undone);
    QFETCH(QStringList, keys);
    QFETCH(QList<QPoint>, after);
    QFETCH(bool, rightButton);
    const QString name = fileForRow("undo-drawing");
    std::unique_ptr<MainWindow> window;
    openWindowWithTool(window, name, tool);
    ZtMeasureManager* manager = window->currentMeasureManager();
    ZtPresentWidget* canvas = canvasOf(*window);
    const QPoint middle = canvas->rect().center();
    clickCanvas(canvas, before);
    moveMouse(canvas, middle + QPoint(50, 40), Qt::NoButton);
    QTest::keyClick(canvas, Qt::Key_Right);
    clickCanvas(canvas, undone);
    pressUndoKeys(canvas, keys);
    QCOMPARE(manager->shapes().size(), 1);
    const ZtShape* shape = manager->shapes().first();

    // The step moved the points clicked before it, and the redo moves them again.
    const QPoint step = keys.size() % 2 ? QPoint() : QPoint(1, 0);
    Points expected;
    for (const QPoint& offset : before)
        expected << QPointF(canvas->mapToImage(middle + offset) + step);
    for (const QPoint& offset : after) {
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, middle + offset);
        expected << QPointF(canvas->mapToImage(middle + offset));
    }
    if (rightButton)
        QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, middle + after.last());
    QCOMPARE(manager->createState(), 0);
    QCOMPARE(shape->points, expected);
    QVERIFY(savedByKeys(*window));

    std::unique_ptr<MainWindow> other;
    readBack(other, name, expected);
}

// A curve still being dragged when the image is saved keeps gaining points after the save:
// the view is changed again (the tab's "*", Save enabled), and the next save stores the
// whole curve.
void TestMainWindowMeasureInput::curveDrawnOnAfterASaveIsAChange()
{
    std::unique_ptr<MainWindow> window;
    openWindowWithTool(window, "curve-after-save.png", ACT_CURVE);
    ZtMeasureManager* manager = window->currentMeasureManager();
    ZtTabWidget* tabs = window->tabWidget;
    ZtPresentWidget* canvas = canvasOf(*window);
    const QPoint middle = canvas->rect().center();
    moveMouse(canvas, middle, Qt::NoButton);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, middle);
    moveMouse(canvas, middle + QPoint(10, 5), Qt::LeftButton);
    moveMouse(canvas, middle + QPoint(20, 12), Qt::LeftButton);
    QVERIFY(savedByKeys(*window));
    QVERIFY(!tabs->tabText(0).endsWith('*'));

    moveMouse(canvas, middle + QPoint(30, 25), Qt::LeftButton);
    moveMouse(canvas, middle + QPoint(45, 30), Qt::LeftButton);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, middle + QPoint(45, 30));
    QVERIFY(window->saveAction->isEnabled());
    QVERIFY(tabs->tabText(0).endsWith('*'));
    QCOMPARE(manager->shapes().size(), 1);
    Points expected;
    for (const QPointF& p : manager->shapes().first()->points)
        expected << truncated(p);
    QCOMPARE(expected.size(), 5);

    QVERIFY(savedByKeys(*window));
    std::unique_ptr<MainWindow> other;
    readBack(other, "curve-after-save.png", expected);
}

QTEST_MAIN(TestMainWindowMeasureInput)
#include "tst_mainwindowmeasureinput.moc"
