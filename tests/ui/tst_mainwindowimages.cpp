// Image files through the main window as a user meets them: files that cannot be opened
// say why through Ctrl+O (a FIFO or a device behind an image's name at once), shapes
// saved into an opened JPEG leave its image data as it was (baseline, progressive, with
// a camera's Exif data) but never copy the bytes of another picture that replaced the
// file while it opened, a camera's Exif data survives a save of changed pixels, the close
// question shows the tab it asks about, "Yes to all" saves an unchanged JPEG again
// without touching its picture, a maker note or Exif data another program wrote is
// replaced or left out only when the user says so, shapes that do not fit and shapes
// burned in leave no older annotation in the file, a long scale bar comes back as long
// as it was drawn and a longer one is refused naming the longest, and messages show the
// program's own layout while names from outside show as they were typed.
#include "annotationtestsupport.h"
#include "appidentity.h"
#include "fifounblocker.h"
#include "fitswriter.h"
#include "imagefiles.h"
#include "mainwindow.h"
#include "managerclick.h"
#include "measuretools.h"
#include "messageboxanswers.h"
#include "modalanswers.h"
#include "raveradtestsupport.h"
#include "sdkfunctiontable.h"
#include "startup.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "textformat.h"
#include "windowbuttons.h"
#include "ztimageview.h"
#include "ztmeasuremanager.h"
#include "ztmeasurebar.h"
#include "ztscalebar.h"
#include "ztscalebardlg.h"
#include "zttabwidget.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImageWriter>
#include <QLineEdit>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

using namespace TestSupport;
using RaveradTest::rvd;

namespace {

// A picture with detail in every channel, which a JPEG encoder cannot store exactly.
QImage detailedPicture()
{
    QImage image(240, 160, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y) % 256, ((x ^ y) * 5) % 256));
    return image;
}

bool writeJpeg(const QString& path, bool progressive)
{
    QImageWriter writer(path, "jpeg");
    writer.setQuality(85);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(detailedPicture());
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A JPEG file without its metadata: every segment but the application segments (Exif,
// JFIF, XMP, ICC) and comments, then the entropy-coded data to the end. Empty when the
// file is no JPEG.
QByteArray jpegImageData(const QByteArray& jpeg)
{
    if (!jpeg.startsWith("\xFF\xD8"))
        return QByteArray();
    QByteArray data("\xFF\xD8");
    int at = 2;
    while (at + 4 <= jpeg.size()) {
        if (uchar(jpeg[at]) != 0xFF)
            return QByteArray();
        const uchar marker = uchar(jpeg[at + 1]);
        if (marker == 0xDA)
            return data + jpeg.mid(at); // start of scan: the rest is image data
        const int length = uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]);
        const bool metadata = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        if (!metadata)
            data += jpeg.mid(at, 2 + length);
        at += 2 + length;
    }
    return QByteArray();
}

// The mean difference of two pictures of one size, per channel and pixel.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    if (x.size() != y.size() || x.isNull())
        return 255.0;
    double sum = 0.0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
    return sum / (double(x.width()) * x.height() * 3);
}

// Sets the file's Exif tag to the value (a maker note's raw bytes, or a text), keeping the
// rest of its metadata.
bool setExifTag(const QString& path, const char* key, const QByteArray& value, bool text = false)
{
    try {
        const std::unique_ptr<Exiv2::Image> image = openWithMetadata(path);
        Exiv2::ExifData& exif = image->exifData();
        const auto old = exif.findKey(Exiv2::ExifKey(key));
        if (old != exif.end())
            exif.erase(old);
        if (text) {
            exif[key] = value.toStdString();
        } else {
            Exiv2::DataValue raw(Exiv2::undefined);
            raw.read(reinterpret_cast<const Exiv2::byte*>(value.constData()), value.size(), Exiv2::littleEndian);
            exif.add(Exiv2::ExifKey(key), &raw);
        }
        image->writeMetadata();
        return true;
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

bool hasExifTag(const QString& path, const char* key)
{
    try {
        const std::unique_ptr<Exiv2::Image> image = openWithMetadata(path);
        return image->exifData().findKey(Exiv2::ExifKey(key)) != image->exifData().end();
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

const QByteArray cameraNote("TESTMAKER\0\1\2\3", 13); // as writeCameraExif stores it

int annotatedShapes(const QString& path)
{
    double resolution = 0.0;
    const QList<ZtShape*> shapes = ZtImageAnnotator::instance().readImageAnnotation(path, resolution);
    const int count = shapes.size();
    qDeleteAll(shapes);
    return count;
}

} // namespace

class TestMainWindowImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(loadSdkLibraries(&table, appDirectory()));
        QString missing;
        QVERIFY2(rvd().load(&missing), qPrintable(missing));
        loadLanguageFile(dictionary, sourceDirectory() + "/i18n/en.xml", LanguageMerge::Replace);
        setTextDictionary(&dictionary);
        applyScreenDpi(96);
    }
    void init()
    {
        settings = std::make_unique<TemporarySettings>();
        window = std::make_unique<MainWindow>();
        window->layerMode = true;
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup()
    {
        if (window) {
            ModalAnswers answers; // a test that failed half-way may leave changes behind
            window->tabWidget->closeAllWithoutSaving();
            window.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settings.reset();
    }

    void openFailuresSayWhy_data();
    void openFailuresSayWhy();
    void openRefusesWhatIsNoFile_data();
    void openRefusesWhatIsNoFile();
    void shapeSavesKeepJpegImageData_data();
    void shapeSavesKeepJpegImageData();
    void changedPixelsKeepTheCameraExif();
    void closeQuestionShowsItsTab();
    void replacedWhileOpeningKeepsItsPicture_data();
    void replacedWhileOpeningKeepsItsPicture();
    void yesToAllSavesUnchangedJpegAsItIs_data();
    void yesToAllSavesUnchangedJpegAsItIs();
    void foreignMakerNoteIsReplacedOnlyWhenAsked_data();
    void foreignMakerNoteIsReplacedOnlyWhenAsked();
    void burnedSaveKeepsTheCameraMakerNote();
    void burnedSaveOfDeletedShapesStoresNone();
    void shapesThatDoNotFitLeaveNoOldAnnotation_data();
    void shapesThatDoNotFitLeaveNoOldAnnotation();
    void burnedSaveOfTouchedPngStoresNoShapes();
    void pngWithUnreadableExifSavesWithoutShapes_data();
    void pngWithUnreadableExifSavesWithoutShapes();
    void ownAnnotationUnderAnyMakeIsOurs_data();
    void ownAnnotationUnderAnyMakeIsOurs();
    void exifThatCannotHoldTheShapesAsks();
    void longScaleBarComesBackAsDrawn_data();
    void longScaleBarComesBackAsDrawn();
    void scaleBarOverTheLongestSaysIt_data();
    void scaleBarOverTheLongestSaysIt();
    void aboutBoxShowsItsLayout();
    void outsideNamesShowAsTyped_data();
    void outsideNamesShowAsTyped();

private:
    // Ctrl+O and the file chosen in the open dialog; the dialog is answered by answers.
    void openByKeyboard(const QString& path, ModalAnswers& answers)
    {
        answers.add(answerFileDialog(path));
        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // Ctrl+O on a file the window cannot open: the open dialog answered with path, then the
    // box that says so answered OK. The boxes shown are added to seen, which outlives the
    // answers. A failed check fails the calling test.
    void openRefused(const QString& path, ModalAnswers& answers, QList<SeenBox>& seen)
    {
        answers.add(answerFileDialog(path));
        answers.add(clickBoxButton(ZtMessageBox::Ok, &seen));
        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(answers.shown(), 2);
        QCOMPARE(answers.unexpected(), 0);
    }
    // The views closed without saving and the file opened again by Ctrl+O, which answers
    // in the active window only (a message box may have taken the activation); it comes
    // back with the number of shapes. A failed check fails the calling test.
    void reopenWithShapes(const QString& path, ModalAnswers& answers, int shapes)
    {
        window->tabWidget->closeAllWithoutSaving();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        openByKeyboard(path, answers);
        QTRY_COMPARE(window->tabWidget->count(), 1);
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(window->currentMeasureManager()->shapes().size(), shapes);
    }
    // Ctrl+A and Delete on the current view, the question answered OK.
    void deleteAllShapes(ModalAnswers& answers)
    {
        QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
        answers.add(clickBoxButton(ZtMessageBox::Ok)); // delete the selected shapes
        QTest::keyClick(window.get(), Qt::Key_Delete);
        QCOMPARE(answers.pending(), 0);
        QVERIFY(window->currentMeasureManager()->shapes().isEmpty());
    }
    void drawRect(const QPointF& from, const QPointF& to)
    {
        ZtMeasureManager* manager = window->currentMeasureManager();
        QVERIFY(manager);
        window->onShapeClicked(ACT_RECT);
        clickManager(manager, from);
        clickManager(manager, to);
    }

    // Ctrl+S; the questions it asks are answered by answers.
    void saveByKeyboard()
    {
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    }
    bool tabShownModified() const
    {
        return window->tabWidget->tabText(window->tabWidget->currentIndex()).endsWith(QLatin1Char('*'));
    }

    // Ctrl+S on an image whose save warns that something of the file is lost (the warning
    // names what), answered Cancel: the file stays as it was and the image stays changed.
    // The boxes shown are added to seen, which outlives the answers. A failed check fails
    // the calling test.
    void cancelSaveAtWarning(ModalAnswers& answers, const QString& path, const QByteArray& original,
                             const QString& what, QList<SeenBox>& seen)
    {
        answers.add(clickBoxButton(ZtMessageBox::Cancel, &seen));
        saveByKeyboard();
        QCOMPARE(answers.shown(), 2);
        QCOMPARE(answers.unexpected(), 0);
        QVERIFY2(seen.value(0).text.contains(what) && seen.value(0).text.contains(path),
                 qPrintable(seen.value(0).text));
        QCOMPARE(fileBytes(path), original);
        QVERIFY(window->saveAction->isEnabled());
        QVERIFY(tabShownModified());
    }
    // The same save again, answered Yes: the image is saved.
    void confirmSaveAtWarning(ModalAnswers& answers)
    {
        answers.add(clickBoxButton(ZtMessageBox::Yes));
        saveByKeyboard();
        QCOMPARE(answers.shown(), 3);
        QCOMPARE(answers.unexpected(), 0);
        QVERIFY(!window->saveAction->isEnabled());
    }

    SdkFunctionTable table;
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
    std::unique_ptr<MainWindow> window;
    QTemporaryDir files;
};

void TestMainWindowImages::openFailuresSayWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty: a FITS file of the program's own
    QTest::addColumn<QString>("reason");
    QTest::newRow("FITS") << "frame.fits" << QByteArray() << "FITS files are written but not read";
    QTest::newRow("text named as a PNG") << "notes.png" << QByteArray("not a picture\n")
                                         << "could not be read as an image";
    QTest::newRow("empty JPEG") << "empty.jpg" << QByteArray("") << "could not be read as an image";
    QTest::newRow("damaged TIFF") << "damaged.tif" << QByteArray("II*\0\xff\xff\xff\x7f", 8)
                                  << "could not be read as an image";
}

// A file that does not open says which and why in one sentence, and opens no tab.
void TestMainWindowImages::openFailuresSayWhy()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = files.filePath(name);
    if (name.endsWith(".fits")) {
        const QImage rgb = detailedPicture();
        QVERIFY(writeFits(QFile::encodeName(path).constData(), rgb.width(), rgb.height(), rgb.constBits(), 3, 8));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    ModalAnswers answers;
    QList<SeenBox> seen;
    openRefused(path, answers, seen);
    if (QTest::currentTestFailed())
        return;
    const QString text = seen.value(0).text;
    QVERIFY2(text.contains(name) && text.contains(reason), qPrintable(text));
    QCOMPARE(text.count(". "), 0); // one sentence
    QCOMPARE(window->tabWidget->count(), 0);
}

void TestMainWindowImages::openRefusesWhatIsNoFile_data()
{
    QTest::addColumn<bool>("fifo"); // else a link to /dev/zero
    QTest::newRow("FIFO nobody writes into") << true;
    QTest::newRow("link to /dev/zero") << false;
}

// A name ending in .jpg that is no regular file, chosen in the open dialog, is refused as
// unreadable at once and opens no tab. The window must not wait for a FIFO's writer: the
// test lets such a wait go after a while, and then fails.
void TestMainWindowImages::openRefusesWhatIsNoFile()
{
    QFETCH(bool, fifo);
    QTemporaryDir dir;
    const QString path = dir.filePath("card.jpg");
    std::unique_ptr<FifoUnblocker> unblocker;
    if (fifo) {
        unblocker = std::make_unique<FifoUnblocker>(path, std::chrono::seconds(2));
        QVERIFY(unblocker->isValid());
    } else {
        QVERIFY(QFile::link("/dev/zero", path));
    }
    ModalAnswers answers;
    QList<SeenBox> seen;
    openRefused(path, answers, seen);
    if (unblocker)
        QVERIFY2(!unblocker->unblocked(), "the window waited for the FIFO's writer");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().text, formatText(lookupString("ids_openunreadable"), QDir::toNativeSeparators(path)));
    QCOMPARE(window->tabWidget->count(), 0);
}

void TestMainWindowImages::shapeSavesKeepJpegImageData_data()
{
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<bool>("camera");
    QTest::newRow("baseline") << false << false;
    QTest::newRow("progressive") << true << false;
    QTest::newRow("camera Exif") << false << true;
}

// Ctrl+S after drawing shapes on an opened JPEG stores the shapes and leaves the image
// data byte for byte as it was, save after save; a camera's Exif data stays with it.
void TestMainWindowImages::shapeSavesKeepJpegImageData()
{
    QFETCH(bool, progressive);
    QFETCH(bool, camera);
    QTemporaryDir dir;
    const QString path = dir.filePath("specimen.jpg");
    QVERIFY(writeJpeg(path, progressive));
    if (camera)
        QVERIFY(writeCameraExif(path));
    const QByteArray imageData = jpegImageData(fileBytes(path));
    QVERIFY(!imageData.isEmpty());
    const QImage pixels(path);

    ModalAnswers answers;
    openByKeyboard(path, answers);
    QTRY_COMPARE(window->tabWidget->count(), 1);
    for (int save = 1; save <= 2; ++save) {
        drawRect(QPointF(20 * save, 20), QPointF(20 * save + 60, 90));
        QVERIFY(window->saveAction->isEnabled());
        if (camera && save == 1)
            answers.add(clickBoxButton(ZtMessageBox::Yes)); // the camera's maker note goes
        saveByKeyboard();
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(answers.pending(), 0);
        QVERIFY(!window->saveAction->isEnabled());
        QCOMPARE(jpegImageData(fileBytes(path)), imageData);
        QCOMPARE(QImage(path), pixels);
        QCOMPARE(annotatedShapes(path), save);
        if (camera) {
            QCOMPARE(cameraExif(path), cameraFields);
            QVERIFY(hasExifThumbnail(path)); // still the picture's
        }
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"specimen.jpg"});
}

// A save of changed pixels encodes them, and the camera's Exif data goes with them; the
// next save of shapes alone keeps what that save wrote.
void TestMainWindowImages::changedPixelsKeepTheCameraExif()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("camera.jpg");
    QVERIFY(writeJpeg(path, false));
    QVERIFY(writeCameraExif(path));
    const QByteArray original = jpegImageData(fileBytes(path));

    ModalAnswers answers;
    openByKeyboard(path, answers);
    QTRY_COMPARE(window->tabWidget->count(), 1);
    QImage changed = QImage(path).convertToFormat(QImage::Format_RGB888);
    changed.invertPixels();
    window->onHistImageChanged(changed);
    drawRect(QPointF(10, 10), QPointF(50, 50));
    answers.add(clickBoxButton(ZtMessageBox::Yes)); // the camera's maker note goes
    saveByKeyboard();
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(answers.pending(), 0);
    const QByteArray encoded = jpegImageData(fileBytes(path));
    QVERIFY(!encoded.isEmpty());
    QVERIFY(encoded != original);
    QCOMPARE(cameraExif(path), cameraFields);
    QVERIFY(!hasExifThumbnail(path)); // it showed the old pixels
    QCOMPARE(annotatedShapes(path), 1);

    drawRect(QPointF(60, 60), QPointF(90, 90));
    saveByKeyboard();
    QCOMPARE(jpegImageData(fileBytes(path)), encoded);
    QCOMPARE(cameraExif(path), cameraFields);
    QCOMPARE(annotatedShapes(path), 2);
}

// Closing the window with an unsaved capture behind the modified image being looked at:
// each question shows its own image's tab and names it.
void TestMainWindowImages::closeQuestionShowsItsTab()
{
    const QString tiff = files.filePath("slide.tif");
    QVERIFY(detailedPicture().save(tiff));
    window->onShowImage(QFileInfo(tiff));
    QCOMPARE(window->tabWidget->count(), 1);
    drawRect(QPointF(10, 10), QPointF(60, 60));
    ZtImageView* capture = window->createImageView(true);
    window->addView(capture, QString(), 120, 80, 0.0, false);
    capture->setImage(detailedPicture().scaled(120, 80));
    QCOMPARE(window->tabWidget->count(), 2);
    QCOMPARE(window->tabWidget->currentIndex(), 0);

    ModalAnswers answers;
    QList<SeenBox> seen;
    QStringList shownTabs;
    for (int i = 0; i < 2; ++i)
        answers.add([&](QWidget* box) {
            shownTabs << window->tabWidget->tabText(window->tabWidget->currentIndex());
            clickBoxButton(ZtMessageBox::No, &seen)(box);
        });
    QVERIFY(window->close());
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(shownTabs, (QStringList{"1*", "slide.tif*"}));
    QCOMPARE(seen.size(), 2);
    QVERIFY2(seen.at(0).text.contains("\"1\""), qPrintable(seen.at(0).text));
    QVERIFY2(seen.at(1).text.contains("\"slide.tif\""), qPrintable(seen.at(1).text));
    QCOMPARE(window->tabWidget->count(), 0);
}

void TestMainWindowImages::replacedWhileOpeningKeepsItsPicture_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("another file renamed over it") << false;
    QTest::newRow("rewritten in place, same size and time") << true;
}

// Another program puts a new picture at the file's name right after the open read it (a
// capture program renaming its new version over it, or one rewriting it in place and
// putting its size and time back). Ctrl+S after drawing stores the picture that was shown,
// with the shapes drawn on it, never the other picture's bytes.
void TestMainWindowImages::replacedWhileOpeningKeepsItsPicture()
{
    QFETCH(bool, inPlace);
    QTemporaryDir dir;
    const QString path = dir.filePath("specimen.jpg");
    const QString other = dir.filePath("new-version.jpg");
    QImage otherPicture = detailedPicture();
    otherPicture.invertPixels();
    QVERIFY(writeJpeg(path, false));
    QVERIFY(otherPicture.save(other, "jpeg", 85));
    // Both files of one size, as a rewrite in place needs: bytes after the end of a JPEG
    // are not read.
    QByteArray shownBytes = fileBytes(path);
    QByteArray otherBytes = fileBytes(other);
    const int size = std::max(shownBytes.size(), otherBytes.size());
    shownBytes.append(QByteArray(size - shownBytes.size(), '\0'));
    otherBytes.append(QByteArray(size - otherBytes.size(), '\0'));
    for (const auto& [name, bytes] : {std::pair{path, shownBytes}, std::pair{other, otherBytes}}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const QImage shown(path);
    const QImage replacement(other);
    QVERIFY(meanDifference(shown, replacement) > 50.0);

    bool replaced = false;
    setImageReadHookForTesting([&](const QString& read) {
        if (replaced || read != path)
            return;
        replaced = true;
        if (!inPlace) {
            QCOMPARE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
            return;
        }
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.write(otherBytes) == otherBytes.size());
        file.close();
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    });
    ModalAnswers answers;
    openByKeyboard(path, answers);
    setImageReadHookForTesting({});
    QVERIFY(replaced);
    QTRY_COMPARE(window->tabWidget->count(), 1);
    QCOMPARE(fileBytes(path), otherBytes);

    drawRect(QPointF(20, 20), QPointF(80, 90));
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(!window->saveAction->isEnabled());
    // Encoded again (its chroma detail is lost once more), but the picture shown.
    const QImage saved(path);
    QVERIFY2(meanDifference(saved, shown) < 12.0, qPrintable(QString::number(meanDifference(saved, shown))));
    QVERIFY(meanDifference(saved, replacement) > 50.0);
    QCOMPARE(annotatedShapes(path), 1);
}

void TestMainWindowImages::yesToAllSavesUnchangedJpegAsItIs_data()
{
    QTest::addColumn<bool>("layer");
    QTest::newRow("shapes stored as a layer") << true;
    QTest::newRow("shapes drawn in") << false;
}

// Closing the window with an unchanged JPEG behind a changed image: "Yes to all" at the
// question saves both. The unchanged one is written again (a new file in its place), with
// its image data byte for byte as it was, whether shapes are stored or drawn in.
void TestMainWindowImages::yesToAllSavesUnchangedJpegAsItIs()
{
    QFETCH(bool, layer);
    window->layerMode = layer;
    QTemporaryDir dir;
    const QString unchanged = dir.filePath("unchanged.jpg");
    const QString changed = dir.filePath("changed.png");
    QVERIFY(writeJpeg(unchanged, false));
    QVERIFY(detailedPicture().save(changed));
    const QByteArray imageData = jpegImageData(fileBytes(unchanged));
    const QImage pixels(unchanged);
    const QImage changedBefore(changed);
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(unchanged).constData(), &before), 0);

    ModalAnswers answers;
    openByKeyboard(unchanged, answers);
    openByKeyboard(changed, answers);
    QTRY_COMPARE(window->tabWidget->count(), 2);
    drawRect(QPointF(10, 10), QPointF(60, 60));
    QList<SeenBox> seen;
    answers.add(clickBoxButton(ZtMessageBox::YesToAll, &seen));
    QVERIFY(window->close());
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(window->tabWidget->count(), 0);
    QCOMPARE(annotatedShapes(changed), layer ? 1 : 0);
    QCOMPARE(QImage(changed) == changedBefore, layer); // drawn into the pixels or not
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(unchanged).constData(), &after), 0);
    QVERIFY2(after.st_ino != before.st_ino, "the unchanged JPEG was not saved");
    QCOMPARE(jpegImageData(fileBytes(unchanged)), imageData);
    QCOMPARE(QImage(unchanged), pixels);
}

void TestMainWindowImages::foreignMakerNoteIsReplacedOnlyWhenAsked_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("note"); // the maker note the file holds
    QTest::newRow("JPEG, a camera's note") << "jpg" << cameraNote;
    QTest::newRow("TIFF, a camera's note") << "tif" << cameraNote;
    // An annotation whose digest no longer matches is not taken for one this program wrote.
    QByteArray damaged = annotationTagValue(rectAndPointPayload());
    damaged[damaged.size() - 1] = char(damaged.at(damaged.size() - 1) ^ 0x01);
    QTest::newRow("JPEG, a damaged annotation") << "jpg" << damaged;
}

// Shapes saved over a file whose maker note another program wrote ask first: Cancel
// leaves the file byte for byte and the image unsaved; Yes stores the shapes in the note's
// place and keeps the rest of the camera's data. The note written then is the program's
// own: the next save asks nothing.
void TestMainWindowImages::foreignMakerNoteIsReplacedOnlyWhenAsked()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, note);
    const QString path = files.filePath("camera." + suffix);
    QVERIFY(suffix == "jpg" ? writeJpeg(path, false) : detailedPicture().save(path));
    QVERIFY(writeCameraExif(path));
    QVERIFY(setExifTag(path, "Exif.Photo.MakerNote", note));
    QCOMPARE(makerNote(path), note);
    const QByteArray original = fileBytes(path);

    ModalAnswers answers;
    openByKeyboard(path, answers);
    QTRY_COMPARE(window->tabWidget->count(), 1);
    drawRect(QPointF(150, 20), QPointF(200, 60));
    QList<SeenBox> seen;
    cancelSaveAtWarning(answers, path, original, QStringLiteral("maker note"), seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen.value(0).flags, (QList<int>{ZtMessageBox::Yes, ZtMessageBox::Cancel}));

    confirmSaveAtWarning(answers);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!tabShownModified());
    const int stored = annotatedShapes(path);
    QVERIFY2(stored >= 1, qPrintable(QString::number(stored)));
    QCOMPARE(cameraExif(path), cameraFields);

    drawRect(QPointF(20, 100), QPointF(60, 140));
    saveByKeyboard();
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(!window->saveAction->isEnabled());
    QCOMPARE(annotatedShapes(path), stored + 1);
}

// A save that burns the shapes into the pixels stores no annotation, so a camera's maker
// note stays with the camera's other data, and nothing is asked.
void TestMainWindowImages::burnedSaveKeepsTheCameraMakerNote()
{
    const QString path = files.filePath("burned.jpg");
    QVERIFY(writeJpeg(path, false));
    QVERIFY(writeCameraExif(path));
    window->layerMode = false;
    ModalAnswers answers;
    openByKeyboard(path, answers);
    QTRY_COMPARE(window->tabWidget->count(), 1);
    drawRect(QPointF(20, 20), QPointF(80, 80));
    saveByKeyboard();
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(!window->saveAction->isEnabled());
    QCOMPARE(annotatedShapes(path), 0);
    QCOMPARE(cameraExif(path), cameraFields);
    QCOMPARE(makerNote(path), cameraNote);
}

// A JPEG that came with stored shapes, all of them deleted and the picture left as it is:
// a save that burns shapes into the pixels keeps the image data byte for byte but not the
// stored shapes, which would otherwise come back at the next open.
void TestMainWindowImages::burnedSaveOfDeletedShapesStoresNone()
{
    const QString path = files.filePath("annotated.jpg");
    QVERIFY(writeJpeg(path, false));
    QVERIFY(writeMakerNote(path, annotationTagValue(rectAndPointPayload())));
    QCOMPARE(annotatedShapes(path), 2);
    const QByteArray imageData = jpegImageData(fileBytes(path));
    window->layerMode = false;
    ModalAnswers answers;
    openByKeyboard(path, answers);
    QTRY_COMPARE(window->tabWidget->count(), 1);
    ZtMeasureManager* manager = window->currentMeasureManager();
    QVERIFY(manager);
    QCOMPARE(manager->shapes().size(), 2);

    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    answers.add(clickBoxButton(ZtMessageBox::Ok)); // delete the selected shapes
    QTest::keyClick(window.get(), Qt::Key_Delete);
    QCOMPARE(answers.pending(), 0);
    QVERIFY(manager->shapes().isEmpty());
    QVERIFY(window->saveAction->isEnabled());
    saveByKeyboard();
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(!window->saveAction->isEnabled());
    QCOMPARE(jpegImageData(fileBytes(path)), imageData);
    QCOMPARE(annotatedShapes(path), 0);

    reopenWithShapes(path, answers, 0);
}

void TestMainWindowImages::shapesThatDoNotFitLeaveNoOldAnnotation_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("touched"); // the file's time changed after it was opened
    QTest::newRow("JPEG") << "jpg" << false;
    QTest::newRow("PNG") << "png" << false;
    QTest::newRow("PNG, touched after the open") << "png" << true;
}

// A file with stored shapes and other Exif data, its shapes deleted and 300 rectangles
// drawn, more than the 64 kB of a JPEG's or PNG's Exif data hold. Ctrl+S says that the
// measurements could not be stored; the file then holds no annotation at all (not the
// deleted shapes, which would come back at the next open) but keeps its other Exif data,
// and a JPEG its image data.
void TestMainWindowImages::shapesThatDoNotFitLeaveNoOldAnnotation()
{
    QFETCH(QString, suffix);
    QFETCH(bool, touched);
    const QString path = files.filePath("annotated." + suffix);
    QVERIFY(suffix == "jpg" ? writeJpeg(path, false) : detailedPicture().save(path));
    QVERIFY(setExifTag(path, "Exif.Image.Make", "Testmaker", true));
    QVERIFY(setExifTag(path, "Exif.Photo.MakerNote", annotationTagValue(rectAndPointPayload())));
    QCOMPARE(annotatedShapes(path), 2);
    const QByteArray imageData = jpegImageData(fileBytes(path));

    ModalAnswers answers;
    openByKeyboard(path, answers);
    QTRY_COMPARE(window->tabWidget->count(), 1);
    QCOMPARE(window->currentMeasureManager()->shapes().size(), 2);
    if (touched) {
        const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    deleteAllShapes(answers);
    if (QTest::currentTestFailed())
        return;
    for (int i = 0; i < 300; ++i)
        drawRect(QPointF(5 + i % 20 * 10, 5 + i / 20 * 9), QPointF(12 + i % 20 * 10, 11 + i / 20 * 9));
    QCOMPARE(window->currentMeasureManager()->shapes().size(), 300);

    QList<SeenBox> seen;
    answers.add(clickBoxButton(ZtMessageBox::Ok, &seen));
    saveByKeyboard();
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().text, formatText(lookupString("ids_savelayerfail"), path));
    QCOMPARE(makerNote(path), QByteArray());
    QCOMPARE(annotatedShapes(path), 0);
    QVERIFY(hasExifTag(path, "Exif.Image.Make"));
    QCOMPARE(QImage(path).size(), detailedPicture().size());
    if (suffix == "jpg")
        QCOMPARE(jpegImageData(fileBytes(path)), imageData);

    // The message box took the activation.
    reopenWithShapes(path, answers, 0);
}

// A PNG with a stored shape, touched on disk after it was opened (a backup or sync tool
// changed its time, so its metadata is no longer taken from it): the stored shape
// deleted, a new one drawn and burned in, Ctrl+S stores no shape, keeps the other Exif
// data the picture came with, and the file reopens without shapes.
void TestMainWindowImages::burnedSaveOfTouchedPngStoresNoShapes()
{
    const QString path = files.filePath("touched.png");
    QVERIFY(detailedPicture().save(path));
    QVERIFY(setExifTag(path, "Exif.Image.Make", "Testmaker", true));
    QVERIFY(setExifTag(path, "Exif.Photo.MakerNote", annotationTagValue(rectAndPointPayload())));
    QCOMPARE(annotatedShapes(path), 2);
    window->layerMode = false;
    ModalAnswers answers;
    openByKeyboard(path, answers);
    QTRY_COMPARE(window->tabWidget->count(), 1);
    QCOMPARE(window->currentMeasureManager()->shapes().size(), 2);
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);

    deleteAllShapes(answers);
    if (QTest::currentTestFailed())
        return;
    drawRect(QPointF(100, 40), QPointF(160, 100));
    const QColor color = window->currentMeasureManager()->shapes().value(0)->color;
    saveByKeyboard();
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(!window->saveAction->isEnabled());
    QCOMPARE(makerNote(path), QByteArray());
    QCOMPARE(annotatedShapes(path), 0);
    QVERIFY(hasExifTag(path, "Exif.Image.Make"));
    QCOMPARE(QColor(QImage(path).pixel(100, 70)), color); // drawn in

    reopenWithShapes(path, answers, 0);
}

void TestMainWindowImages::pngWithUnreadableExifSavesWithoutShapes_data()
{
    QTest::addColumn<bool>("layer");
    QTest::addColumn<int>("rectangles");
    QTest::newRow("a shape burned in") << false << 1;
    QTest::newRow("300 rectangles in layer mode") << true << 300;
    QTest::newRow("3 rectangles in layer mode") << true << 3;
}

// A PNG whose Exif text chunk Exiv2 refuses as corrupt (Qt writes it back with the
// picture), touched on disk after it was opened: Ctrl+S saves it, with a rectangle burned
// in, or with 300 rectangles in layer mode, more than its Exif data could hold, and the box
// that says the measurements were not stored; either way it reopens without shapes. With
// 3 rectangles in layer mode it reopens with them.
void TestMainWindowImages::pngWithUnreadableExifSavesWithoutShapes()
{
    QFETCH(bool, layer);
    QFETCH(int, rectangles);
    const QString path = files.filePath("unreadable.png");
    QVERIFY(savePngWithUnreadableExif(detailedPicture(), path));
    window->layerMode = layer;
    ModalAnswers answers;
    openByKeyboard(path, answers);
    QTRY_COMPARE(window->tabWidget->count(), 1);
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);

    QList<SeenBox> seen;
    if (layer) {
        for (int i = 0; i < rectangles; ++i)
            drawRect(QPointF(5 + i % 20 * 10, 5 + i / 20 * 9), QPointF(12 + i % 20 * 10, 11 + i / 20 * 9));
        if (rectangles >= 300)
            answers.add(clickBoxButton(ZtMessageBox::Ok, &seen));
    } else {
        drawRect(QPointF(100, 40), QPointF(160, 100));
    }
    const QColor color = window->currentMeasureManager()->shapes().value(0)->color;
    saveByKeyboard();
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(QFileInfo(path).lastModified().toSecsSinceEpoch() > 1000000000); // written
    const bool stored = layer && rectangles < 300;
    if (layer && !stored) {
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().text, formatText(lookupString("ids_savelayerfail"), path));
    } else {
        QVERIFY(!window->saveAction->isEnabled());
    }
    if (layer)
        QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB888), detailedPicture());
    else
        QCOMPARE(QColor(QImage(path).pixel(100, 70)), color); // drawn in
    QCOMPARE(annotatedShapes(path), stored ? rectangles : 0);

    reopenWithShapes(path, answers, stored ? rectangles : 0);
}

void TestMainWindowImages::ownAnnotationUnderAnyMakeIsOurs_data()
{
    // The camera maker the file's Exif data names: Exiv2 reads a maker note under some
    // makers' names as that maker's, and then adds its own MakerNote group tags to the
    // note the program wrote.
    QTest::addColumn<QString>("make");
    QTest::newRow("a maker Exiv2 does not know") << "Testmaker";
    QTest::newRow("a maker whose notes Exiv2 decodes") << "CASIO";
}

// Shapes saved into a camera's JPEG that has no maker note: later saves replace the
// program's own annotation without asking, whatever maker the Exif data names, and a save
// that burns the shapes in takes that annotation out.
void TestMainWindowImages::ownAnnotationUnderAnyMakeIsOurs()
{
    QFETCH(QString, make);
    const QString path = files.filePath("made.jpg");
    QVERIFY(writeJpeg(path, false));
    QVERIFY(setExifTag(path, "Exif.Image.Make", make.toLatin1(), true));
    ModalAnswers answers;
    openByKeyboard(path, answers);
    QTRY_COMPARE(window->tabWidget->count(), 1);
    for (int save = 1; save <= 2; ++save) {
        drawRect(QPointF(20 * save, 20), QPointF(20 * save + 40, 60));
        saveByKeyboard();
        QCOMPARE(answers.unexpected(), 0);
        QVERIFY(!window->saveAction->isEnabled());
        QCOMPARE(annotatedShapes(path), save);
    }

    window->layerMode = false;
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    answers.add(clickBoxButton(ZtMessageBox::Ok)); // delete the selected shapes
    QTest::keyClick(window.get(), Qt::Key_Delete);
    QCOMPARE(answers.pending(), 0);
    QVERIFY(window->currentMeasureManager()->shapes().isEmpty());
    saveByKeyboard();
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(!window->saveAction->isEnabled());
    QCOMPARE(annotatedShapes(path), 0);
}

// A JPEG whose Exif data is near 64 kB cannot take 40 rectangles beside a long image
// description. Ctrl+S says which tag would be left out; Cancel keeps the file byte for byte
// and the image unsaved; Yes saves the shapes without that tag.
void TestMainWindowImages::exifThatCannotHoldTheShapesAsks()
{
    const QString path = files.filePath("described.jpg");
    QVERIFY(writeJpeg(path, false));
    const QByteArray description(60000, 'd');
    QVERIFY(setExifTag(path, "Exif.Image.ImageDescription", description, true));
    QVERIFY(setExifTag(path, "Exif.Image.Make", "Testmaker", true));
    QVERIFY(hasExifTag(path, "Exif.Image.ImageDescription"));
    const QByteArray original = fileBytes(path);

    ModalAnswers answers;
    openByKeyboard(path, answers);
    QTRY_COMPARE(window->tabWidget->count(), 1);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 8; ++column)
            drawRect(QPointF(5 + 30 * column, 5 + 30 * row), QPointF(25 + 30 * column, 25 + 30 * row));
    }
    QCOMPARE(window->currentMeasureManager()->shapes().size(), 40);

    QList<SeenBox> seen;
    cancelSaveAtWarning(answers, path, original, QStringLiteral("Exif.Image.ImageDescription"), seen);
    if (QTest::currentTestFailed())
        return;

    confirmSaveAtWarning(answers);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(annotatedShapes(path), 40);
    QVERIFY(!hasExifTag(path, "Exif.Image.ImageDescription"));
    QVERIFY(hasExifTag(path, "Exif.Image.Make"));
}

void TestMainWindowImages::longScaleBarComesBackAsDrawn_data()
{
    QTest::addColumn<bool>("smallImageFirst"); // a smaller image is the current view at the open
    QTest::newRow("alone") << false;
    QTest::newRow("after a smaller image") << true;
}

// A scale bar of 8000 px, which the scale-bar dialog allows on a 2000 x 1500 image (ten
// times its larger side), is saved and comes back 8000 px long when the file is opened
// again, whatever image was shown before.
void TestMainWindowImages::longScaleBarComesBackAsDrawn()
{
    QFETCH(bool, smallImageFirst);
    const QString path = files.filePath("wide.png");
    QVERIFY(QImage(2000, 1500, QImage::Format_RGB888).save(path));
    ModalAnswers answers;
    openByKeyboard(path, answers);
    QTRY_COMPARE(window->tabWidget->count(), 1);

    answers.add([](QWidget* modal) {
        auto* dialog = qobject_cast<ZtScaleBarDlg*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        QTest::keyClicks(dialog->lengthEdit, "8000");
        QTest::mouseClick(buttonWithText(dialog, lookupString("ids_ok")), Qt::LeftButton);
    });
    QWidget* scaleBarButton = actionButton(window.get(), window->measureBar->scaleBarAction);
    QVERIFY(scaleBarButton);
    QTest::mouseClick(scaleBarButton, Qt::LeftButton);
    QTRY_COMPARE(window->currentMeasureManager()->shapes().size(), 1);
    QCOMPARE(window->currentMeasureManager()->shapes().at(0)->length(), 8000.0);
    saveByKeyboard();
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(!window->saveAction->isEnabled());
    window->tabWidget->closeAllWithoutSaving();
    QCOMPARE(window->tabWidget->count(), 0);

    if (smallImageFirst) {
        const QString small = files.filePath("small.png");
        QVERIFY(detailedPicture().save(small));
        openByKeyboard(small, answers);
        QTRY_COMPARE(window->tabWidget->count(), 1);
    }
    openByKeyboard(path, answers);
    QTRY_COMPARE(window->tabWidget->count(), smallImageFirst ? 2 : 1);
    QCOMPARE(answers.unexpected(), 0);
    const QList<ZtShape*> shapes = window->currentMeasureManager()->shapes();
    QCOMPARE(shapes.size(), 1);
    QCOMPARE(shapes.at(0)->type, int(ShapeScaleBar));
    QCOMPARE(shapes.at(0)->length(), 8000.0);
}

void TestMainWindowImages::scaleBarOverTheLongestSaysIt_data()
{
    QTest::addColumn<double>("resolution"); // pixels per metre stored in the picture
    QTest::addColumn<int>("unitSteps");     // Down keys in the unit list
    QTest::addColumn<QString>("tooLong");
    QTest::addColumn<QString>("longest");
    QTest::newRow("pixels") << 0.0 << 0 << "8000" << "6400";
    QTest::newRow("millimetres at 1000 px/mm") << 1e6 << 3 << "8" << "6.4";
}

// On a 640 x 480 picture a bar is at most 6400 px long. A longer one is refused with a
// message of its own that names the longest length in the dialog's unit, and that length
// is taken; zero is still refused as no length at all.
void TestMainWindowImages::scaleBarOverTheLongestSaysIt()
{
    QFETCH(double, resolution);
    QFETCH(int, unitSteps);
    QFETCH(QString, tooLong);
    QFETCH(QString, longest);
    const QString path = files.filePath("vga.png");
    QVERIFY(QImage(640, 480, QImage::Format_RGB888).save(path));
    if (resolution > 0.0)
        QVERIFY(ZtImageAnnotator::instance().writeImageAnnotation(path, resolution, {}));
    ModalAnswers answers;
    openByKeyboard(path, answers);
    QTRY_COMPARE(window->tabWidget->count(), 1);
    QCOMPARE(window->currentResolution(), resolution);

    QString unitName;
    QList<SeenBox> seen;
    const auto typeAndOk = [&unitName](const QString& text, int downs) {
        return [&unitName, text, downs](QWidget* modal) {
            auto* dialog = qobject_cast<ZtScaleBarDlg*>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(dialog->unitCombo, Qt::Key_Down);
            unitName = dialog->unitCombo ? dialog->unitCombo->currentText() : lookupString("IDD_CALIBRATE.pi");
            dialog->lengthEdit->selectAll();
            QTest::keyClicks(dialog->lengthEdit, text);
            // Later than the answerer's own turn, so that it answers the message too.
            QTimer::singleShot(0, dialog, [dialog] {
                QTest::mouseClick(buttonWithText(dialog, lookupString("ids_ok")), Qt::LeftButton);
            });
        };
    };
    answers.add(typeAndOk("0", unitSteps));
    answers.add(clickBoxButton(ZtMessageBox::Ok, &seen));
    answers.add(typeAndOk(tooLong, 0));
    answers.add(clickBoxButton(ZtMessageBox::Ok, &seen));
    answers.add(typeAndOk(longest, 0));
    QTest::mouseClick(actionButton(window.get(), window->measureBar->scaleBarAction), Qt::LeftButton);
    QTRY_COMPARE(answers.shown(), 6); // the file dialog, then five answers
    QCOMPARE(answers.unexpected(), 0);

    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).text, lookupString("ids_inputv"));
    const QString said = seen.at(1).text;
    QVERIFY2(said != lookupString("ids_inputv"), qPrintable(said));
    QVERIFY2(said.contains(QLatin1Char(' ') + longest + QLatin1Char(' ')), qPrintable(said));
    QVERIFY2(unitName.size() > 1 && said.contains(unitName), qPrintable(said + " / " + unitName));

    const QList<ZtShape*> shapes = window->currentMeasureManager()->shapes();
    QCOMPARE(shapes.size(), 1);
    QCOMPARE(shapes.at(0)->type, int(ShapeScaleBar));
    QCOMPARE(shapes.at(0)->length(), 6400.0);
}

// The About box built by the program shows as paragraphs and a link, not as its tags.
void TestMainWindowImages::aboutBoxShowsItsLayout()
{
    QWidget* about = actionButton(window.get(), window->aboutAction);
    QVERIFY(about);
    ModalAnswers answers;
    QList<SeenBox> seen;
    answers.add(clickBoxButton(ZtMessageBox::Ok, &seen));
    QTest::mouseClick(about, Qt::LeftButton);
    QTRY_COMPARE(answers.shown(), 1);
    QCOMPARE(seen.size(), 1);
    const QString shown = seen.first().text;
    QVERIFY2(!shown.contains(QLatin1Char('<')) && !shown.contains(QLatin1String("href")), qPrintable(shown));
    const QStringList lines = shown.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("%1 %2").arg(makerName(), productName()));
    QVERIFY2(lines.at(2).startsWith(lookupString("ids_version") + QStringLiteral(": ")), qPrintable(lines.at(2)));
    // The address once, as the link's text.
    QCOMPARE(lines.at(3), QString::fromLatin1(makerDomain()));
}

void TestMainWindowImages::outsideNamesShowAsTyped_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("heading tag") << "<h1>scan.png";
    QTest::newRow("image tag and entity") << "a&amp;b <img src=x>.png";
    QTest::newRow("escaped tag") << "&lt;i&gt;x.png";
    QTest::newRow("ampersand, no tag") << "left & right.png";
}

// A file name holding markup, in a message about it, shows as typed: no tag obeyed or
// dropped, no entity replaced, and no escape of our own shown.
void TestMainWindowImages::outsideNamesShowAsTyped()
{
    QFETCH(QString, name);
    const QString path = files.filePath(name);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("not a picture\n") > 0);
    }
    ModalAnswers answers;
    QList<SeenBox> seen;
    openRefused(path, answers, seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().text, formatText(lookupString("ids_openunreadable"), QDir::toNativeSeparators(path)));
    QCOMPARE(window->tabWidget->count(), 0);
}

QTEST_MAIN(TestMainWindowImages)
#include "tst_mainwindowimages.moc"
