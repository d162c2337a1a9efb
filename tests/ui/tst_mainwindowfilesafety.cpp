// The main window never loses a file the user has without a word: two opened files of one
// name keep two tabs, saving over a TIFF of several pages asks first (also when another
// program added the pages after it was opened), a settings store that cannot be written is
// reported once, "Yes to all" at the close stops at a changed image it cannot save but
// not at unchanged ones, which one box names, and an image whose file became a FIFO is
// saved in its place without waiting for a writer.
#include "../views/tifffixture.h"
#include "appidentity.h"
#include "diskfaults.h"
#include "fifounblocker.h"
#include "imagefiles.h"
#include "mainwindow.h"
#include "managerclick.h"
#include "messageboxanswers.h"
#include "modalanswers.h"
#include "sdkfunctiontable.h"
#include "startup.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "textformat.h"
#include "ztimageannotator.h"
#include "ztimageview.h"
#include "ztmeasuremanager.h"
#include "ztmessagebox.h"
#include "ztshape.h"
#include "zttabwidget.h"
#include "ztwidget.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QUndoStack>
#include <QAction>
#include <QSettings>
#include <QTextDocument>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

QImage filled(const QColor& colour)
{
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// The message boxes shown now, whether they wait for an answer or not.
QList<ZtMessageBox*> shownBoxes()
{
    QList<ZtMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<ZtMessageBox*>(w); box && box->isVisible())
            boxes << box;
    return boxes;
}

} // namespace

class TestMainWindowFileSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void twoFilesOfOneNameGiveTwoTabs();
    void multiPageTiffAsksBeforeSavingOver();
    void pagesAddedAfterOpeningAreCounted();
    void unwritableSettingsToldOnce();
    void yesToAllPastAFileThatCannotBeSaved_data();
    void yesToAllPastAFileThatCannotBeSaved();
    void fileThatBecameAFifoIsSavedOver_data();
    void fileThatBecameAFifoIsSavedOver();
    void fileThatBecomesAFifoDuringTheSaveIsNotRead_data();
    void fileThatBecomesAFifoDuringTheSaveIsNotRead();

private:
    void openWindow();
    void openFile(const QString& path);
    void drawRectangle();
    void cancelSaveOverPages(ModalAnswers& answers, QList<SeenBox>& seen, const QString& path,
                             const QByteArray& kept);
    SdkFunctionTable table;
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
    std::unique_ptr<MainWindow> window;
    QTemporaryDir files;
};

namespace {

// Clicks the button of the flag in the message box with the mouse; the box is rejected
// when it has none.
ModalAnswers::Action mouseClickBoxButton(int flag)
{
    return [flag](QWidget* modal) {
        for (ZtMessageButton* button : modal->findChildren<ZtMessageButton*>()) {
            if (button->flag == flag) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        modal->close();
    };
}

} // namespace

void TestMainWindowFileSafety::initTestCase()
{
    QVERIFY(loadSdkLibraries(&table, appDirectory()));
    loadLanguageFile(dictionary, sourceDirectory() + "/i18n/en.xml", LanguageMerge::Replace);
    setTextDictionary(&dictionary);
    applyScreenDpi(96);
    QVERIFY(files.isValid());
}

void TestMainWindowFileSafety::init()
{
    settings = std::make_unique<TemporarySettings>();
}

void TestMainWindowFileSafety::cleanup()
{
    ZtWidget::setSourceCheckedHookForTesting({});
    if (window) {
        for (int i = 0; i < window->tabWidget->count(); ++i)
            if (auto* view = qobject_cast<ZtView*>(window->tabWidget->widget(i)))
                if (view->measureManager())
                    view->measureManager()->undoStack()->clear();
        window->close();
        window.reset();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settings.reset();
}

void TestMainWindowFileSafety::openWindow()
{
    window = std::make_unique<MainWindow>();
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

// Ctrl+O and the file chosen in the file dialog.
void TestMainWindowFileSafety::openFile(const QString& path)
{
    ModalAnswers answers;
    answers.add(answerFileDialog(path));
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(answers.shown(), 1);
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

// A rectangle drawn on the current image, so that it has something to save.
void TestMainWindowFileSafety::drawRectangle()
{
    ZtMeasureManager* manager = window->currentMeasureManager();
    QVERIFY(manager);
    window->onShapeClicked(ACT_RECT);
    clickManager(manager, QPointF(2, 2));
    clickManager(manager, QPointF(10, 6));
}

// Ctrl+S over a TIFF of three pages, answered Cancel: the box names the pages and the file
// keeps the bytes given. The boxes shown are added to seen, which outlives the answers.
void TestMainWindowFileSafety::cancelSaveOverPages(ModalAnswers& answers, QList<SeenBox>& seen,
                                                   const QString& path, const QByteArray& kept)
{
    answers.add(clickBoxButton(ZtMessageBox::Cancel, &seen));
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(answers.shown(), 1);
    QVERIFY2(seen.value(0).text.contains(QStringLiteral("3 pages")), qPrintable(seen.value(0).text));
    QCOMPARE(fileBytes(path), kept);
    QVERIFY(window->saveAction->isEnabled());
}

// b/img.png opened while a/img.png is open shows b's picture in a tab of its own, and
// saves go to b; opening a again finds a's tab.
void TestMainWindowFileSafety::twoFilesOfOneNameGiveTwoTabs()
{
    QVERIFY(QDir(files.path()).mkpath("a") && QDir(files.path()).mkpath("<b>b</b>"));
    const QString a = files.filePath("a/img.png");
    const QString b = files.filePath("<b>b</b>/img.png");
    QVERIFY(filled(Qt::red).save(a));
    QVERIFY(filled(Qt::blue).save(b));
    openWindow();
    openFile(a);
    openFile(b);
    QCOMPARE(window->tabWidget->count(), 2);
    auto* shown = qobject_cast<ZtImageView*>(window->tabWidget->currentWidget());
    QVERIFY(shown);
    QCOMPARE(shown->filePath(), b);
    QCOMPARE(shown->image().pixelColor(5, 5), QColor(Qt::blue));
    QTextDocument tip;
    tip.setHtml(window->tabWidget->tabToolTip(window->tabWidget->currentIndex()));
    QCOMPARE(tip.toPlainText(), QDir::toNativeSeparators(b));

    openFile(a);
    QCOMPARE(window->tabWidget->count(), 2);
    shown = qobject_cast<ZtImageView*>(window->tabWidget->currentWidget());
    QCOMPARE(shown->filePath(), a);
    QCOMPARE(shown->image().pixelColor(5, 5), QColor(Qt::red));
}

// A TIFF of three pages shows its first; Ctrl+S over it asks. Cancel and a new name leave
// its pages alone; only Yes replaces it with the one page.
void TestMainWindowFileSafety::multiPageTiffAsksBeforeSavingOver()
{
    const QString path = files.filePath("stack.tif");
    TiffFixture tiff;
    tiff.strips = {jpegBytes(fixturePicture(16, 8))};
    tiff.directories = 3;
    const QByteArray original = tiff.build();
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(original) == original.size());
    }
    QCOMPARE(imageFilePages(path), 3);
    openWindow();
    openFile(path);
    drawRectangle();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(window->saveAction->isEnabled());

    ModalAnswers answers;
    QList<SeenBox> seen;
    cancelSaveOverPages(answers, seen, path, original);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen.value(0).flags,
             (QList<int>{ZtMessageBox::Yes, ZtMessageBox::Cancel, ZtMessageBox::Reselect}));

    // Re-select: saved under a new name; the three pages stay.
    const QString other = files.filePath("first-page.png");
    answers.add(clickBoxButton(ZtMessageBox::Reselect));
    answers.add(answerFileDialog(other));
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(answers.shown(), 3);
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(fileBytes(path), original);
    QCOMPARE(QImage(other).size(), QSize(16, 8));
}

// A TIFF of one page when it was opened that another program then extends to three: Ctrl+S
// asks about the pages there are now, and Cancel leaves all three.
void TestMainWindowFileSafety::pagesAddedAfterOpeningAreCounted()
{
    const QString path = files.filePath("growing.tif");
    TiffFixture tiff;
    tiff.strips = {jpegBytes(fixturePicture(16, 8))};
    const QByteArray single = tiff.build();
    tiff.directories = 3;
    const QByteArray extended = tiff.build();
    const auto put = [&](const QByteArray& bytes) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    QVERIFY(put(single));
    QCOMPARE(imageFilePages(path), 1);
    openWindow();
    openFile(path);
    drawRectangle();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(put(extended));
    QCOMPARE(imageFilePages(path), 3);

    ModalAnswers answers;
    QList<SeenBox> seen;
    cancelSaveOverPages(answers, seen, path, extended);
}

// With the settings folder read-only, the first write of the store tells the user that
// settings will not be kept; later ones say nothing more.
void TestMainWindowFileSafety::unwritableSettingsToldOnce()
{
    ReadOnlyFolder folder([](const QString&) {});
    if (!folder.isValid())
        QSKIP(qPrintable(QStringLiteral("no read-only folder: ") + mountUnavailableReason()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    for (int run = 0; run < 3; ++run) {
        MainWindow second;
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        second.close();
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(shownBoxes().size(), 1);
    QLabel* text = shownBoxes().first()->findChild<QLabel*>();
    QVERIFY(text);
    QVERIFY2(text->text().contains(QStringLiteral("will not be kept")), qPrintable(text->text()));
    QVERIFY(text->text().contains(QDir::toNativeSeparators(folder.path())));
    QTest::qWait(50);
    QCOMPARE(shownBoxes().size(), 1);
    delete shownBoxes().first();
}

void TestMainWindowFileSafety::yesToAllPastAFileThatCannotBeSaved_data()
{
    QTest::addColumn<int>("onCard");    // images opened from the read-only card, in this order
    QTest::addColumn<int>("changedAt"); // the one of them drawn on; -1 for none
    QTest::newRow("unchanged image on the card") << 1 << -1;
    QTest::newRow("changed image on the card") << 1 << 0;
    QTest::newRow("six unchanged images on the card") << 6 << -1;
    QTest::newRow("changed image before unchanged ones on the card") << 3 << 0;
    QTest::newRow("forty unchanged images on the card") << 40 << -1;
}

// Closing the window, "Yes to all" at the question about a changed image saves it, and
// then the images opened before it from a read-only card, which cannot be saved there.
// Unchanged images have nothing to lose: one box names them (the one-image text for one;
// past ten, the first ten and how many more, so that the box fits the screen) and the
// close goes on. A changed one stops the close with a box of its own, its
// tab and those before it staying as they were; the unchanged ones closed by then are
// still named.
void TestMainWindowFileSafety::yesToAllPastAFileThatCannotBeSaved()
{
    QFETCH(int, onCard);
    QFETCH(int, changedAt);
    const auto cardName = [](int i) { return QStringLiteral("card%1.png").arg(i); };
    ReadOnlyFolder card([&](const QString& folder) {
        for (int i = 0; i < onCard; ++i)
            filled(Qt::green).save(folder + '/' + cardName(i));
    });
    if (!card.isValid())
        QSKIP(qPrintable(QStringLiteral("no read-only folder: ") + mountUnavailableReason()));
    QStringList locked;
    QStringList names;
    for (int i = 0; i < onCard; ++i) {
        locked << card.path() + '/' + cardName(i);
        names << cardName(i);
    }
    const QByteArray lockedBytes = fileBytes(locked.first());
    QVERIFY(!lockedBytes.isEmpty());
    const QString other = files.filePath(QStringLiteral("drawn-%1-%2.png").arg(onCard).arg(changedAt));
    QVERIFY(filled(Qt::blue).save(other));
    const QByteArray otherBytes = fileBytes(other);

    openWindow();
    for (int i = 0; i < onCard; ++i) {
        openFile(locked.at(i));
        if (i == changedAt)
            drawRectangle();
    }
    openFile(other);
    drawRectangle();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(window->tabWidget->count(), onCard + 1);

    // The changed image's failure first, where it stops the close; then the unchanged ones
    // after it, in the order of their tabs.
    QStringList said;
    if (changedAt >= 0)
        said << formatText(lookupString("ids_savefilefail2"), locked.at(changedAt));
    const QStringList unchanged = locked.mid(changedAt + 1);
    if (unchanged.size() == 1)
        said << formatText(lookupString("ids_savefilefail2"), unchanged.first());
    else if (unchanged.size() > 10)
        said << formatText(lookupString("ids_savefilesfail"),
                           unchanged.mid(0, 10).join('\n') + '\n' +
                               formatText(lookupString("ids_savefilesmore"), unchanged.size() - 10));
    else if (unchanged.size() > 1)
        said << formatText(lookupString("ids_savefilesfail"), unchanged.join('\n'));

    ModalAnswers answers;
    QList<SeenBox> seen;
    QStringList overflowing;
    answers.add(mouseClickBoxButton(ZtMessageBox::YesToAll));
    for (int i = 0; i < said.size(); ++i) {
        answers.add([&](QWidget* modal) {
            const int room = modal->screen()->availableGeometry().height();
            if (modal->frameGeometry().height() > room)
                overflowing << QStringLiteral("%1 px high on a screen of %2")
                                   .arg(modal->frameGeometry().height())
                                   .arg(room);
            clickBoxButton(ZtMessageBox::Ok, &seen)(modal);
        });
    }
    QCOMPARE(window->close(), changedAt < 0);
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(answers.shown(), 1 + said.size());
    QStringList texts;
    for (const SeenBox& box : seen)
        texts << box.text;
    QCOMPARE(texts, said);
    QVERIFY2(overflowing.isEmpty(), qPrintable(overflowing.join(QStringLiteral(", "))));
    QVERIFY(fileBytes(other) != otherBytes);
    for (const QString& path : locked)
        QCOMPARE(fileBytes(path), lockedBytes);
    names.sort();
    QCOMPARE(folderEntries(card.path()), names);
    if (changedAt < 0) {
        QCOMPARE(window->tabWidget->count(), 0);
        QVERIFY(!window->isVisible());
        return;
    }
    QVERIFY(window->isVisible());
    QCOMPARE(window->tabWidget->count(), changedAt + 1);
    auto* kept = qobject_cast<ZtImageView*>(window->tabWidget->widget(changedAt));
    QVERIFY(kept);
    QCOMPARE(kept->filePath(), locked.at(changedAt));
    QVERIFY(kept->isModified());
    QVERIFY(window->tabWidget->tabText(changedAt).endsWith(QLatin1Char('*')));
}

void TestMainWindowFileSafety::fileThatBecameAFifoIsSavedOver_data()
{
    QTest::addColumn<bool>("atClose"); // "Yes to all" at the close, else Ctrl+S
    QTest::newRow("Ctrl+S") << false;
    QTest::newRow("Yes to all at the close") << true;
}

// A JPEG drawn on whose file another program then replaced by a FIFO: Ctrl+S, or "Yes to
// all" at the close about an image opened after it, writes the picture in the FIFO's place
// without reading the FIFO. The window must not wait for a writer: the test lets such a
// wait go after a while, and then fails.
void TestMainWindowFileSafety::fileThatBecameAFifoIsSavedOver()
{
    QFETCH(bool, atClose);
    const QString path = files.filePath(QStringLiteral("became-fifo-%1.jpg").arg(atClose));
    QVERIFY(filled(Qt::red).save(path));
    const QString other = files.filePath("after-fifo.png");
    QVERIFY(filled(Qt::blue).save(other));
    openWindow();
    openFile(path);
    drawRectangle();
    if (atClose) {
        openFile(other);
        drawRectangle();
    }
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFile::remove(path));
    FifoUnblocker fifo(path, std::chrono::seconds(3));
    QVERIFY(fifo.isValid());

    ModalAnswers answers;
    if (atClose) {
        answers.add(mouseClickBoxButton(ZtMessageBox::YesToAll));
        QVERIFY(window->close());
        QCOMPARE(answers.shown(), 1);
    } else {
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(answers.shown(), 0);
        QVERIFY(!window->saveAction->isEnabled());
    }
    QVERIFY2(!fifo.unblocked(), "the save waited for the FIFO's writer");
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(QFileInfo(path).isFile());
    const QImage saved(path);
    QCOMPARE(saved.size(), QSize(64, 48));
    QVERIFY(qRed(saved.pixel(40, 40)) > 200);
}

void TestMainWindowFileSafety::fileThatBecomesAFifoDuringTheSaveIsNotRead_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("layer");
    QTest::addColumn<int>("swapAfter"); // the check of the file, counted from 1, that is followed by the swap
    QTest::newRow("JPEG whose bytes are copied") << "jpg" << true << 2;
    QTest::newRow("PNG whose metadata goes along") << "png" << true << 2;
    QTest::newRow("PNG with the shapes burned in") << "png" << false << 1;
    QTest::newRow("PNG, before the layer's metadata is looked at") << "png" << true << 1;
}

// Another program replaces the opened image's file by a FIFO right after Ctrl+S found the
// file unchanged, before what the save reads of it (the JPEG's bytes, the metadata that
// goes along) is read: the picture is saved in the FIFO's place, with its shapes in the
// layer or burned in, without reading the FIFO. The window must not wait for a writer:
// the test lets such a wait go after a while, and then fails.
void TestMainWindowFileSafety::fileThatBecomesAFifoDuringTheSaveIsNotRead()
{
    QFETCH(QString, suffix);
    QFETCH(bool, layer);
    QFETCH(int, swapAfter);
    const QString path =
        files.filePath(QStringLiteral("becomes-fifo-%1-%2.%3").arg(layer).arg(swapAfter).arg(suffix));
    QVERIFY(filled(Qt::red).save(path));
    openWindow();
    window->layerMode = layer;
    openFile(path);
    drawRectangle();
    if (QTest::currentTestFailed())
        return;

    int checks = 0;
    std::unique_ptr<FifoUnblocker> fifo;
    ZtWidget::setSourceCheckedHookForTesting([&](const QString& checked) {
        if (++checks != swapAfter || checked != path || !QFile::remove(path))
            return;
        fifo = std::make_unique<FifoUnblocker>(path, std::chrono::seconds(3));
    });
    ModalAnswers answers;
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    ZtWidget::setSourceCheckedHookForTesting({});
    QVERIFY(fifo && fifo->isValid());
    QVERIFY2(!fifo->unblocked(), "the save waited for the FIFO's writer");
    QCOMPARE(answers.shown(), 0);
    QVERIFY(!window->saveAction->isEnabled());
    QVERIFY(QFileInfo(path).isFile());
    const QImage saved(path);
    QCOMPARE(saved.size(), QSize(64, 48));
    QVERIFY(qRed(saved.pixel(40, 40)) > 200);
    double resolution = 0.0;
    const QList<ZtShape*> stored = ZtImageAnnotator::instance().readImageAnnotation(path, resolution);
    QCOMPARE(stored.size(), layer ? 1 : 0);
    qDeleteAll(stored);
}

MIRELVA_TEST_MAIN_WITH_MOUNTS(TestMainWindowFileSafety)
#include "tst_mainwindowfilesafety.moc"
