// Tool actions with a variant menu: choosing a variant changes the id and fires the
// action once, ticked, so an action group holding it reports it; the icon-only menu style.
#include "iconproxystyle.h"
#include "ztaction.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionMenuItem>
#include <QtTest>

namespace {

// A filled pixmap of 24 by 24, the size styleMetrics expects for PM_SmallIconSize, so the drawing
// test can look for exact colours at the icon's edges.
QIcon solidIcon(QColor colour)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

// Each slot builds its own action, menu or style, so the tests share no state and can run in any
// order. The variant test follows one choice from menu entry to action to group; the style tests
// compare IconProxyStyle with its base style and then read back painted pixels.
class TestZtAction : public QObject
{
    Q_OBJECT

private slots:
    void plainAction()
    {
        ZtAction action(7, nullptr);
        QCOMPARE(action.id, 7);
        QVERIFY(!action.menu());
    }

    void variantsAndChoice()
    {
        QActionGroup tools(nullptr);
        // Three ids but only two icons, so the last variant has to cope with a missing one. The
        // action's own id, 15, is also the first variant, which is why entry 0 is expected to
        // start ticked.
        auto* action = new ZtAction(15, {15, 16, 17}, {solidIcon(Qt::red), solidIcon(Qt::green)}, &tools);
        // An action that is not checkable never reports isChecked() as true, so the tick test
        // below depends on this.
        action->setCheckable(true);
        tools.addAction(action);
        QMenu* menu = action->menu();
        QVERIFY(menu);
        QVERIFY(dynamic_cast<IconProxyStyle*>(menu->style()));
        const QList<QAction*> entries = menu->actions();
        QCOMPARE(entries.size(), 3);
        QList<int> ids;
        for (QAction* e : entries) {
            QVERIFY(e->isCheckable());
            QVERIFY(e->text().isEmpty());
            ids << qobject_cast<ZtAction*>(e)->id;
        }
        QCOMPARE(ids, (QList<int>{15, 16, 17}));
        QVERIFY(entries.at(0)->isChecked());
        QVERIFY(!entries.at(1)->isChecked());
        QVERIFY(!entries.at(1)->icon().isNull());
        QVERIFY(entries.at(2)->icon().isNull()); // no icon given for it

        QSignalSpy fired(action, &QAction::triggered);
        QSignalSpy groupFired(&tools, &QActionGroup::triggered);
        bool checkedWhenFired = false;
        // The tick is sampled while the signal is being delivered. Reading isChecked() after
        // trigger() returns could not tell whether the action was ticked before or after it fired.
        connect(action, &QAction::triggered, this, [&] { checkedWhenFired = action->isChecked(); });
        entries.at(2)->trigger();
        QCOMPARE(action->id, 17);
        QCOMPARE(fired.count(), 1);
        QVERIFY(checkedWhenFired);
        QCOMPARE(groupFired.count(), 1);
        // The group must report the outer action, already carrying id 17, and not the menu entry
        // that was clicked.
        QCOMPARE(groupFired.at(0).at(0).value<QAction*>(), action);
        QVERIFY(entries.at(2)->isChecked());
        QVERIFY(!entries.at(0)->isChecked());
    }

    void styleMetrics()
    {
        QMenu menu;
        auto* style = new IconProxyStyle;
        // QWidget::setStyle() does not take ownership, so the menu is made the style's parent to
        // have it deleted.
        style->setParent(&menu);
        menu.setStyle(style);
        QCOMPARE(style->pixelMetric(QStyle::PM_SmallIconSize), 24);
        QStyleOptionMenuItem option;
        option.initFrom(&menu);
        // The expected size comes from the base style at run time, because menu item heights
        // differ between platforms and fonts.
        const QSize base =
            style->baseStyle()->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(10, 25), &menu);
        const QSize size = style->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(10, 25), &menu);
        QCOMPARE(size.height(), base.height());
        // Integer arithmetic, multiplied first: a base height of 25 gives 75 / 2 = 37.
        QCOMPARE(size.width(), base.height() * 3 / 2);
        // Content types other than menu items must pass through to the base style unchanged.
        const QSize other = style->sizeFromContents(QStyle::CT_PushButton, &option, QSize(10, 25), &menu);
        QCOMPARE(other,
                 style->baseStyle()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(10, 25), &menu));
    }

    void styleDrawsIconOnState_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QColor>("background");
        QTest::newRow("plain") << false << false << QColor(Qt::white);
        // The fills are translucent over white.
        QTest::newRow("checked") << false << true << QColor(199, 199, 199);
        QTest::newRow("selected") << true << false << QColor(85, 185, 252);
        // The same colour as the row above: on a selected item the tick adds nothing to the fill.
        QTest::newRow("selected and checked") << true << true << QColor(85, 185, 252);
    }
    void styleDrawsIconOnState()
    {
        QFETCH(bool, selected);
        QFETCH(bool, checked);
        QFETCH(QColor, background);
        IconProxyStyle style;
        QImage image(60, 30, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QStyleOptionMenuItem option;
        option.rect = QRect(0, 0, 60, 30);
        option.icon = solidIcon(Qt::red);
        option.checked = checked;
        option.state = selected ? QStyle::State_Selected : QStyle::State_None;
        option.text = "never drawn";
        {
            // The inner scope ends the painter before any pixel is read and before the image can
            // be destroyed.
            QPainter painter(&image);
            style.drawControl(QStyle::CE_MenuItem, &option, &painter);
        }
        // The bottom left corner lies inside the item but outside the icon, so it shows the bare
        // background fill.
        const QColor corner = image.pixelColor(0, 29);
        // Blending a translucent fill rounds each channel, hence the tolerance of 2.
        QVERIFY2(qAbs(corner.red() - background.red()) <= 2 &&
                     qAbs(corner.green() - background.green()) <= 2 &&
                     qAbs(corner.blue() - background.blue()) <= 2,
                 qPrintable(corner.name()));
        // Icon at x = (60 - 30 + 2) / 2 = 16, y = 1, 24 pixels.
        QCOMPARE(image.pixelColor(16, 1), QColor(Qt::red));
        // The icon's last pixel: 16 + 24 - 1 = 39 across and 1 + 24 - 1 = 24 down. Columns 15 and
        // 40 below are the first ones outside it.
        QCOMPARE(image.pixelColor(39, 24), QColor(Qt::red));
        QVERIFY(image.pixelColor(15, 10) != QColor(Qt::red));
        QVERIFY(image.pixelColor(40, 10) != QColor(Qt::red));
    }
};

QTEST_MAIN(TestZtAction)
#include "tst_ztaction.moc"
