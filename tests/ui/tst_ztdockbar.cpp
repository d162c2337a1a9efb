// The dock bar and the dock title: panel actions in call order, the pop-up that shows one
// panel at a time beside its action (moved up when it would reach below the bar), the
// second click that closes it, the histogram panel's notice, hiding the bar; the title's
// hide button.
#include "ztdockbar.h"
#include "ztdocktitle.h"
#include "ztnavbar.h"
#include "ztpanel.h"

#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A minimal panel whose height the test controls through a label of fixed height, so that a pop-up
// can be made to fit beside its action or to overrun the bar.
class SizedPanel : public ZtPanel
{
public:
    // init() runs from this constructor because virtual calls made during the base constructor
    // would not reach the overrides below. The overrides also read name and bodyHeight, which are
    // set by the time the body runs.
    SizedPanel(QString name, int bodyHeight) : name(name), bodyHeight(bodyHeight) { init(); }

protected:
    void initTitle() override
    {
        iconPath = QStringLiteral(":/images/wb.png");
        title = name;
        header = new ZtNavBar(makeIcon(iconPath), title, nullptr);
    }
    void initWidgets() override
    {
        auto* layout = new QVBoxLayout;
        auto* filler = new QLabel(name);
        filler->setFixedHeight(bodyHeight);
        layout->addWidget(filler);
        body = new QGroupBox;
        // setLayout() also makes the filler label a child of the group box, so it is deleted with
        // it.
        body->setLayout(layout);
    }

private:
    QString name;
    int bodyHeight;
};

// Stands in for the histogram panel: the bar tells it through this signal.
class HistogramLikePanel : public SizedPanel
{
    Q_OBJECT
public:
    HistogramLikePanel() : SizedPanel("Histogram", 40) {}
signals:
    // The class never emits this itself. The test's spy finds it by its text signature, so the
    // name and the int parameter must stay as they are.
    void histPanelHideStatusChanged(int type);
};

} // namespace

// Every test gets a new window and bar from init() and puts the panels it creates into the shared
// list, which cleanup() empties. A panel left out of that list may leak, since only a shown one is
// taken over by the pop-up.
class TestZtDockBar : public QObject
{
    Q_OBJECT

private:
    QMainWindow* window = nullptr;
    ZtDockBar* bar = nullptr;
    QList<ZtPanel*> panels;

private slots:
    void init()
    {
        window = new QMainWindow;
        window->resize(900, 600);
        bar = new ZtDockBar(window);
        window->addToolBar(Qt::LeftToolBarArea, bar);
        window->show();
        // The visibility and position checks need a window that is really on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup()
    {
        // The pop-up takes a shown panel over as its child; the rest belong to the test
        // (to the control panel in the program).
        QList<QPointer<ZtPanel>> alive;
        for (ZtPanel* p : panels)
            alive << p;
        // Deletes the bar, the pop-up and any panel the pop-up has taken over. The QPointers
        // collected beforehand turn null for those panels, so the loop below deletes only the
        // survivors; deleting null does nothing.
        delete window;
        for (const QPointer<ZtPanel>& p : alive)
            delete p.data();
        // The same test object runs all the slots, so stale pointers would otherwise reach the
        // next test.
        panels.clear();
    }

    void construction()
    {
        QCOMPARE(bar->orientation(), Qt::Vertical);
        QVERIFY(!bar->isMovable());
        QVERIFY(!bar->isFloatable());
        QCOMPARE(bar->allowedAreas(), Qt::LeftToolBarArea);
        QCOMPARE(bar->actions().size(), 3); // show, separator, anchor
        QVERIFY(!bar->actions().last()->isVisible());
        QCOMPARE(bar->popupWidget()->parentWidget(), window);
        QVERIFY(!bar->popupWidget()->isVisible());
    }

    void actionsKeepCallOrder()
    {
        panels << new SizedPanel("A", 30) << new SizedPanel("B", 30) << new SizedPanel("C", 30);
        // A null panel must be ignored: the count below is the 3 fixed actions plus 3 panels, 6
        // and not 7.
        bar->addPanelAction(nullptr);
        for (ZtPanel* p : panels)
            bar->addPanelAction(p);
        const QList<QAction*> all = bar->actions();
        QCOMPARE(all.size(), 6);
        // Positions 0 and 1 are the show action and the separator, so panel actions start at 2 and
        // are inserted ahead of the anchor.
        QCOMPARE(all.at(2)->text(), QString("A"));
        QCOMPARE(all.at(3)->text(), QString("B"));
        QCOMPARE(all.at(4)->text(), QString("C"));
        QVERIFY(!all.last()->isVisible()); // the anchor stays last
        for (QAction* a : bar->panelActions()) {
            QVERIFY(a->isCheckable());
            QVERIFY(!a->isChecked());
        }
    }

    void openCloseSwap()
    {
        panels << new SizedPanel("A", 30) << new SizedPanel("B", 30);
        for (ZtPanel* p : panels)
            bar->addPanelAction(p);
        QAction* a = bar->panelActions().at(0);
        QAction* b = bar->panelActions().at(1);

        a->trigger();
        QCOMPARE(bar->shownPanel(), panels.at(0));
        QVERIFY(bar->popupWidget()->isVisible());
        QVERIFY(panels.at(0)->isVisible());
        QVERIFY(a->isChecked());
        const QRect actionRect = bar->actionGeometry(a);
        // The pop-up is a child of the window, so the expected spot is mapped into window
        // coordinates: 2 pixels to the right of the bar, level with the top of the action.
        QCOMPARE(bar->popupWidget()->pos(), bar->mapTo(window, QPoint(bar->width() + 2, actionRect.top())));

        b->trigger(); // swaps
        QCOMPARE(bar->shownPanel(), panels.at(1));
        QVERIFY(!panels.at(0)->isVisible());
        QVERIFY(panels.at(1)->isVisible());
        QVERIFY(b->isChecked());
        QVERIFY(!a->isChecked());

        b->trigger(); // the second click closes
        QVERIFY(!bar->shownPanel());
        QVERIFY(!bar->popupWidget()->isVisible());
        QVERIFY(!b->isChecked());
        QVERIFY(!panels.at(1)->isVisible());
    }

    void tallPopupMovesUp()
    {
        // A body of 590 in a window 600 high cannot fit below its action. With the bar at full
        // height and the action's top at 60, for example, only 540 pixels would remain.
        panels << new SizedPanel("short", 20) << new SizedPanel("tall", 590);
        for (ZtPanel* p : panels)
            bar->addPanelAction(p);
        QAction* tall = bar->panelActions().at(1);
        tall->trigger();
        QWidget* popup = bar->popupWidget();
        // Confirms the precondition, since without an overrun the position checks below would say
        // nothing about moving up.
        QVERIFY(popup->height() > bar->height() - bar->actionGeometry(tall).top());
        const QPoint topLeft = popup->mapTo(window, QPoint());
        const QPoint barBottom = bar->mapTo(window, QPoint(0, bar->height()));
        // The pop-up moves just far enough for its bottom edge to meet the bar's.
        QCOMPARE(topLeft.y() + popup->height(), barBottom.y());
        QVERIFY(topLeft.y() < bar->mapTo(window, bar->actionGeometry(tall).topLeft()).y());
    }

    void histogramPanelIsTold()
    {
        auto* hist = new HistogramLikePanel;
        panels << new SizedPanel("A", 30) << hist;
        for (ZtPanel* p : panels)
            bar->addPanelAction(p);
        QSignalSpy spy(hist, SIGNAL(histPanelHideStatusChanged(int)));
        // Opening a different panel must not notify the histogram panel.
        bar->panelActions().at(0)->trigger();
        QCOMPARE(spy.count(), 0);
        // The first click swaps the histogram in and the second closes it, and each sends one
        // notice. Both carry 9, so the argument does not tell opening from closing.
        bar->panelActions().at(1)->trigger();
        bar->panelActions().at(1)->trigger();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), 9);
        QCOMPARE(spy.at(1).at(0).toInt(), 9);
    }

    void hideAndClear()
    {
        panels << new SizedPanel("A", 30) << new SizedPanel("B", 30);
        for (ZtPanel* p : panels)
            bar->addPanelAction(p);
        bar->panelActions().at(0)->trigger();
        QSignalSpy hidden(bar, &ZtDockBar::sideBarHidden);
        bar->actions().at(0)->trigger(); // the "show dock" action
        QCOMPARE(hidden.count(), 1);
        // The signal passes false although it reports that the bar has been hidden.
        QCOMPARE(hidden.at(0).at(0).toBool(), false);
        QVERIFY(!bar->isVisible());
        QVERIFY(!bar->shownPanel());
        QVERIFY(!bar->popupWidget()->isVisible());
        // Hiding the bar also closes the pop-up and unticks its action, so no action stays ticked
        // without a panel.
        for (QAction* a : bar->panelActions())
            QVERIFY(!a->isChecked());

        // The bar was hidden above and has to be visible again before a panel is opened beside it.
        bar->show();
        bar->panelActions().at(1)->trigger();
        // Called while a panel is open, to show that clearing closes the pop-up too. The panels
        // themselves must survive, because panel 1 is added again below.
        bar->clearPanels();
        QVERIFY(bar->panelActions().isEmpty());
        // Only the show action, the separator and the anchor remain.
        QCOMPARE(bar->actions().size(), 3);
        QVERIFY(!bar->shownPanel());
        QVERIFY(!bar->popupWidget()->isVisible());
        // New actions after a clear start over and open their own panels.
        bar->addPanelAction(panels.at(1));
        bar->panelActions().at(0)->trigger();
        QCOMPARE(bar->shownPanel(), panels.at(1));
    }

    void dockTitle()
    {
        // The title is built without a parent or a dock: its index, its fixed size hints and the
        // hide button's signal need neither.
        ZtDockTitle title(1, nullptr);
        QCOMPARE(title.index(), 1);
        QCOMPARE(title.sizeHint(), QSize(250, 20));
        QCOMPARE(title.minimumSizeHint(), QSize(250, 20));
        QSignalSpy spy(&title, &ZtDockTitle::hideDock);
        QTest::mouseClick(title.hideButton(), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(TestZtDockBar)
#include "tst_ztdockbar.moc"
