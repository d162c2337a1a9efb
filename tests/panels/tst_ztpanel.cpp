// The panel base: body visibility, collapsed state, header state and maximum width for
// every (folded, collapsed, action) case at 96 and 144 DPI; header clicks while folded;
// a disabled body still folds away; the icon keeps its colours when disabled.
#include "startup.h"
#include "ztnavbar.h"
#include "ztpanel.h"

#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The smallest panel that fills the base's hooks. It calls init itself because init reaches the
// virtual functions below, which a base constructor could not dispatch to this class. The owner is
// set in the initialiser list, so initTitle can already use it.
class FakePanel : public ZtPanel
{
public:
    explicit FakePanel(QWidget* owner) : owner(owner) { init(); }
    // Counts calls of the hook. The state test sets it back to zero after its own preparations.
    int hideStatusCalls = 0;
    QSlider* slider = nullptr;

protected:
    void initTitle() override
    {
        iconPath = QStringLiteral(":/images/exposure.png");
        title = QStringLiteral("Exposure");
        // The header starts as a child of the owner and moves to the panel when the panel's layout
        // takes it in.
        header = new ZtNavBar(makeIcon(iconPath), title, owner);
    }
    void initWidgets() override
    {
        auto* layout = new QVBoxLayout;
        slider = new QSlider(Qt::Horizontal);
        layout->addWidget(slider);
        body = new QGroupBox;
        // setLayout hands both the layout and the slider to the body, which then owns them.
        body->setLayout(layout);
    }
    void onHideStatusChanged() override { ++hideStatusCalls; }

private:
    // Only passed on to the header; the panel itself stays without a parent.
    QWidget* owner;
};

QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

// Restores 96 DPI when a test row ends, whatever happened in it.
struct ScopedDpi {
    explicit ScopedDpi(int dpi) { applyScreenDpi(dpi); }
    ~ScopedDpi() { applyScreenDpi(96); }
};

} // namespace

// The core is the table in states, which crosses start state, action and resolution. The other
// tests cover the construction, a repeated click, a disabled body and the icon.
class TestZtPanel : public QObject
{
    Q_OBJECT

private slots:
    void construction()
    {
        QWidget owner;
        FakePanel panel(&owner);
        QVERIFY(!panel.parentWidget());
        QVERIFY(panel.autoFillBackground());
        QCOMPARE(panel.header->parentWidget(), &panel); // the layout took it over
        // The header must be the first item and the body the second, with no gap, so that they
        // look like one piece.
        QCOMPARE(panel.layout()->count(), 2);
        QCOMPARE(panel.layout()->itemAt(0)->widget(), panel.header);
        QCOMPARE(panel.layout()->itemAt(1)->widget(), panel.body);
        QCOMPARE(panel.layout()->spacing(), 0);
        QCOMPARE(panel.layout()->contentsMargins(), QMargins());
        QCOMPARE(panel.body->alignment(), Qt::Alignment(32));
        QCOMPARE(panel.styleSheet(), QString("color:rgb(38, 38, 38);"));
        QCOMPARE(panel.header->styleSheet(), QString("background-color: rgb(190, 190, 190);"));
        QVERIFY(!panel.isCollapsed());
        QVERIFY(!panel.isFolded());
    }

    // One rule runs through the table: the body shows when the panel is folded or not collapsed.
    // Folding hides the effect of collapsing but keeps the state, so unfolding a collapsed panel
    // hides the body again. The hook runs for header clicks on an unfolded panel and for nothing
    // else.
    void states_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("startFolded");
        QTest::addColumn<bool>("startCollapsed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("bodyVisible");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<bool>("folded");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("hideStatusCalls");

        struct Row {
            bool folded, collapsed;
            const char* action;
            bool bodyVisible, collapsedAfter, foldedAfter;
            int width96; // at 96 DPI; 144 DPI is one and a half times
            int calls;
        };
        const Row rows[] = {
            {false, false, "header click", false, true, false, 640, 1},
            {false, true, "header click", true, false, false, 640, 1},
            {true, false, "header click", true, false, true, 320, 0},
            {true, true, "header click", true, true, true, 320, 0},
            {false, false, "setFolded(true)", true, false, true, 320, 0},
            {false, true, "setFolded(true)", true, true, true, 320, 0},
            {true, false, "setFolded(false)", true, false, false, 640, 0},
            {true, true, "setFolded(false)", false, true, false, 640, 0},
            {false, false, "setFolded(false)", true, false, false, 640, 0},
            {false, true, "setFolded(false)", false, true, false, 640, 0},
            {true, true, "setFolded(true)", true, true, true, 320, 0},
            {false, false, "toggleFolded", true, false, true, 320, 0},
            {false, true, "toggleFolded", true, true, true, 320, 0},
            {true, false, "toggleFolded", true, false, false, 640, 0},
            {true, true, "toggleFolded", false, true, false, 640, 0},
        };
        // Every case runs at both resolutions. The width is multiplied before it is divided: 320 *
        // 144 / 96 is 480, whereas 144 / 96 first would round down to 1 and give 320.
        for (int dpi : {96, 144})
            for (const Row& r : rows)
                QTest::newRow(qPrintable(QString("%1 dpi, %2%3, %4")
                                             .arg(dpi)
                                             .arg(r.folded ? "folded" : "unfolded")
                                             .arg(r.collapsed ? " collapsed" : "")
                                             .arg(r.action)))
                    << dpi << r.folded << r.collapsed << QString(r.action) << r.bodyVisible
                    << r.collapsedAfter << r.foldedAfter << r.width96 * dpi / 96 << r.calls;
    }
    void states()
    {
        QFETCH(int, dpi);
        QFETCH(bool, startFolded);
        QFETCH(bool, startCollapsed);
        QFETCH(QString, action);
        QFETCH(bool, bodyVisible);
        QFETCH(bool, collapsed);
        QFETCH(bool, folded);
        QFETCH(int, maxWidth);
        QFETCH(int, hideStatusCalls);

        // Declared before the panel, so the panel is built at the row's resolution and is
        // destroyed before 96 DPI returns.
        ScopedDpi scopedDpi(dpi);
        QWidget owner;
        FakePanel panel(&owner);
        panel.show();
        // isVisible is false for any child of a window that is not shown, so the body checks need
        // the panel on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Collapsing comes before folding, so that a row with both starts collapsed underneath the
        // folded state.
        if (startCollapsed)
            panel.hideGroupBox();
        if (startFolded)
            panel.setFolded(true);
        // Reaching the start state may already have called the hook; only the action below is to
        // be counted.
        panel.hideStatusCalls = 0;

        // Folded rows send this click to a hidden button, and the table expects it to change
        // nothing.
        if (action == "header click")
            QTest::mouseClick(panel.header->collapseWidget(), Qt::LeftButton);
        else if (action == "setFolded(true)")
            panel.setFolded(true);
        else if (action == "setFolded(false)")
            panel.setFolded(false);
        else
            panel.toggleFolded();

        QCOMPARE(panel.body->isVisible(), bodyVisible);
        QCOMPARE(panel.isCollapsed(), collapsed);
        QCOMPARE(panel.isFolded(), folded);
        // Panel and header each answer for the folded state, and the two must agree after every
        // action.
        QCOMPARE(panel.header->isFolded(), folded);
        QCOMPARE(panel.header->collapseWidget()->isVisible(), !folded);
        QCOMPARE(panel.maximumWidth(), maxWidth);
        // 28 pixels at 96 DPI become 42 at 144.
        QCOMPARE(panel.header->maximumHeight(), 28 * dpi / 96);
        QCOMPARE(panel.hideStatusCalls, hideStatusCalls);
        // The icon follows the collapsed state alone, even while folding hides the button and
        // shows the body.
        const QString iconName = collapsed ? ":/images/expansion.png" : ":/images/collapse.png";
        QCOMPARE(imageOf(panel.header->collapseWidget()->icon()), imageOf(QIcon(iconName)));
    }

    void twoClicksReturn()
    {
        QWidget owner;
        FakePanel panel(&owner);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTest::mouseClick(panel.header->collapseWidget(), Qt::LeftButton);
        QTest::mouseClick(panel.header->collapseWidget(), Qt::LeftButton);
        QVERIFY(!panel.isCollapsed());
        QVERIFY(panel.body->isVisible());
        // Both directions call the hook, once per click.
        QCOMPARE(panel.hideStatusCalls, 2);
    }

    void disabledBodyStillCollapses()
    {
        QWidget owner;
        FakePanel panel(&owner);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Switches off the body's controls and leaves the header alone; otherwise the click below
        // could not fold the body away.
        panel.setBodyEnabled(false);
        QVERIFY(!panel.slider->isEnabled());
        QVERIFY(panel.header->isEnabled());
        QTest::mouseClick(panel.header->collapseWidget(), Qt::LeftButton);
        QVERIFY(panel.isCollapsed());
        QVERIFY(!panel.body->isVisible());
        // The body is hidden at this point, and enabling must reach its controls all the same.
        panel.setBodyEnabled(true);
        QVERIFY(panel.slider->isEnabled());
    }

    void iconKeepsColoursWhenDisabled()
    {
        const QIcon icon = ZtPanel::makeIcon(":/images/exposure.png");
        const QImage normal = icon.pixmap(24, 24, QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(24, 24, QIcon::Disabled).toImage();
        QCOMPARE(disabled, normal);
        // The counterpart: a plain icon does turn grey when disabled. Without this, the equality
        // above would prove nothing under a style that leaves disabled icons alone.
        const QImage greyed = QIcon(":/images/exposure.png").pixmap(24, 24, QIcon::Disabled).toImage();
        QVERIFY(greyed != normal);
    }
};

QTEST_MAIN(TestZtPanel)
#include "tst_ztpanel.moc"
