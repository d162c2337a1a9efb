// The main window's files under faults: saving over an opened image on a full disk or in a
// read-only folder, triggered frames and quick saves that cannot be written, images that
// declare a picture too large for the memory, and damaged settings files.
#include "../views/tifffixture.h"
#include "appidentity.h"
#include "diskfaults.h"
#include "mainwindow.h"
#include "managerclick.h"
#include "messageboxanswers.h"
#include "raveradtestsupport.h"
#include "sdkfunctiontable.h"
#include "settingsaccess.h"
#include "startup.h"
#include "systemmemory.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztcamlistpanel.h"
#include "ztctrlpanel.h"
#include "ztimageview.h"
#include "ztmeasuremanager.h"
#include "ztsavepanel.h"
#include "ztstatusbaritem.h"
#include "zttabwidget.h"
#include "zttriggeroptiondlg.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QUndoStack>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using RaveradTest::rvd;

namespace {

QImage pattern(const QSize& size)
{
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    return image;
}

quint32 crc32Of(const char* data, int size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= uchar(data[i]);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// A TIFF whose one strip holds the JPEG stream.
QByteArray jpegInTiff(const QByteArray& jpeg)
{
    TiffFixture tiff;
    tiff.strips = {jpeg};
    return tiff.build();
}

// A PNG of 16 x 16 pixels whose header declares another size (its check sum made anew).
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pattern(QSize(16, 16)).save(&buffer, "PNG");
    const int ihdr = bytes.indexOf("IHDR");
    for (int k = 0; k < 4; ++k) {
        bytes[ihdr + 4 + k] = char(width >> (24 - 8 * k));
        bytes[ihdr + 8 + k] = char(height >> (24 - 8 * k));
    }
    const quint32 crc = crc32Of(bytes.constData() + ihdr, 17);
    for (int k = 0; k < 4; ++k)
        bytes[ihdr + 17 + k] = char(crc >> (24 - 8 * k));
    return bytes;
}

// A baseline TIFF of 4 x 4 RGB pixels whose directory declares another size.
QByteArray tiffDeclaring(quint32 width, quint32 height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pattern(QSize(4, 4)).save(&buffer, "TIFF");
    const auto get16 = [&](int at) { return quint16(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8); };
    const auto put32 = [&](int at, quint32 v) {
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = char(v >> (8 * k));
    };
    const int ifd =
        int(uchar(bytes[4]) | uchar(bytes[5]) << 8 | uchar(bytes[6]) << 16 | uchar(bytes[7]) << 24);
    for (int i = 0; i < get16(ifd); ++i) {
        const int entry = ifd + 2 + 12 * i;
        const quint16 tag = get16(entry);
        if (tag == 256 || tag == 257) {
            bytes[entry + 2] = 4; // LONG
            bytes[entry + 3] = 0;
            put32(entry + 8, tag == 256 ? width : height);
        }
    }
    return bytes;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString settingsFile()
{
    return QFileInfo(
               QSettings(QString::fromLatin1(makerName()), QString::fromLatin1(productName())).fileName())
        .absoluteFilePath();
}

// Replaces the settings file with these lines, as a damaged file would read.
void writeSettingsText(const QByteArray& text)
{
    const QString path = settingsFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(writeBytes(path, text));
}

// Opens the simulated colour camera from the window's camera list and waits until a quick
// save can be made. A failed check fails the calling test.
void openColourCamera(MainWindow& window)
{
    ZtCtrlPanel* panel = window.ctrlPanel;
    ZTCamList colour;
    for (const ZTCamList& entry : panel->camListPanel->cameras())
        if (entry.name == QStringLiteral("SimColor 5M"))
            colour = entry;
    QVERIFY(!colour.name.isEmpty());
    emit panel->camListPanel->camClicked(colour);
    QVERIFY(panel->camera);
    QVERIFY(QTest::qWaitFor([&] { return window.quickSaveAction->isEnabled(); }, 20000));
}

// Quick saves go to the folder given as JPEG files with numbered names.
void saveJpegsInto(MainWindow& window, const QString& folder)
{
    SaveSettings images = window.imageSave;
    images.path = folder;
    images.rules = 4;
    images.type = 0;
    window.savePage->setSettings(images, window.videoSave);
}

} // namespace

class TestMainWindowFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void saveOverOpenedImage_data();
    void saveOverOpenedImage();
    void triggeredFramesOnFullDisk_data();
    void triggeredFramesOnFullDisk();
    void quickSaveFailureInStatusBar();
    void statusTipShowsFolderAsTyped();
    void hugeDeclaredImagesRefused_data();
    void hugeDeclaredImagesRefused();
    void damagedSettings_data();
    void damagedSettings();
    void calibrationArrayBounded();
    void largeSettingsFileRead();
    void unreadableSettingsSetAside_data();
    void unreadableSettingsSetAside();
    void settingsKeptOnFullDisk_data();
    void settingsKeptOnFullDisk();

private:
    // One window for the cases that only read settings or open files, which a new window
    // per case would make slow.
    MainWindow& sharedWindow();
    SdkFunctionTable table;
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
    std::unique_ptr<MainWindow> shared;
    QTemporaryDir files;
};

void TestMainWindowFiles::initTestCase()
{
    QVERIFY(loadSdkLibraries(&table, appDirectory()));
    QString missing;
    QVERIFY2(rvd().load(&missing), qPrintable(missing));
    loadLanguageFile(dictionary, sourceDirectory() + "/i18n/en.xml", LanguageMerge::Replace);
    setTextDictionary(&dictionary);
    applyScreenDpi(96);
    QVERIFY(files.isValid());
}

MainWindow& TestMainWindowFiles::sharedWindow()
{
    if (!shared)
        shared = std::make_unique<MainWindow>();
    return *shared;
}

void TestMainWindowFiles::init()
{
    settings = std::make_unique<TemporarySettings>();
}

void TestMainWindowFiles::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settings.reset();
}

void TestMainWindowFiles::cleanupTestCase()
{
    // What the window keeps at its end goes to a store of the test's own.
    TemporarySettings last;
    shared.reset();
}

void TestMainWindowFiles::saveOverOpenedImage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("layer");
    QTest::addColumn<double>("fullAt"); // share of the old file's size; < 0: a read-only folder
    QTest::newRow("png, layer, full at the start") << "a.png" << true << 0.0;
    QTest::newRow("png, layer, full halfway") << "a.png" << true << 0.5;
    QTest::newRow("png, burn, full near the end") << "a.png" << false << 0.95;
    QTest::newRow("jpg, layer, full halfway") << "a.jpg" << true << 0.5;
    QTest::newRow("tif, layer, full near the end") << "a.tif" << true << 0.95;
    QTest::newRow("png, read-only folder") << "a.png" << true << -1.0;
}

// Ctrl+S over an opened image that cannot be written: the box says so, the file keeps
// every byte, nothing is left beside it, and the tab stays modified, so that closing the
// window still asks.
void TestMainWindowFiles::saveOverOpenedImage()
{
    QFETCH(QString, name);
    QFETCH(bool, layer);
    QFETCH(double, fullAt);
    std::unique_ptr<ReadOnlyFolder> readOnly;
    std::unique_ptr<QTemporaryDir> writable;
    QString folder;
    const auto prepare = [&](const QString& in) {
        pattern(QSize(200, 150)).save(in + QLatin1Char('/') + name);
    };
    if (fullAt < 0) {
        readOnly = std::make_unique<ReadOnlyFolder>(prepare);
        if (!readOnly->isValid())
            QSKIP(qPrintable(QStringLiteral("no read-only folder: ") + mountUnavailableReason()));
        folder = readOnly->path();
    } else {
        writable = std::make_unique<QTemporaryDir>();
        folder = writable->path();
        prepare(folder);
    }
    const QString path = folder + QLatin1Char('/') + name;
    const QByteArray original = fileBytes(path);
    QVERIFY(!original.isEmpty());

    MainWindow window;
    window.layerMode = layer;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.onShowImage(QFileInfo(path));
    auto* view = qobject_cast<ZtImageView*>(window.tabWidget->currentWidget());
    QVERIFY(view);
    ZtMeasureManager* manager = window.currentMeasureManager();
    window.onShapeClicked(ACT_RECT);
    clickManager(manager, QPointF(30, 20));
    clickManager(manager, QPointF(120, 90));
    QCOMPARE(manager->shapes().size(), 1);
    QVERIFY(view->isModified());
    QVERIFY(window.saveAction->isEnabled());
    const QString title = window.tabWidget->tabText(window.tabWidget->currentIndex());

    ModalAnswers answers;
    QList<SeenBox> seen;
    answers.add(clickBoxButton(128, &seen));
    {
        std::unique_ptr<DiskFullAt> full;
        if (fullAt >= 0)
            full = std::make_unique<DiskFullAt>(qint64(original.size() * fullAt));
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    }
    QCOMPARE(answers.shown(), 1);
    QVERIFY2(seen.value(0).text.contains(QStringLiteral("could not be saved")),
             qPrintable(seen.value(0).text));
    QCOMPARE(fileBytes(path), original);
    QCOMPARE(folderEntries(folder), QStringList{name});
    QCOMPARE(manager->shapes().size(), 1);
    QVERIFY(view->isModified());
    QVERIFY(window.saveAction->isEnabled());
    QCOMPARE(window.tabWidget->tabText(window.tabWidget->currentIndex()), title);

    // Closing the window asks about the tab; Cancel keeps it.
    answers.add(clickBoxButton(64));
    QVERIFY(!window.close());
    QCOMPARE(answers.shown(), 2);
    QCOMPARE(window.tabWidget->count(), 1);
    manager->undoStack()->clear();
    answers.add(clickBoxButton(32)); // No: close without saving
    window.close();
}

void TestMainWindowFiles::triggeredFramesOnFullDisk_data()
{
    QTest::addColumn<int>("type"); // of the save page: 0 jpg, 1 png, 2 tif, 3 fits
    QTest::newRow("jpg") << 0;
    QTest::newRow("png") << 1;
    QTest::newRow("tif") << 2;
    QTest::newRow("fits") << 3;
}

// A triggered frame that the disk cannot take is reported in the status bar and leaves no
// file behind.
void TestMainWindowFiles::triggeredFramesOnFullDisk()
{
    QFETCH(int, type);
    MainWindow& window = sharedWindow();
    QTemporaryDir folder;
    SaveSettings images;
    images.path = folder.path();
    images.type = type;
    window.triggerOptionDlg->savePage->setSettings(images, window.videoSave);
    window.triggerShowMode = 2;
    const QImage frame = pattern(QSize(320, 240));
    ModalAnswers answers;
    QStringList said;
    for (qint64 limit : {qint64(0), qint64(3000), qint64(40000)}) {
        window.messageItem->setItemText(QString());
        {
            DiskFullAt full(limit);
            window.onMultiTrigger(frame);
        }
        QCOMPARE(folderEntries(folder.path()), QStringList());
        said << window.messageItem->toolTip();
    }
    QCOMPARE(answers.shown(), 0);
    for (const QString& text : said)
        QVERIFY2(text.contains(QStringLiteral("could not be saved")), qPrintable(text));
    window.onMultiTrigger(frame);
    QCOMPARE(folderEntries(folder.path()).size(), 1);
}

// A quick save of the live image that fails shows in the status bar and leaves nothing.
void TestMainWindowFiles::quickSaveFailureInStatusBar()
{
    QVERIFY(rvd().Reset() >= 0);
    rvd().SetStepped(0);
    MainWindow window;
    window.show();
    openColourCamera(window);
    if (QTest::currentTestFailed())
        return;
    ZtCtrlPanel* panel = window.ctrlPanel;
    QTemporaryDir folder;
    saveJpegsInto(window, folder.path());
    {
        DiskFullAt full(1000);
        window.quickSaveAction->trigger();
        // The save's own notice: on a loaded machine the camera may first be reported as
        // sending no image.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return window.messageItem->isVisible() &&
                                window.messageItem->toolTip().contains(QStringLiteral("could not be saved"));
                     },
                     60000),
                 qPrintable(window.messageItem->toolTip()));
    }
    QVERIFY(window.messageItem->toolTip().contains(QStringLiteral("0001.jpg")));
    QCOMPARE(folderEntries(folder.path()), QStringList());
    panel->closeCamera();
}

// A quick save into a folder whose name holds markup: the status bar's tip, which holds
// the whole message, shows the path as it is, with no tag obeyed.
void TestMainWindowFiles::statusTipShowsFolderAsTyped()
{
    QVERIFY(rvd().Reset() >= 0);
    rvd().SetStepped(0);
    MainWindow window;
    window.show();
    openColourCamera(window);
    if (QTest::currentTestFailed())
        return;
    ZtCtrlPanel* panel = window.ctrlPanel;
    QTemporaryDir folder;
    const QString marked = folder.filePath(QStringLiteral("<i>run</i>"));
    QVERIFY(QDir().mkpath(marked));
    saveJpegsInto(window, marked);
    window.quickSaveAction->trigger();
    const auto saved = [&] { return QDir(marked).entryList(QDir::Files); };
    QVERIFY(QTest::qWaitFor([&] { return saved().size() == 1; }, 60000));
    const QString said = lookupString("ids_quicksave") + QStringLiteral(": ");
    QVERIFY(QTest::qWaitFor([&] { return window.messageItem->isVisible() &&
                                         window.messageItem->toolTip().contains(saved().first()); },
                            60000));

    // The pointer rests on the message: its tip shows.
    const QPoint on(2, window.messageItem->height() / 2);
    QHelpEvent hover(QEvent::ToolTip, on, window.messageItem->mapToGlobal(on));
    QApplication::sendEvent(window.messageItem, &hover);
    QLabel* tip = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
                    tip = qobject_cast<QLabel*>(widget);
            return tip != nullptr;
        },
        10000));
    const QString shown = shownText(tip);
    QVERIFY2(shown.startsWith(said) && shown.contains(QStringLiteral("/<i>run</i>/")) &&
                 shown.endsWith(saved().first()),
             qPrintable(shown));
    panel->closeCamera();
}

void TestMainWindowFiles::hugeDeclaredImagesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("decoded"); // bytes of the declared picture
    QTest::newRow("JPEG, 65000 x 65000")
        << "huge.jpg" << jpegDeclaring(65000, 65000) << qint64(65000) * 65000 * 4;
    QTest::newRow("PNG, 100000 x 100000")
        << "huge.png" << pngDeclaring(100000, 100000) << qint64(100000) * 100000 * 4;
    QTest::newRow("TIFF, a million squared")
        << "huge.tif" << tiffDeclaring(1000000, 1000000) << qint64(1000000) * 1000000 * 4;
    QTest::newRow("JPEG in TIFF strips, 65000 x 65000")
        << "strips.tif" << jpegInTiff(jpegDeclaring(65000, 65000)) << qint64(65000) * 65000 * 4;
}

// An image whose header declares a picture larger than half the memory available is
// refused with a message before it is decoded, and opens no tab.
void TestMainWindowFiles::hugeDeclaredImagesRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, decoded);
    if (decoded <= availableMemory() / 2)
        QSKIP("this machine has the memory to open it");
    const QString path = files.filePath(name);
    QVERIFY(writeBytes(path, bytes));
    MainWindow& window = sharedWindow();
    ModalAnswers answers;
    QList<SeenBox> seen;
    answers.add(clickBoxButton(128, &seen));
    window.onShowImage(QFileInfo(path));
    QCOMPARE(answers.shown(), 1);
    QVERIFY2(seen.value(0).text.contains(QStringLiteral("too large")), qPrintable(seen.value(0).text));
    QVERIFY(seen.value(0).text.contains(name));
    QCOMPARE(window.tabWidget->count(), 0);
}

void TestMainWindowFiles::damagedSettings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("check");
    QTest::newRow("save folder of the wrong type")
        << QByteArray("SavePath_Image=@Rect(1 2 3 4)\n") << "imagePath";
    QTest::newRow("empty save folder") << QByteArray("SavePath_Image=\nSavePath_Video=\n") << "imagePath";
    QTest::newRow("save folder as a list") << QByteArray("SavePath_Image=a, b\n") << "imagePath";
    QTest::newRow("show mode out of range") << QByteArray("Trigger_ShowMode=7\n") << "showMode";
    // Numbers and flags that do not convert read as 0 (false), which their ranges hold.
    QTest::newRow("indexes of the wrong type")
        << QByteArray("CalibrationIndex=abc\nStitchThreshold=@Size(3 4)\n") << "indexes";
    QTest::newRow("layer flag of the wrong type") << QByteArray("MeasureWithLayer=@Rect(0 0 1 1)\n") << "layer";
    QTest::newRow("line inputs out of range")
        << QByteArray("DebouncerTime_ISO=99999\nTriggerDelay=-4\nStrobeDuration=2000000000\nUserValue=100\n"
                      "CounterValue=5000\n")
        << "io";
    QTest::newRow("shape pens out of range")
        << QByteArray("[Default_Property]\n1\\DefaultWidth=1000000\n1\\DefaultStyle=-2\nsize=25\n") << "pens";
    QTest::newRow("calibration values out of range")
        << QByteArray("[Calibration]\n1\\Magnification=10X\n1\\Resolution=nan\n1\\Unit=42\n"
                      "2\\Magnification=20X\n2\\Resolution=-5\n2\\Unit=@Rect(0 0 1 1)\n"
                      "3\\Magnification=40X\n3\\Resolution=inf\n3\\Unit=3\nsize=3\n")
        << "calibrations";
}

// A settings value out of its range, or a text of the wrong type, takes the key's default;
// a number or flag that does not convert reads as 0 (false).
void TestMainWindowFiles::damagedSettings()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, check);
    writeSettingsText("[General]\n" + (text.startsWith('[') ? QByteArray() : text) +
                      (text.startsWith('[') ? text : QByteArray()));
    // What a new window does first, on a window kept between the cases; each case has a
    // store of its own.
    MainWindow& window = sharedWindow();
    window.loadSettings();
    window.savePage->setSettings(window.imageSave, window.videoSave);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (check == "imagePath") {
        QCOMPARE(window.imageSave.path, pictures);
        QVERIFY(!window.videoSave.path.isEmpty());
        // Quick saves get a name again.
        QVERIFY(!window.savePage->generateFileName(false).isEmpty());
    } else if (check == "showMode") {
        QCOMPARE(window.triggerShowMode, 0);
    } else if (check == "indexes") {
        QCOMPARE(window.calibrationIndex, 0);
        QCOMPARE(window.stitchThreshold, 0);
    } else if (check == "layer") {
        QVERIFY(!window.layerMode);
    } else if (check == "io") {
        QCOMPARE(window.io.debouncerIso, 0);
        QCOMPARE(window.io.triggerDelay, 0);
        QCOMPARE(window.io.strobeDuration, 0);
        QCOMPARE(window.io.userValue, 0);
        QCOMPARE(window.io.counterValue, 0);
    } else if (check == "pens") {
        QCOMPARE(window.shapeProperties.at(0).penWidth, 0);
        QCOMPARE(window.shapeProperties.at(0).penStyle, 0);
    } else if (check == "calibrations") {
        QCOMPARE(window.calibrations.size(), 3);
        QCOMPARE(window.calibrations.at(0).Resolution, 0.0);
        QCOMPARE(window.calibrations.at(0).Unit, 0);
        QCOMPARE(window.calibrations.at(1).Resolution, 0.0);
        QCOMPARE(window.calibrations.at(1).Unit, 0);
        QCOMPARE(window.calibrations.at(2).Resolution, 0.0);
        QCOMPARE(window.calibrations.at(2).Unit, 3);
        QCOMPARE(window.calibrations.at(2).Magnification, QStringLiteral("40X"));
    }
}

// A calibration array whose stored size runs into the billions gives the entries the file
// holds, and the window starts.
void TestMainWindowFiles::calibrationArrayBounded()
{
    writeSettingsText("[Calibration]\n1\\Magnification=10X\n1\\Resolution=1000\n1\\Unit=2\n"
                      "2\\Magnification=20X\n2\\Resolution=2000\n2\\Unit=2\nsize=2000000000\n");
    MainWindow window;
    QCOMPARE(window.calibrations.size(), 2);
    QCOMPARE(window.calibrations.at(1).Magnification, QStringLiteral("20X"));
    QCOMPARE(window.calibrations.at(1).Resolution, 2000.0);
}

// A settings file far larger than the program's own keys (here 5 MB of keys a damaged
// file or another program left) is read like any other: its calibrations and values stay,
// the file is not touched and nothing is said.
void TestMainWindowFiles::largeSettingsFileRead()
{
    QByteArray text = "[General]\nTrigger_ShowMode=1\n";
    while (text.size() <= 5 * 1024 * 1024)
        text += "junk" + QByteArray::number(text.size()) + "=" + QByteArray(40, 'x') + "\n";
    text += "[Calibration]\n1\\Magnification=10X\n1\\Resolution=1000\n1\\Unit=2\nsize=1\n";
    writeSettingsText(text);
    const QString path = settingsFile();
    QList<SeenBox> seen;
    ModalAnswers answers;
    answers.add(clickBoxButton(ZtMessageBox::Ok, &seen));
    MainWindow window;
    window.show();
    QTest::qWait(200);
    QCOMPARE(answers.shown(), 0);
    QCOMPARE(window.triggerShowMode, 1);
    QCOMPARE(window.calibrations.size(), 1);
    QCOMPARE(window.calibrations.at(0).Magnification, QStringLiteral("10X"));
    QCOMPARE(fileBytes(path), text);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".damaged")));
}

void TestMainWindowFiles::unreadableSettingsSetAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("larger than the reader can hold") << "huge";
    QTest::newRow("a folder in the file's place") << "folder";
}

// A store the settings reader cannot read is set aside under a free name, an earlier copy
// set aside keeps its name and bytes, and the user is told where the file went.
void TestMainWindowFiles::unreadableSettingsSetAside()
{
    QFETCH(QString, kind);
    const QString path = settingsFile();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QString earlier = path + QStringLiteral(".damaged");
    QVERIFY(writeBytes(earlier, "[Calibration]\n1\\Magnification=20X\nsize=1\n"));
    const QByteArray earlierBytes = fileBytes(earlier);
    const qint64 hugeSize = qint64(3) << 30;
    if (kind == "huge") {
        // Sparse: no disk is taken.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("[General]\nTrigger_ShowMode=1\n") > 0);
        QVERIFY(file.resize(hugeSize));
    } else {
        QVERIFY(QDir().mkpath(path));
    }

    QList<SeenBox> seen;
    ModalAnswers answers;
    answers.add(clickBoxButton(ZtMessageBox::Ok, &seen));
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return answers.shown() == 1; }, 10000));
        QCOMPARE(window.triggerShowMode, 0);
    }
    const QString aside = path + QStringLiteral(".damaged.1");
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.first().text.contains(aside), qPrintable(seen.first().text));
    QCOMPARE(fileBytes(earlier), earlierBytes);
    if (kind == "huge")
        QCOMPARE(QFileInfo(aside).size(), hugeSize);
    else
        QVERIFY(QFileInfo(aside).isDir());
    // The next start reads the store the program wrote and says nothing.
    QVERIFY(QFileInfo(path).isFile() || !QFileInfo::exists(path));
    {
        MainWindow window;
        window.show();
        QTest::qWait(200);
    }
    QCOMPARE(answers.shown(), 1);
    if (kind == "huge")
        QFile::remove(aside);
}

void TestMainWindowFiles::settingsKeptOnFullDisk_data()
{
    QTest::addColumn<bool>("smallDisk");
    QTest::newRow("disk full at byte 3000") << false;
    QTest::newRow("small file system, full") << true;
}

// Closing the window on a full disk keeps the stored settings, calibrations and all, as
// they were; with room again they are written.
void TestMainWindowFiles::settingsKeptOnFullDisk()
{
    QFETCH(bool, smallDisk);
    std::unique_ptr<SmallFileSystem> disk;
    if (smallDisk) {
        disk = std::make_unique<SmallFileSystem>(256 * 1024);
        if (!disk->isValid())
            QSKIP(qPrintable(QStringLiteral("no tmpfs: ") + mountUnavailableReason()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, disk->path());
    }
    QByteArray text = "[General]\nTrigger_ShowMode=1\n\n[Calibration]\n";
    for (int i = 1; i <= 100; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += n + "\\Magnification=" + n + "X\n" + n + "\\Resolution=" + n + "000\n" + n + "\\Unit=2\n";
    }
    writeSettingsText(text + "size=100\n");
    const QString path = settingsFile();
    const QByteArray original = fileBytes(path);
    QVERIFY(original.size() > 3000);

    auto window = std::make_unique<MainWindow>();
    QCOMPARE(window->calibrations.size(), 100);
    window->triggerShowMode = 2;
    QFile filler(disk ? disk->path() + QStringLiteral("/filler") : QString());
    if (disk) {
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    {
        std::unique_ptr<DiskFullAt> full;
        if (!disk)
            full = std::make_unique<DiskFullAt>(3000);
        QVERIFY(window->close());
    }
    window.reset();
    QCOMPARE(fileBytes(path), original);
    QCOMPARE(folderEntries(QFileInfo(path).absolutePath()), QStringList{QFileInfo(path).fileName()});

    if (disk) {
        filler.close();
        QVERIFY(filler.remove());
    }
    window = std::make_unique<MainWindow>();
    window->triggerShowMode = 2;
    QVERIFY(window->close());
    window.reset();
    QSettings stored(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
    QCOMPARE(stored.value("Trigger_ShowMode").toInt(), 2);
    QCOMPARE(stored.value("Calibration/100/Magnification").toString(), QStringLiteral("100X"));
}

MIRELVA_TEST_MAIN_WITH_MOUNTS(TestMainWindowFiles)
#include "tst_mainwindowfiles.moc"
