// The tab widget: the save prompts when tabs close (one tab, all or all but one, with
// Yes, No, Yes to all, No to all and Cancel, and saves that do not complete), the context
// menu, double clicks on the tab bar and the modified marker of a tab title.
#include "messageboxanswers.h"
#include "modalanswers.h"
#include "startup.h"
#include "viewtestsupport.h"
#include "ztimageview.h"
#include "zttabwidget.h"
#include "ztvideoview.h"
#include "ztview.h"

#include <QDialog>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTabBar>
#include <QtTest>

using TestSupport::clickBoxButton;
using TestSupport::ModalAnswers;
using TestSupport::SeenBox;

namespace {

// A view that records how it was closed; its save completes unless told otherwise.
class FakeView : public ZtView
{
public:
    // The log pointer is borrowed. The views of a test append to the same list, so it must outlive
    // the tab widget that holds them.
    FakeView(const QString& name, bool modified, QStringList* log)
        : ZtView(nullptr), name(name), modified(modified), log(log)
    {}
    // Frames are ignored, because the tab widget is tested here through closing and titles and not
    // through drawing.
    void setFrame(const void*, int, int) override {}
    eViewType viewType() override { return VIEW_IMAGE; }
    bool isModified() override { return modified; }
    // The request is logged before its outcome, so a save that does not complete leaves two
    // entries, such as "B:save" and then "B:failed". A close without saving succeeds whatever
    // saveCompletes says.
    bool closeView(bool save) override
    {
        *log << name + (save ? QStringLiteral(":save") : QStringLiteral(":close"));
        if (save && !saveCompletes) {
            *log << name + QStringLiteral(":failed");
            return false;
        }
        return true;
    }
    QString name;
    bool modified = false;
    // Set per view by fill(), after construction. It has no effect unless closeView() is asked to
    // save.
    bool saveCompletes = true;
    QStringList* log;
};

// Plain int copies of the button values, so that they fit the QList<int> columns of the data
// tables and the lists of flags compared below.
const int yes = ZtMessageBox::Yes;
const int no = ZtMessageBox::No;
const int yesToAll = ZtMessageBox::YesToAll;
const int noToAll = ZtMessageBox::NoToAll;
const int cancel = ZtMessageBox::Cancel;

} // namespace

// The fake views write into one shared log. The closing tests queue their answers first, run the
// close and then compare the log, the titles left and the boxes seen.
class TestZtTabWidget : public QObject
{
    Q_OBJECT

private:
    // Filled through the pointer each FakeView holds. The order of the entries is part of what the
    // tests compare, since it shows in which order the tabs were closed.
    QStringList log;

    // Tabs named A, B, C ... with the modified flags given; "f" makes a modified view
    // whose save does not complete.
    void fill(ZtTabWidget& tabs, const QString& flags)
    {
        // The position gives the name: for "m-f", index 0 becomes a modified A, index 1 an
        // unmodified B and index 2 a modified C whose save fails. Any character other than "-"
        // counts as modified.
        for (int i = 0; i < flags.size(); ++i) {
            const QString name(QChar('A' + i));
            // No parent is given here, since addTab() hands the view to the tab widget, which then
            // owns it.
            auto* view = new FakeView(name, flags.at(i) != QLatin1Char('-'), &log);
            view->saveCompletes = flags.at(i) != QLatin1Char('f');
            tabs.addTab(view, name);
        }
    }
    // Joins the tab texts in tab order, so "AB" checks at once which tabs are left, how many there
    // are and that their order is kept.
    static QString titles(const ZtTabWidget& tabs)
    {
        QString out;
        for (int i = 0; i < tabs.count(); ++i)
            out += tabs.tabText(i);
        return out;
    }

private slots:
    // QtTest calls this before each test function and again before each data row, so entries of
    // one row cannot leak into the next.
    void init() { log.clear(); }

    // The rows rely on tabs closing from the last to the first, so the first answer belongs to the
    // rightmost modified tab. The column "closed" is the expected log and "left" the titles that
    // remain.
    void closeAll_data()
    {
        QTest::addColumn<QString>("flags"); // per tab: m modified, - not, f modified and its save fails
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("closed");
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("result");
        QTest::newRow("yes to each") << "mmm" << QList<int>{yes, yes, yes}
                                     << QStringList{"C:save", "B:save", "A:save"} << "" << true;
        // Two answers are enough for three tabs: C closes unsaved, B is cancelled, and A must not
        // be asked about any more.
        QTest::newRow("no at the last, cancel at the middle")
            << "mmm" << QList<int>{no, cancel} << QStringList{"C:close"} << "AB" << false;
        QTest::newRow("yes to all at the first prompt")
            << "mmm" << QList<int>{yesToAll} << QStringList{"C:save", "B:save", "A:save"} << "" << true;
        // D goes first and is unmodified, so it closes before any prompt. The answer is given at
        // C, and from there on the unmodified B and A are saved too.
        QTest::newRow("yes to all saves every later view, modified or not")
            << "m-m-" << QList<int>{yesToAll} << QStringList{"D:close", "C:save", "B:save", "A:save"} << ""
            << true;
        QTest::newRow("no to all") << "mmm" << QList<int>{noToAll}
                                   << QStringList{"C:close", "B:close", "A:close"} << "" << true;
        // One answer serves three tabs, since the modified B is the one tab that asks.
        QTest::newRow("unmodified tabs close without a prompt")
            << "-m-" << QList<int>{no} << QStringList{"C:close", "B:close", "A:close"} << "" << true;
        // C is saved and gone. B's closeView() returns false, so B stays and the loop ends before
        // A, just as if Cancel had been pressed.
        QTest::newRow("a failed save counts as cancel")
            << "mfm" << QList<int>{yes, yes} << QStringList{"C:save", "B:save", "B:failed"} << "AB" << false;
        // No prompt is open when B fails here, so the loop has to look at the result of
        // closeView() even while the answer for all is in force.
        QTest::newRow("a failed save after yes to all stops there")
            << "mfm" << QList<int>{yesToAll} << QStringList{"C:save", "B:save", "B:failed"} << "AB" << false;
    }

    void closeAll()
    {
        QFETCH(QString, flags);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, closed);
        QFETCH(QString, left);
        QFETCH(bool, result);
        ViewFixture fixture;
        ZtTabWidget tabs(nullptr);
        fill(tabs, flags);
        // The answers are queued before the close is called, because the prompts come up inside
        // that call and it does not return until they are answered.
        ModalAnswers boxes;
        QList<SeenBox> seen;
        for (int answer : answers)
            boxes.add(clickBoxButton(answer, &seen));
        // No tab has index -1, so nothing is excepted and this closes all tabs.
        QCOMPARE(tabs.closeAllExcept(-1), result);
        // Together with the pending check this pins the number of prompts: none beyond the queued
        // answers, and no answer left over.
        QCOMPARE(boxes.unexpected(), 0);
        QCOMPARE(boxes.pending(), 0);
        QCOMPARE(log, closed);
        QCOMPARE(titles(tabs), left);
        for (const SeenBox& box : seen)
            QCOMPARE(box.text, QStringLiteral("This image has unsaved changes. Save it?"));
    }

    // The prompts run from the last tab back, so the first box seen is for B at index 1 and the
    // second for A at index 0. Both are answered No to keep the loop going to the end.
    void promptButtons()
    {
        // Tabs after the first get the buttons for all tabs; the first does not.
        ViewFixture fixture;
        ZtTabWidget tabs(nullptr);
        fill(tabs, "mm");
        ModalAnswers boxes;
        QList<SeenBox> seen;
        boxes.add(clickBoxButton(no, &seen));
        boxes.add(clickBoxButton(no, &seen));
        QVERIFY(tabs.closeAllExcept(-1));
        // Checked before the at() calls below, which need two entries.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).flags, QList<int>({yes, no, yesToAll, noToAll, cancel}));
        QCOMPARE(seen.at(1).flags, QList<int>({yes, no, cancel}));
    }

    void closeOthersKeepsTheCurrentTab()
    {
        ViewFixture fixture;
        ZtTabWidget tabs(nullptr);
        fill(tabs, "-m-m");
        tabs.setCurrentIndex(1);
        ModalAnswers boxes;
        // One answer is enough although two tabs are modified: D asks, while the modified B is the
        // excepted tab and must not be asked about.
        boxes.add(clickBoxButton(no));
        QCOMPARE(tabs.closeAllExcept(1), true);
        QCOMPARE(titles(tabs), QStringLiteral("B"));
        // D was declined, and C and A are unmodified, so none of the three closes with a save.
        QCOMPARE(log, QStringList({"D:close", "C:close", "A:close"}));
        ZtTabWidget more(nullptr);
        fill(more, "---");
        more.setCurrentIndex(2);
        // The action takes the current tab as the one to keep. Its index changes on the way, since
        // closing A and B moves C from index 2 to 0, so the check is on the title.
        more.onCloseOtherAct();
        QCOMPARE(titles(more), QStringLiteral("C"));
    }

    // The tab being closed is the second one, B. Its flag is therefore the second character, and
    // "left" is "A" when it goes and "AB" when it stays.
    void closeOne_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("answer"); // 0: no prompt
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("closed");
        QTest::newRow("unmodified") << "--" << 0 << "A" << true;
        QTest::newRow("yes") << "-m" << yes << "A" << true;
        QTest::newRow("no") << "-m" << no << "A" << true;
        QTest::newRow("cancel") << "-m" << cancel << "AB" << false;
        QTest::newRow("yes, then the save fails") << "-f" << yes << "AB" << false;
    }

    void closeOne()
    {
        QFETCH(QString, flags);
        QFETCH(int, answer);
        QFETCH(QString, left);
        QFETCH(bool, closed);
        ViewFixture fixture;
        ZtTabWidget tabs(nullptr);
        fill(tabs, flags);
        // A QPointer turns null when its object is deleted, which lets the test look at the view's
        // fate without touching freed memory.
        QPointer<QWidget> view = tabs.widget(1);
        ModalAnswers boxes;
        QList<SeenBox> seen;
        if (answer)
            boxes.add(clickBoxButton(answer, &seen));
        QCOMPARE(tabs.closeWidgetAt(1), closed);
        QCOMPARE(boxes.unexpected(), 0);
        QCOMPARE(boxes.pending(), 0);
        QCOMPARE(titles(tabs), left);
        // There is no return to the event loop between the close and this check, so the view must
        // be gone by the time closeWidgetAt() returns.
        QCOMPARE(view.isNull(), closed); // a closed tab's view is deleted
        // Even at index 1 the buttons for all tabs are missing, because they belong to the closing
        // of several tabs.
        if (answer)
            QCOMPARE(seen.first().flags, QList<int>({yes, no, cancel}));
    }

    // Every question shows the tab it is about, current while it asks, and names it where
    // the text has a place for the name (the title without its "*").
    void promptShowsAndNamesItsTab()
    {
        ViewFixture fixture;
        // Replaces the prompt text with one that has a place for the title. The other tests use a
        // text without it.
        fixture.texts["IDD_PROMTSAVE.com"] = QStringLiteral("Save \"%s\"?");
        ZtTabWidget tabs(nullptr);
        fill(tabs, "mmm");
        tabs.setTabText(1, QStringLiteral("B*"));
        tabs.setCurrentIndex(0);
        ModalAnswers boxes;
        QList<SeenBox> seen;
        QList<int> current;
        // Makes an answer that notes the current tab while the box is still open and then presses
        // the button. The flag is captured by value because the returned lambda runs after this
        // call has ended.
        const auto answer = [&](int flag) {
            return [&, flag](QWidget* box) {
                current << tabs.currentIndex();
                clickBoxButton(flag, &seen)(box);
            };
        };
        boxes.add(answer(no));     // C, by the close of all
        boxes.add(answer(cancel)); // B
        // C closes, the cancel at B ends the run with false, and A and B are left with B current.
        QVERIFY(!tabs.closeAllExcept(-1));
        boxes.add(answer(no)); // A, by its own close cross while B is shown
        QVERIFY(tabs.closeWidgetAt(0));
        // Tab indexes at the moment of each question: C at 2, B at 1, then A at 0. The last one
        // shows that closing a tab in the background brings it to the front before asking.
        QCOMPARE(current, (QList<int>{2, 1, 0}));
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen.at(0).text, QStringLiteral("Save \"C\"?"));
        QCOMPARE(seen.at(1).text, QStringLiteral("Save \"B\"?"));
        QCOMPARE(seen.at(2).text, QStringLiteral("Save \"A\"?"));
        // The marker is left out of the question's text but stays on the tab itself.
        QCOMPARE(titles(tabs), QStringLiteral("B*"));
    }

    void stillImageStaysWhenTheFileDialogIsCancelled()
    {
        ViewFixture fixture;
        ZtTabWidget tabs(nullptr);
        // A real view in place of a FakeView, so the Yes goes on to the real save dialog. The
        // first argument makes it modified from the start.
        auto* view = new ZtImageView(true, nullptr);
        QImage image(30, 20, QImage::Format_RGB888);
        image.fill(Qt::gray);
        view->setImage(image);
        tabs.addTab(view, QStringLiteral("Image 1*"));
        QPointer<ZtImageView> guard(view);
        ModalAnswers boxes;
        boxes.add(clickBoxButton(yes));
        // Second modal window of the same close: the file dialog that follows the Yes. Rejecting
        // it leaves no path to save to, so the close must fail.
        boxes.add([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
        QVERIFY(!tabs.closeWidgetAt(0));
        QCOMPARE(boxes.unexpected(), 0);
        QCOMPARE(tabs.count(), 1);
        // Comes before the use of view below, which would be a dangling pointer if the tab had
        // been closed.
        QVERIFY(!guard.isNull());
        QVERIFY(view->isModified());
    }

    void closeButtonAndDoubleClick()
    {
        ViewFixture fixture;
        ZtTabWidget tabs(nullptr);
        fill(tabs, "---");
        tabs.resize(600, 300);
        tabs.show();
        // The window is shown and exposed first so that the tab bar is laid out and tabRect()
        // gives real positions for the clicks.
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        // Emits the signal that a click on the close cross would send, without having to find the
        // cross on the screen.
        emit tabs.tabCloseRequested(2);
        QCOMPARE(titles(tabs), QStringLiteral("AB"));
        // Taken after C has closed, so that the point fits the present layout of the bar.
        const QPoint onB = tabs.tabBar()->tabRect(1).center();
        QTest::mouseDClick(tabs.tabBar(), Qt::RightButton, Qt::NoModifier, onB);
        QCOMPARE(titles(tabs), QStringLiteral("AB"));
        QTest::mouseDClick(tabs.tabBar(), Qt::LeftButton, Qt::NoModifier, onB);
        QCOMPARE(titles(tabs), QStringLiteral("A"));
        // The widget is 600 wide, so x = 590 lies far to the right of the one tab left. A double
        // click there must not close the last tab.
        QTest::mouseDClick(tabs.tabBar(), Qt::LeftButton, Qt::NoModifier, QPoint(590, 5)); // no tab there
        QCOMPARE(titles(tabs), QStringLiteral("A"));
    }

    void contextMenu()
    {
        ViewFixture fixture;
        ZtTabWidget tabs(nullptr);
        fill(tabs, "---");
        const QList<QAction*> actions = tabs.contextMenu()->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Close"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("Close Others"));
        // The actions work on the current tab, so the first trigger closes B.
        tabs.setCurrentIndex(1);
        actions.at(0)->trigger();
        QCOMPARE(titles(tabs), QStringLiteral("AC"));
        actions.at(1)->trigger();
        // The count is compared and not the title, so the test does not depend on which tab
        // becomes current after B has closed.
        QCOMPARE(tabs.count(), 1);
        // The minimum tab width goes through dpiScaled(), so the expected text is built with the
        // same call and not with a fixed number.
        QCOMPARE(tabs.styleSheet(),
                 QStringLiteral("QStackedWidget{background-color:rgb(171,171,171);border:none;}"
                                "QTabBar::tab{min-width:%1px;}")
                     .arg(dpiScaled(96)));
        QVERIFY(tabs.tabsClosable());
    }

    // The main window's centre as a user sees it: a live tab with a frame, three shapes, the
    // white-balance rectangle and a watermark, next to a still image's tab. Written to the
    // file MIRELVA_VIEW_SHOT names, when it is set.
    void screenshot()
    {
        ViewFixture fixture;
        ZtTabWidget tabs(nullptr);
        tabs.resize(900, 640);
        auto* live = new ZtVideoView(nullptr);
        tabs.addTab(live, QStringLiteral("Camera 1"));
        auto* still = new ZtImageView(true, nullptr);
        tabs.addTab(still, QStringLiteral("Image 1*"));
        tabs.setCurrentIndex(0);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));

        QImage frame(1280, 960, QImage::Format_RGB888);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are handed on.
            QPainter painter(&frame);
            QRadialGradient field(QPointF(640, 480), 800);
            field.setColorAt(0, QColor(238, 226, 232));
            field.setColorAt(1, QColor(150, 120, 140));
            painter.fillRect(frame.rect(), field);
            painter.setRenderHint(QPainter::Antialiasing);
            for (int i = 0; i < 40; ++i) {
                // The remainders spread the 40 centres over x 80 to 1199 and y 80 to 879. With
                // radii of at most 54 and 38 the ellipses stay inside the 1280 x 960 frame. For i
                // = 5 the centre is (125, 865).
                const QPointF at(80 + (i * 233) % 1120, 80 + (i * 157) % 800);
                painter.setPen(QPen(QColor(120, 40, 110), 3));
                painter.setBrush(QColor(190, 110, 170));
                painter.drawEllipse(at, 30 + i % 4 * 8, 24 + i % 3 * 7);
                painter.setBrush(QColor(70, 30, 120));
                painter.drawEllipse(at, 8, 8);
            }
        }
        live->allocFrame(frame.width(), frame.height());
        // The call passes no line length. An RGB888 row here is 1280 * 3 = 3840 bytes, a multiple
        // of 4, so QImage adds no padding and the lines follow each other directly.
        live->setFrame(frame.constBits(), frame.width(), frame.height());
        live->fitToWindow();
        addShapes(live->measureManager(),
                  {QRectF(200, 250, 380, 0), QRectF(700, 160, 260, 200), QRectF(820, 560, 250, 180)});
        // Built from two corner points, which QRect counts as inside: 411 wide and 281 high.
        live->setAuxRect(AUX_RECT_WB, QRect(QPoint(150, 600), QPoint(560, 880)));
        live->setAuxRectHidden(AUX_RECT_WB, false);
        live->setWatermark(QStringLiteral("Sample 12 - 2026-12-17"));
        // Lets the event loop run for a moment, so that pending updates are handled before the
        // picture is taken.
        QTest::qWait(50);
        const QImage shot = tabs.grab().toImage();
        // Empty when the variable is not set. The checks below run either way.
        const QString out = qEnvironmentVariable("MIRELVA_VIEW_SHOT");
        if (!out.isEmpty())
            QVERIFY(shot.save(out));
        // The white-balance rectangle is drawn in red somewhere along its left side.
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                // The conditional covers the whole && chain, so a pixel adds 1 if all three
                // channels match and 0 otherwise.
                red += qRed(p) > 240 && qGreen(p) < 30 && qBlue(p) < 30 ? 1 : 0;
            }
        // The rectangle is 280 image pixels high, about 140 on the screen at 50 %, so one full
        // side is enough to pass the limit.
        QVERIFY(red > 100);
        // The height decides: at 50 % the frame is 480 high and fits, while the 67 % step would
        // need about 643.
        QCOMPARE(live->currentScaleIndex(), 5); // 50 %: 1280 x 960 in about 880 x 570
    }

    void modifiedMarker_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mark") << "Image 1" << true << "Image 1*";
        QTest::newRow("already marked") << "Image 1*" << true << "Image 1*";
        QTest::newRow("unmark") << "Image 1*" << false << "Image 1";
        // Unmarking removes every "*" in the title, not just one at the end.
        QTest::newRow("two marks go") << "a*b*" << false << "ab";
        // An empty title gets no marker even when modified, so a tab without text does not end up
        // showing a bare "*".
        QTest::newRow("empty stays empty") << "" << true << "";
    }

    void modifiedMarker()
    {
        QFETCH(QString, title);
        QFETCH(bool, modified);
        QFETCH(QString, expected);
        ViewFixture fixture;
        ZtTabWidget tabs(nullptr);
        // The first tab added becomes the current one, which is the tab that gets marked. The view
        // reports itself unmodified in all rows, so the marker follows the argument and not the
        // view.
        tabs.addTab(new FakeView(QStringLiteral("A"), false, &log), title);
        tabs.markCurrentModified(modified);
        QCOMPARE(tabs.tabText(0), expected);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the generated .moc has to be included
// after it. Without that the meta object would be missing at link time.
QTEST_MAIN(TestZtTabWidget)
#include "tst_zttabwidget.moc"
