// The main window with the simulated camera libraries: start-up state and library calls,
// settings defaults, clamps and round trip, tabs and opened files (with their shapes),
// the zoom wheel, error and warning boxes, the quick-save notice, device changes, and
// closing with a cancelled prompt.
#include "../views/tifffixture.h"
#include "appidentity.h"
#include "devicechangemonitor.h"
#include "fitswriter.h"
#include "keymodifierflags.h"
#include "messageboxanswers.h"
#include "sdkfunctiontable.h"
#include "shapefactory.h"
#include "startup.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztimageannotator.h"
#include "ztimageview.h"
#include "mainwindow.h"
#include "ztmeasuremanager.h"
#include "ztstatusbaritem.h"
#include "zttabwidget.h"
#include "ztmeasurebar.h"
#include "zttriggeroptiondlg.h"
#include "ztsavepanel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLibrary>
#include <QSettings>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <memory>

using namespace TestSupport;

namespace {

// The store the window reads and writes.
QSettings store()
{
    // QSettings cannot be copied, so this return and each "QSettings s = store()" rely on C++17
    // building the object in place. Every call makes a new object on the same store, and objects
    // of one process see each other's changes.
    return QSettings(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
}

// Replace drops what the dictionary held before. The dictionary passed in is the one
// initTestCase() installed for the program, so later lookups give the English texts. Callers load
// it after building the window, so nothing the window's start did to the dictionary remains.
void loadEnglish(TextDictionary& dictionary)
{
    loadLanguageFile(dictionary, sourceDirectory() + "/i18n/en.xml", LanguageMerge::Replace);
}

// Fetches the simulator's own call log, an export outside the function table, and splits it into
// one entry per line. The text ends at the first zero byte, so the zero-filled megabyte needs no
// trimming, and empty lines are dropped.
QStringList rvdLog(SdkFunctionTable& table)
{
    auto log = reinterpret_cast<int (*)(char*, int)>(table.cameraLibrary->resolve("RvdSim_CallLog"));
    QByteArray buffer(1 << 20, '\0');
    log(buffer.data(), buffer.size());
    return QString::fromUtf8(buffer.constData()).split('\n', Qt::SkipEmptyParts);
}

// Records the window's start-up and shut-down calls into both libraries in one list, in
// the order made, and passes each call on to its library.
class LibraryCalls
{
public:
    // The replacements are lambdas without captures, because the table takes plain function
    // pointers. What they need therefore lives in the static log(), real() and listAtInit(), which
    // allows one LibraryCalls object at a time.
    explicit LibraryCalls(SdkFunctionTable& table)
        : table(table)
    {
        log().clear();
        // Filled by position, so the order must match Entries. It must also happen before the
        // first set() below, or a replacement would forward to itself or to nothing. The
        // enumeration entry is resolved from the library itself rather than read from the table.
        real() = {table.Cam_GigeEnable.get(), table.Net_Init.get(), table.Net_PriFlag.get(),
                  table.Net_Fini.get(),
                  reinterpret_cast<SdkNet_EnumFn*>(table.networkLibrary->resolve("Ksn_Enum"))};
        table.Cam_GigeEnable.set([](SdkHotPlugCallback callback, void* context) {
            log() << (callback ? "GigeEnable" : "GigeEnable(none)");
            return real().gigeEnable(callback, context);
        });
        table.Net_Init.set([](SdkNetEventCallback callback, void* context) {
            log() << (callback ? "Init" : "Init(none)");
            // The library's own Init runs first, so the extra device list event reaches a window
            // whose callback is registered but whose Init call has not returned yet.
            const int status = real().init(callback, context);
            // A library may announce its device list at once, from any thread.
            if (listAtInit() && callback)
                callback(SDK_NET_EVENT_DEVICELIST, 0, context);
            return status;
        });
        table.Net_Enum.set([](SdkNetDeviceRecord* records, int capacity) {
            log() << "Enum";
            return real().enumerate(records, capacity);
        });
        table.Net_PriFlag.set([](int first, int second) {
            log() << QStringLiteral("PriFlag(%1,%2)").arg(first).arg(second);
            return real().priFlag(first, second);
        });
        table.Net_Fini.set([] {
            log() << "Fini";
            return real().fini();
        });
    }
    // Puts the library's functions back, because the table is shared by all tests of the class.
    // The early-event switch goes off here too, so a test that fails halfway does not pass it on.
    // The log is left alone; the next constructor clears it.
    ~LibraryCalls()
    {
        table.Cam_GigeEnable.set(real().gigeEnable);
        table.Net_Init.set(real().init);
        table.Net_PriFlag.set(real().priFlag);
        table.Net_Fini.set(real().fini);
        table.Net_Enum.set(real().enumerate);
        listAtInit() = false;
    }
    static QStringList& log()
    {
        static QStringList calls;
        return calls;
    }
    // Off unless a test turns it on. It has to be set after the LibraryCalls object is made and
    // before the window is built, since Init is called during the window's construction.
    static bool& listAtInit()
    {
        static bool at = false;
        return at;
    }

private:
    struct Entries {
        SdkCam_GigeEnableFn* gigeEnable;
        SdkNet_InitFn* init;
        SdkNet_PriFlagFn* priFlag;
        SdkNet_FiniFn* fini;
        SdkNet_EnumFn* enumerate;
    };
    static Entries& real()
    {
        static Entries entries{};
        return entries;
    }
    // Held by reference, so the table must outlive this object. Where a test needs a window's last
    // calls in the log, the window must go before this object does.
    SdkFunctionTable& table;
};

// Writes a picture of one colour and returns its path, or an empty string when saving fails.
// QImage picks the file format from the suffix of the name.
QString writeImage(const QString& folder, const QString& name, const QSize& size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    const QString path = folder + QLatin1Char('/') + name;
    return image.save(path) ? path : QString();
}

} // namespace

// Qt Test runs the private slots in the order declared, with init() and cleanup() around every
// test and every data row. A slot ending in _data supplies the rows for the slot of the same name.
// The tests reach into the window's members directly, so renaming a member there breaks them here.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startUp();
    void libraryCallOrder();
    void windowGoesWhileLibraryEventsArrive();
    void deviceListAtInitReachesPanel();
    void modifiersClearedOnDeactivation();
    void defaultsFromEmptyStore();
    void panelWidthClamped_data();
    void panelWidthClamped();
    void garbageAndLanguage();
    void storedValuesThatDoNotConvert_data();
    void storedValuesThatDoNotConvert();
    void roundTripWritesNoStaleEntries();
    void tabTitles();
    void openedFiles();
    void shortTabTitlesStayClickable();
    void annotatedJpegShowsShapes();
    void wheelStopsAtBothEnds();
    void errorBoxes_data();
    void errorBoxes();
    void warningBoxes();
    void quickSaveNotice();
    void deviceChangesMerge();
    void cancelledCloseKeepsEverything();
    void captureSeriesWaitsForTimeLapse();
    void triggeredFramesSaved();

private:
    // Loaded once and used by every window of the class. A test that replaces an entry must
    // restore it, which LibraryCalls does in its destructor.
    SdkFunctionTable table;
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
    // One folder for the whole class, not emptied between tests. Tests that write here use
    // different file names, so that none opens or overwrites another's picture.
    QTemporaryDir files;
};

// A failed check here makes Qt Test skip all the tests. The libraries and the dictionary come
// first, because every window built later uses them.
void TestMainWindow::initTestCase()
{
    QVERIFY(loadSdkLibraries(&table, appDirectory()));
    setTextDictionary(&dictionary);
    applyScreenDpi(96);
    QVERIFY(files.isValid());
}

void TestMainWindow::init()
{
    settings = std::make_unique<TemporarySettings>();
    store().clear();
}

// Runs after a failed test too. The resolution goes back to 96 because panelWidthClamped() changes
// it for the whole program, and the widths expected elsewhere are those for 96.
void TestMainWindow::cleanup()
{
    settings.reset();
    applyScreenDpi(96);
}

void TestMainWindow::startUp()
{
    auto clear = reinterpret_cast<int (*)()>(table.cameraLibrary->resolve("RvdSim_ClearLog"));
    // Empties the simulator's log so that the count at the end covers this window alone. Exactly
    // one line naming Rvd_GigeEnable means the callback was registered once, not once per panel.
    clear();
    MainWindow window;
    QVERIFY(!window.saveAction->isEnabled());
    QVERIFY(!window.quickSaveAction->isEnabled());
    QVERIFY(!window.timeLapseAction->isEnabled());
    QVERIFY(window.openAction->isEnabled());
    // The zoom list stays empty until an image is open; tabTitles() sees it filled with 13
    // entries.
    QCOMPARE(window.zoomCombo->count(), 0);
    QVERIFY(window.measureDock->isHidden());
    QVERIFY(window.messageItem->isHidden());
    QCOMPARE(window.sizeHint(), QSize(1000, 800));
    QVERIFY(mainWindow == &window);
    QVERIFY(rvdLog(table).filter("Rvd_GigeEnable").size() == 1);
    // The camera library gets its hot-plug callback back when the window goes.
    window.close();
}

void TestMainWindow::libraryCallOrder()
{
    LibraryCalls calls(table);
    {
        // The inner block ends the window while the recorder is still in place, so calls made by
        // the window's destructor would also be logged.
        MainWindow window;
        // The whole list is compared, so an extra call fails as well as a wrong order. With no
        // event from the library, the start does not enumerate devices.
        QCOMPARE(LibraryCalls::log(), QStringList({"GigeEnable", "Init", "PriFlag(0,1)"}));
        // The network library delivers its events to this window.
        QSignalSpy relayed(&window, &MainWindow::kestnamEvent);
        auto raise = reinterpret_cast<int (*)(int, int)>(table.networkLibrary->resolve("KsnSim_RaiseEvent"));
        QVERIFY(raise);
        QCOMPARE(raise(3, 7), 0);
        // The count is looked at first because wait() listens for a new signal and would time out
        // if the event had already been relayed during raise().
        QVERIFY(relayed.count() == 1 || relayed.wait(2000));
        QCOMPARE(relayed.first().at(0).toUInt(), 3u);
        QCOMPARE(relayed.first().at(1).toUInt(), 7u);
        LibraryCalls::log().clear();
        // The hot-plug callback goes before the network library shuts down.
        QVERIFY(window.close());
        QCOMPARE(LibraryCalls::log(), QStringList({"GigeEnable(none)", "Fini"}));
        // Cleared again so that the check after the block catches a second shut-down: close() has
        // already released both libraries, and the destructor must not do so once more.
        LibraryCalls::log().clear();
    }
    QVERIFY(LibraryCalls::log().isEmpty()); // nothing more when the closed window goes
}

void TestMainWindow::windowGoesWhileLibraryEventsArrive()
{
    // A library thread keeps raising events while windows come and go: an event that
    // arrives while a window is going must not race the teardown of its connections
    // (AddressSanitizer's leak check reports a connection left behind).
    auto raise = reinterpret_cast<int (*)(int, int)>(table.networkLibrary->resolve("KsnSim_RaiseEvent"));
    QVERIFY(raise);
    std::atomic<bool> stop{false};
    std::atomic<int> raised{0};
    std::thread events([&] {
        while (!stop) {
            // Counts the events the library took. When it refuses one, the thread yields instead
            // of spinning and starving the thread that builds the windows.
            if (raise(3, 7) == 0)
                ++raised;
            else
                std::this_thread::yield();
        }
    });
    // No QVERIFY or QCOMPARE may stand between the start of the thread and its join(). Those
    // macros return from the function on failure, and destroying a thread that is still joinable
    // ends the program.
    for (int i = 0; i < 15; ++i) {
        auto window = std::make_unique<MainWindow>();
        // The lifetimes cycle through 5, 10, 15 and 20 ms (i = 0 gives 5, i = 3 gives 20, i = 4
        // gives 5 again), so the windows go at different moments relative to the raised events.
        QTest::qWait(5 + i % 4 * 5);
        window.reset();
        // Runs what is still queued after the window has gone, so that a delivery aimed at the
        // destroyed window would show up here.
        QCoreApplication::processEvents();
    }
    // Must come before join(), which otherwise waits for a loop that never ends.
    stop = true;
    events.join();
    // Without one accepted event the loop above would have proved nothing.
    QVERIFY(raised > 0);
}

void TestMainWindow::deviceListAtInitReachesPanel()
{
    LibraryCalls calls(table);
    LibraryCalls::listAtInit() = true;
    MainWindow window;
    // The control panel lists the network cameras on the event that came with the start.
    const QStringList log = LibraryCalls::log();
    // The search for Enum starts at Init, so an enumeration made before it does not count. With
    // GigeEnable, Init, PriFlag, Enum the result is 3; with no Enum it is -1. The log is copied
    // straight after construction, so the listing has to happen inside the constructor.
    QVERIFY2(log.indexOf("Enum", int(log.indexOf("Init"))) > 0, qPrintable(log.join(", ")));
}

void TestMainWindow::modifiersClearedOnDeactivation()
{
    MainWindow window;
    // The flags are global and may hold something from an earlier test.
    keyModifierFlags = 0;
    QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&window, &control);
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(&window, &shift);
    // Control and Shift set one bit each, and the second key press must not drop the first bit:
    // together they give 3.
    QCOMPARE(keyModifierFlags, 3u);
    // The keys go up while another window has the focus: this window never hears of it.
    QVERIFY(!window.isActiveWindow());
    // The event alone does not say whether focus came or went, which is why the check above makes
    // sure the window is inactive. It is never shown, so it cannot have become active.
    QEvent deactivated(QEvent::ActivationChange);
    QApplication::sendEvent(&window, &deactivated);
    QCOMPARE(keyModifierFlags, 0u);
}

void TestMainWindow::defaultsFromEmptyStore()
{
    MainWindow window;
    QCOMPARE(window.panelWidth, 320);
    QCOMPARE(window.imageSave.path, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    QCOMPARE(window.videoSave.path, QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    QCOMPARE(window.imageSave.rules, 4);
    QCOMPARE(window.videoSave.rules, 4);
    QCOMPARE(window.settingLang, QStringLiteral("def"));
    QCOMPARE(window.measureStates.size(), 19);
    // All 19 columns are shown by default, so no entry may be false.
    QVERIFY(!window.measureStates.contains(false));
    QCOMPARE(window.shapeProperties.size(), 25);
    for (int i = 0; i < 25; ++i)
        QCOMPARE(window.shapeProperties.at(i).color, defaultShapeColor(i));
    QVERIFY(window.calibrations.isEmpty());
    // The default index is 1 even though no calibration is stored, so code using it has to cope
    // with an empty list.
    QCOMPARE(window.calibrationIndex, 1);
    QCOMPARE(window.stitchThreshold, 2);
    QCOMPARE(window.imageFilter, QStringLiteral("*.jpg"));
}

// The allowed range is 320 to 640 at 96 dpi and grows with the resolution: at 144 dpi the factor
// is 1.5, which gives 480 to 960.
void TestMainWindow::panelWidthClamped_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("96, low") << 96 << 10 << 320;
    QTest::newRow("96, high") << 96 << 5000 << 640;
    QTest::newRow("96, inside") << 96 << 500 << 500;
    QTest::newRow("144, low") << 144 << 10 << 480;
    QTest::newRow("144, high") << 144 << 5000 << 960;
}

void TestMainWindow::panelWidthClamped()
{
    QFETCH(int, dpi);
    QFETCH(int, stored);
    QFETCH(int, expected);
    // Both the resolution and the stored width must be set before the window is built, since it
    // reads and clamps the width during construction.
    applyScreenDpi(dpi);
    store().setValue("PanelWidth", stored);
    MainWindow window;
    QCOMPARE(window.panelWidth, expected);
}

void TestMainWindow::garbageAndLanguage()
{
    QSettings s = store();
    // The language is matched exactly: "EN" in capitals is not accepted and gives "def", while
    // "ptbr" further down is taken as it stands.
    s.setValue("SettingLang", "EN");
    s.setValue("StitchPrecision", 9);
    // A number outside its range takes the default, here 2. That differs from text that is no
    // number, which storedValuesThatDoNotConvert() expects to read as 0.
    s.setValue("StitchThreshold", -3);
    s.setValue("Trigger_ShowMode", "abc");
    s.setValue("PanelWidth", "wide");
    // The array claims three entries but holds data for index 1 alone. The window must still end
    // up with all 25 shapes, and the unreadable colour must fall back without taking the valid
    // width 3 of the same entry with it.
    s.beginWriteArray("Default_Property", 3);
    s.setArrayIndex(1);
    s.setValue("DefaultColor", "no colour at all");
    s.setValue("DefaultWidth", 3);
    s.endArray();
    s.sync();
    MainWindow window;
    QCOMPARE(window.settingLang, QStringLiteral("def"));
    QCOMPARE(window.stitchPrecision, 0);
    QCOMPARE(window.stitchThreshold, 2);
    QCOMPARE(window.triggerShowMode, 0);
    QCOMPARE(window.panelWidth, 320);
    QCOMPARE(window.shapeProperties.size(), 25);
    QCOMPARE(window.shapeProperties.at(1).color, defaultShapeColor(1));
    QCOMPARE(window.shapeProperties.at(1).penWidth, 3);

    store().setValue("SettingLang", "ptbr");
    MainWindow second;
    QCOMPARE(second.settingLang, QStringLiteral("ptbr"));
}

void TestMainWindow::storedValuesThatDoNotConvert_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");
    // Each key's default differs from what 0 gives, so a value read as the default shows.
    QTest::newRow("calibration index") << "CalibrationIndex" << QVariant("abc") << 0;
    QTest::newRow("image naming rule") << "SaveRules_Image" << QVariant("abc") << 0;
    QTest::newRow("video naming rule") << "SaveRules_Video" << QVariant("many") << 0;
    QTest::newRow("stitching threshold") << "StitchThreshold" << QVariant("abc") << 0;
    QTest::newRow("layer mode, empty text") << "MeasureWithLayer" << QVariant("") << 0;
    QTest::newRow("column shown, rectangle") << "MeasureState_Name" << QVariant(QRect(1, 2, 3, 4)) << 0;
}

// A start with a stored value that is no number of its kind takes it as 0 (false), not as
// the key's default.
void TestMainWindow::storedValuesThatDoNotConvert()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    {
        // The block ends the QSettings object before the window is built, so the values are handed
        // over by the time the window reads them.
        QSettings s = store();
        // A calibration for the index to choose.
        s.beginWriteArray("Calibration", 1);
        s.setArrayIndex(0);
        s.setValue("Magnification", "10X");
        s.setValue("Resolution", 1e6);
        s.setValue("Unit", 2);
        s.endArray();
        s.setValue(key, stored);
    }
    MainWindow window;
    // Collects the window's reading of every key under test, so one body serves all rows. The
    // calibration index is read from the combo box, which is why a calibration was stored: an
    // empty combo box would report -1.
    const QHash<QString, int> read = {
        {"CalibrationIndex", window.measureBar->magnificationCombo->currentIndex()},
        {"SaveRules_Image", window.imageSave.rules},
        {"SaveRules_Video", window.videoSave.rules},
        {"StitchThreshold", window.stitchThreshold},
        {"MeasureWithLayer", window.layerMode ? 1 : 0},
        {"MeasureState_Name", window.measureStates.value(3) ? 1 : 0}};
    // Needed because value() returns 0 for a key that is absent, and 0 is what the rows expect. A
    // misspelt key would otherwise pass.
    QVERIFY(read.contains(key));
    QCOMPARE(read.value(key), expected);
}

void TestMainWindow::roundTripWritesNoStaleEntries()
{
    QSettings s = store();
    s.beginWriteArray("Calibration", 3);
    for (int i = 0; i < 3; ++i) {
        s.setArrayIndex(i);
        s.setValue("Magnification", QStringLiteral("%1X").arg(10 * (i + 1)));
        s.setValue("Resolution", 1000.0 * (i + 1));
        s.setValue("Unit", 2);
    }
    s.endArray();
    s.sync();
    {
        MainWindow window;
        QCOMPARE(window.calibrations.size(), 3);
        QCOMPARE(window.calibrations.at(2).Resolution, 3000.0);
        // Of 10X, 20X and 30X, removing the last and the first leaves 20X. The surviving entry
        // must move from the second stored place to the first, and the other two must not come
        // back.
        window.calibrations.removeLast();
        window.calibrations.removeFirst();
        window.measureStates[4] = false;
        window.saveSettings();
    }
    MainWindow again;
    QCOMPARE(again.calibrations.size(), 1);
    QCOMPARE(again.calibrations.at(0).Magnification, QStringLiteral("20X"));
    // beginReadArray() returns the stored size, so this looks at the file itself: a size left at 3
    // would show here.
    QCOMPARE(store().beginReadArray("Calibration"), 1);
    QVERIFY(!again.measureStates.at(4));
    QCOMPARE(again.shapeProperties.size(), 25);
}

void TestMainWindow::tabTitles()
{
    MainWindow window;
    const QString path = writeImage(files.path(), "titles.png", QSize(64, 48));
    QImage capture(40, 30, QImage::Format_RGB888);
    capture.fill(Qt::red);
    // In mode 1 every triggered frame opens in a tab of its own; mode 2, used in
    // triggeredFramesSaved(), writes it to a file.
    window.triggerShowMode = 1;
    window.onMultiTrigger(capture);
    window.onMultiTrigger(capture);
    window.onShowImage(QFileInfo(path));
    QCOMPARE(window.tabWidget->count(), 3);
    // Captures are unsaved, so their titles carry the modified mark.
    QCOMPARE(window.tabWidget->tabText(0), QStringLiteral("1*"));
    QCOMPARE(window.tabWidget->tabText(1), QStringLiteral("2*"));
    QCOMPARE(window.tabWidget->tabText(2), QStringLiteral("titles.png"));
    QCOMPARE(window.tabWidget->currentIndex(), 2);
    QCOMPARE(window.zoomCombo->count(), 13);
    // Closing "2" (answered No) does not give its number again.
    ModalAnswers answers;
    // The answer is queued before the tab is closed, because the prompt is modal and the call does
    // not return until a button is pressed.
    answers.add(clickBoxButton(ZtMessageBox::No));
    window.tabWidget->closeWidgetAt(1);
    window.onMultiTrigger(capture);
    // The tabs are now "1*", "titles.png" and the new one. Numbering by the count of open captures
    // would have given "2*" again.
    QCOMPARE(window.tabWidget->tabText(window.tabWidget->count() - 1), QStringLiteral("3*"));
    // Opening a file whose tab exists selects that tab.
    window.tabWidget->setCurrentIndex(0);
    window.onShowImage(QFileInfo(path));
    QCOMPARE(window.tabWidget->count(), 3);
    QCOMPARE(window.tabWidget->tabText(window.tabWidget->currentIndex()), QStringLiteral("titles.png"));
    // Open images by themselves do not enable the quick save.
    QVERIFY(window.quickSaveAction->isEnabled() == false);
}

void TestMainWindow::shortTabTitlesStayClickable()
{
    MainWindow window;
    window.resize(1600, 1000);
    // The window has to be on screen, since the tab bar's rectangles and mouse clicks are
    // meaningful once it is laid out.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QImage capture(40, 30, QImage::Format_RGB888);
    capture.fill(Qt::red);
    window.triggerShowMode = 1;
    window.onMultiTrigger(capture);
    window.onMultiTrigger(capture);
    QCOMPARE(window.tabWidget->tabText(0), QStringLiteral("1*"));
    QTabBar* bar = window.tabWidget->tabBar();
    QCoreApplication::processEvents();
    ModalAnswers answers;
    for (int i : {0, 1}) {
        const QRect tab = bar->tabRect(i);
        QWidget* cross = bar->tabButton(i, QTabBar::RightSide);
        QVERIFY(cross);
        // Room for the title beside the cross, and the tab's middle is no part of it.
        QVERIFY2(
            cross->geometry().left() - tab.left() >= 40,
            qPrintable(QStringLiteral("%1 wide, cross at %2").arg(tab.width()).arg(cross->x() - tab.left())));
        QVERIFY(cross->geometry().left() - tab.center().x() >= 8);
        // Selects the other tab first (1 for i = 0, 0 for i = 1), so the click has to change the
        // selection to pass.
        window.tabWidget->setCurrentIndex(1 - i);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, tab.center());
        QCOMPARE(window.tabWidget->currentIndex(), i);
        QCOMPARE(window.tabWidget->count(), 2);
    }
    // A click that hit the cross would have asked about the unsaved capture.
    QCOMPARE(answers.shown(), 0);
}

void TestMainWindow::openedFiles()
{
    MainWindow window;
    // Not an image, an empty file, and a missing one: nothing opens, nothing breaks.
    QFile junk(files.filePath("junk.jpg"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(5000, '\x17'));
    junk.close();
    QFile empty(files.filePath("empty.png"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // Each says so (the texts are checked with the English file in
    // tst_mainwindowimages); a cancelled choice says nothing.
    ModalAnswers answers;
    // Three answers for four calls: the junk, empty and missing files each show a box, while the
    // empty QFileInfo of a cancelled choice must show none.
    for (int i = 0; i < 3; ++i)
        answers.add(clickBoxButton(ZtMessageBox::Ok));
    window.onShowImage(QFileInfo(junk.fileName()));
    window.onShowImage(QFileInfo(empty.fileName()));
    window.onShowImage(QFileInfo(files.filePath("missing.tif")));
    window.onShowImage(QFileInfo());
    QCOMPARE(window.tabWidget->count(), 0);
    QCOMPARE(answers.shown(), 3);
    QCOMPARE(answers.unexpected(), 0);

    // A TIFF whose strips hold one JPEG stream opens through the strip reader.
    TiffFixture tiff;
    tiff.strips = {jpegBytes(fixturePicture(40, 24))};
    QFile jpegTiff(files.filePath("jpegstrips.tif"));
    QVERIFY(jpegTiff.open(QIODevice::WriteOnly));
    jpegTiff.write(tiff.build());
    jpegTiff.close();
    window.onShowImage(QFileInfo(jpegTiff.fileName()));
    QCOMPARE(window.tabWidget->count(), 1);
    QCOMPARE(window.currentView->imageSize(), QSize(40, 24));
    // Opening a file makes its folder the window's working folder.
    QCOMPARE(window.workDir, files.path());
}

void TestMainWindow::annotatedJpegShowsShapes()
{
    const QString path = writeImage(files.path(), "annotated.jpg", QSize(200, 150));
    std::unique_ptr<ZtShape> rect = createShape(ShapeRect);
    rect->points = {QPointF(20, 20), QPointF(120, 90)};
    // The annotator gets a plain pointer; the unique_ptr goes on owning the shape. The resolution
    // is stored with it, and both must come back when the file is opened.
    QVERIFY(ZtImageAnnotator::instance().writeImageAnnotation(path, 2.5e6, {rect.get()}));
    MainWindow window;
    window.onShowImage(QFileInfo(path));
    QVERIFY(window.currentView);
    QCOMPARE(window.currentView->measureManager()->shapes().size(), 1);
    QCOMPARE(window.currentView->measureManager()->resolution(), 2.5e6);
}

void TestMainWindow::wheelStopsAtBothEnds()
{
    MainWindow window;
    window.onShowImage(QFileInfo(writeImage(files.path(), "wheel.png", QSize(300, 200))));
    // Starting at 1 lets the first turn reach 0, so the following ones push against the lower end.
    window.zoomCombo->setCurrentIndex(1);
    // Hands the event straight to the filter, as if it came from the tab widget. The result true
    // means the wheel was used up, which is expected at the ends of the range too.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        return window.eventFilter(window.tabWidget, &event);
    };
    for (int i = 0; i < 3; ++i)
        QVERIFY(wheel(-1200));
    QCOMPARE(window.zoomCombo->currentIndex(), 0);
    // Twenty notches of 120 are more than the 12 steps from index 0 to the last index, so the
    // surplus tests the upper end.
    for (int i = 0; i < 20; ++i)
        QVERIFY(wheel(120));
    QCOMPARE(window.zoomCombo->currentIndex(), 12);
    // The combo box and the view keep separate indexes, and both must stop at the same one.
    QCOMPARE(window.currentView->currentScaleIndex(), 12);
    // Over a slider the wheel is taken away.
    QSlider slider;
    QWheelEvent event(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QVERIFY(window.eventFilter(&slider, &event));
}

void TestMainWindow::errorBoxes_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("key");
    QTest::newRow("0") << 0 << "ids_previewfail";
    QTest::newRow("1") << 1 << "ids_previewfail";
    QTest::newRow("2") << 2 << "ids_surpriseremoval";
    QTest::newRow("3") << 3 << "ids_previewfail";
    QTest::newRow("4") << 4 << "ids_captureerror";
    QTest::newRow("5") << 5 << "ids_recordfail1";
    QTest::newRow("6") << 6 << "ids_recordfail1";
    QTest::newRow("7, no text") << 7 << QString();
}

void TestMainWindow::errorBoxes()
{
    QFETCH(int, error);
    QFETCH(QString, key);
    MainWindow window;
    loadEnglish(dictionary);
    QList<SeenBox> seen;
    ModalAnswers answers;
    // Queued for all rows, also the one without a text, where it stays unused. The handler records
    // the box in "seen" before pressing its button.
    answers.add(clickBoxButton(128, &seen));
    window.handleError(eErrors(error));
    if (key.isEmpty()) {
        QCOMPARE(answers.shown(), 0);
        return;
    }
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().text, lookupString(key.toLatin1().constData()));
    // The box offers a single button, so the user has nothing to choose.
    QCOMPARE(seen.first().flags, QList<int>{128});
}

void TestMainWindow::warningBoxes()
{
    MainWindow window;
    loadEnglish(dictionary);
    QList<SeenBox> seen;
    ModalAnswers answers;
    answers.add(clickBoxButton(128, &seen));
    answers.add(clickBoxButton(128, &seen));
    window.handleWarning(WARNING_NO_VIDEO_PATH);
    window.handleWarning(WARNING_EXPOSURE_OUT_OF_RANGE);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).text, QStringLiteral("Failed to make path"));
    // The text for this warning has a placeholder, which must be filled in before the box shows.
    QVERIFY(!seen.at(1).text.contains("%s"));
}

void TestMainWindow::quickSaveNotice()
{
    MainWindow window;
    // isVisible() is true for an item only when its window is shown as well.
    window.show();
    // The path has 222 characters (18 + 200 + 4), too many for the status bar, so the ellipsis
    // checked below proves that the text was shortened.
    const QString longPath = QStringLiteral("/very/long/folder/") + QString(200, QLatin1Char('x')) + ".jpg";
    window.onQuickSaveDone(longPath);
    QVERIFY(window.messageItem->isVisible());
    QVERIFY(window.messageItem->text().contains(QChar(0x2026)));
    QVERIFY(window.messageTimer->isActive());
    QCOMPARE(window.messageTimer->interval(), 3000);
    // The notice hides itself after its 3000 ms; the limit of 15 seconds leaves room for a busy
    // machine.
    QVERIFY(QTest::qWaitFor([&] { return !window.messageItem->isVisible(); }, 15000));
}

void TestMainWindow::deviceChangesMerge()
{
    MainWindow window;
    QSignalSpy relist(&window, &MainWindow::eventHotPlug);
    for (int i = 0; i < 10; ++i)
        window.deviceMonitor()->notifyChange();
    QVERIFY(relist.wait(2000));
    // Waits one further merge period after the first signal, so a second one for the same ten
    // changes would have arrived before the count is checked.
    QTest::qWait(DeviceChangeMonitor::mergeMilliseconds + 100);
    QCOMPARE(relist.count(), 1);
}

void TestMainWindow::cancelledCloseKeepsEverything()
{
    MainWindow window;
    QImage capture(40, 30, QImage::Format_RGB888);
    capture.fill(Qt::blue);
    window.triggerShowMode = 1;
    window.onMultiTrigger(capture);
    window.onMultiTrigger(capture);
    // A changed value that saving would store, so the missing PanelWidth key below shows that the
    // cancelled close wrote nothing.
    window.panelWidth = 555;
    auto raise = reinterpret_cast<int (*)(int, int)>(table.networkLibrary->resolve("KsnSim_RaiseEvent"));
    QVERIFY(raise);
    // Made after the window, so the log leaves out the start-up calls. It also goes before the
    // window does, which then shuts down through the libraries' own functions.
    LibraryCalls calls(table);
    ModalAnswers answers;
    // While the first prompt (the last tab) is up, the network library announces its
    // device list, which the window answers by listing the devices; then Cancel.
    bool listed = false;
    answers.add([&](QWidget* modal) {
        raise(SDK_NET_EVENT_DEVICELIST, 0);
        // Waiting here runs the event loop inside the prompt, so the window handles the event
        // while its close is still pending. The outcome is kept in a variable because a failed
        // QVERIFY would return from the lambda alone, leaving the box open.
        listed = QTest::qWaitFor([] { return LibraryCalls::log().contains("Enum"); }, 10000);
        clickBoxButton(64)(modal);
    });
    QVERIFY(!window.close());
    QVERIFY(listed);
    QCOMPARE(window.tabWidget->count(), 2);
    QVERIFY(!store().contains("PanelWidth")); // nothing written
    // Both libraries keep running: no shut-down call, whatever else the window asked.
    const QStringList log = LibraryCalls::log();
    QVERIFY2(!log.contains("Fini") && !log.contains("GigeEnable(none)"), qPrintable(log.join(", ")));
}

void TestMainWindow::captureSeriesWaitsForTimeLapse()
{
    MainWindow window;
    ZtCamera camera;
    window.setOpenCamera(&camera);
    window.timeLapseAction->setEnabled(true);
    camera.timeLapseRunning = true;
    // Passed by reference: it carries the request in and brings back what was granted, so a
    // refusal turns it to false.
    bool started = true;
    window.setCaptureStarted(started); // refused: the time-lapse series runs
    QVERIFY(!started);
    QVERIFY(!window.captureStarted);
    QVERIFY(window.timeLapseAction->isEnabled());
    camera.timeLapseRunning = false;
    started = true;
    window.setCaptureStarted(started);
    QVERIFY(started);
    QVERIFY(window.captureStarted);
    QVERIFY(!window.timeLapseAction->isEnabled());
    started = false;
    window.setCaptureStarted(started);
    QVERIFY(window.timeLapseAction->isEnabled());
    // The camera is declared after the window and is destroyed before it, so the window must let
    // go of the pointer first.
    window.setOpenCamera(nullptr);
}

void TestMainWindow::triggeredFramesSaved()
{
    MainWindow window;
    QTemporaryDir folder;
    SaveSettings images;
    images.path = folder.path();
    images.type = 3; // FITS
    window.triggerOptionDlg->savePage->setSettings(images, window.videoSave);
    // The name the next frame would get is taken already: the frame goes beside it and
    // the file there stays as it was.
    const int counter = window.triggerOptionDlg->savePage->counter();
    const QString taken = window.triggerOptionDlg->savePage->generateFileName(false);
    // Asking for a name can move the counter on. Putting it back makes the frame below ask for the
    // very name that is taken.
    window.triggerOptionDlg->savePage->setCounter(counter);
    QVERIFY(taken.endsWith(".fits"));
    QFile occupied(taken);
    QVERIFY(occupied.open(QIODevice::WriteOnly));
    occupied.write("keep");
    occupied.close();
    window.triggerShowMode = 2;
    QImage frame(24, 16, QImage::Format_RGB888);
    frame.fill(Qt::green);
    window.onMultiTrigger(frame);
    const QStringList names = QDir(folder.path()).entryList(QDir::Files);
    // The occupied file and the new one. The folder is read right after the trigger, so the frame
    // must be on disk when onMultiTrigger() returns.
    QCOMPARE(names.size(), 2);
    QString beside;
    for (const QString& name : names)
        if (folder.filePath(name) != taken)
            beside = folder.filePath(name);
    QVERIFY(beside.endsWith(".fits"));
    QFile written(beside);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // A FITS file begins with the keyword SIMPLE, so this shows that the frame was written in the
    // chosen format and not just given the suffix.
    QVERIFY(written.read(6) == "SIMPLE");
    QFile kept(taken);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep"));
}

// Provides main() with an application object and runs the class. The include after it is needed
// because a Q_OBJECT class defined in a .cpp file has its generated code compiled with that file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
