// The camera list: duplicates (same kind, exact name) numbered and other kinds kept, the
// layout of names between separators, clicks reporting kind, name and index, the
// placeholder that never reacts (mouse, keys or an accessibility client), and a clear made
// from inside a label's own click.
#include "ztcamlistpanel.h"
#include "ztlabel.h"

#include <QAccessible>
#include <QFrame>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// "S" for a separator, the text for a label.
QStringList layoutItems(ZtCamListPanel& panel)
{
    // Walks the layout in order, so n cameras give 2n + 1 entries with a separator at both ends.
    // QLabel inherits QFrame, which is why the label cast is tried before the frame cast. A frame
    // of another style becomes "?", so a wrong separator shows up in the comparison instead of
    // passing as "S".
    QStringList items;
    QVBoxLayout* layout = panel.listLayout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* w = layout->itemAt(i)->widget();
        if (auto* label = qobject_cast<ZtLabel*>(w))
            items << label->text();
        else if (auto* frame = qobject_cast<QFrame*>(w))
            items << (frame->frameStyle() == 0x34 ? "S" : "?");
    }
    return items;
}

// Labels sit at the odd places of the layout: row 0 at 1, row 1 at 3, with separators at 0, 2 and
// 4. The row must be listed, because the item is used without a null test.
ZtLabel* labelAt(ZtCamListPanel& panel, int row)
{
    return qobject_cast<ZtLabel*>(panel.listLayout()->itemAt(1 + 2 * row)->widget());
}

} // namespace

// Every test has a panel of its own, so rows and numbering start afresh and no order between the
// tests matters.
class TestZtCamListPanel : public QObject
{
    Q_OBJECT

private slots:
    void freshPanel()
    {
        QWidget owner;
        ZtCamListPanel panel(&owner);
        QCOMPARE(layoutItems(panel), QStringList{"S"});
        QVERIFY(panel.cameras().isEmpty());
    }

    void duplicates_data()
    {
        QTest::addColumn<QStringList>("adds"); // "name|kind|index"
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("two names") << QStringList{"A|1|0", "B|1|1"} << QStringList{"A|1|0", "B|1|1"};
        QTest::newRow("same kind and name numbered, each index kept")
            << QStringList{"A|1|0", "A|1|1", "A|1|2"} << QStringList{"A|1|0", "A (2)|1|1", "A (3)|1|2"};
        // The second "A" finds its plain name free and keeps it. The third would become "A (2)",
        // which the first entry already holds, so it moves on to "A (3)".
        QTest::newRow("a number already taken is skipped")
            << QStringList{"A (2)|1|0", "A|1|1", "A|1|2"} << QStringList{"A (2)|1|0", "A|1|1", "A (3)|1|2"};
        QTest::newRow("other kind kept")
            << QStringList{"A|1|0", "A|2|0", "A|3|0"} << QStringList{"A|1|0", "A|2|0", "A|3|0"};
        // Case and a trailing space make different names, so none of the three is numbered.
        QTest::newRow("names compare exactly")
            << QStringList{"Cam|1|0", "cam|1|1", "Cam |1|2"} << QStringList{"Cam|1|0", "cam|1|1", "Cam |1|2"};
    }

    void duplicates()
    {
        QFETCH(QStringList, adds);
        QFETCH(QStringList, listed);
        QWidget owner;
        ZtCamListPanel panel(&owner);
        for (const QString& a : adds) {
            const QStringList p = a.split('|');
            panel.addCamera(p[0], p[1].toInt(), p[2].toInt());
        }
        QStringList got;
        // Built from the panel's own list, while that list is compared with the table. Together
        // the two checks tie the labels on screen to the names after numbering, not to the names
        // passed in.
        QStringList expectLayout{"S"};
        for (const ZTCamList& e : panel.cameras()) {
            got << QString("%1|%2|%3").arg(e.name).arg(e.kind).arg(e.index);
            expectLayout << e.name << "S";
        }
        QCOMPARE(got, listed);
        QCOMPARE(layoutItems(panel), expectLayout);
    }

    void clicks()
    {
        QWidget owner;
        ZtCamListPanel panel(&owner);
        panel.addCamera("A", 1, 0);
        panel.addCamera("B", 2, 4);
        QSignalSpy clicked(&panel, &ZtCamListPanel::camClicked);
        // Row 1 carries index 4, so a signal that sent the row in place of the camera's index
        // would fail. The right click on the other row must add nothing to the count.
        QTest::mouseClick(labelAt(panel, 1), Qt::LeftButton);
        QTest::mouseClick(labelAt(panel, 0), Qt::RightButton);
        QCOMPARE(clicked.count(), 1);
        // The struct is ordered kind, name, index, unlike the arguments of addCamera(). The extra
        // parentheses keep the commas in the braces from splitting the macro's arguments.
        QCOMPARE(clicked.at(0).at(0).value<ZTCamList>(), (ZTCamList{2, "B", 4}));
    }

    void placeholderGivesNothing()
    {
        QWidget owner;
        ZtCamListPanel panel(&owner);
        // Kind 0 is what makes this entry the placeholder; its text plays no part in that.
        panel.addCamera("No camera", 0, 0);
        QSignalSpy clicked(&panel, &ZtCamListPanel::camClicked);
        ZtLabel* label = labelAt(panel, 0);
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(label, &enter);
        QVERIFY(label->styleSheet().isEmpty());
        // Neither by keys nor for an accessibility client: plain text without focus.
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        QTest::keyClick(label, Qt::Key_Return);
        QTest::keyClick(label, Qt::Key_Space);
        QCOMPARE(clicked.count(), 0);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::StaticText);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("No camera"));
        QVERIFY(!iface->state().focusable);
        QVERIFY(!iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The action is invoked although it is not offered, as a client may do without asking for
        // the names first. Events are processed before counting so that a click posted for later
        // would be seen too.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
        QCOMPARE(clicked.count(), 0);
    }

    void hoverStyles()
    {
        QWidget owner;
        ZtCamListPanel panel(&owner);
        panel.addCamera("A", 3, 0);
        ZtLabel* label = labelAt(panel, 0);
        QVERIFY(label->styleSheet().isEmpty());
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(label, &enter);
        QCOMPARE(label->styleSheet(), QString("QLabel{color:rgb(0, 100, 255); text-decoration: underline}"));
        QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        // Leaving sets an explicit colour instead of emptying the style sheet. An empty sheet
        // therefore means the label was never styled by hovering, which is what the placeholder
        // test relies on.
        QCOMPARE(label->styleSheet(), QString("color:rgb(38, 38, 38);"));
        QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);
    }

    void clearLeavesOneSeparator()
    {
        QWidget owner;
        ZtCamListPanel panel(&owner);
        panel.addCamera("A", 1, 0);
        panel.addCamera("B", 1, 1);
        // The guarded pointer becomes null when the label is destroyed. The clear takes the label
        // out of the layout at once, but its deletion waits for the deferred-delete events sent
        // below.
        QPointer<ZtLabel> old = labelAt(panel, 0);
        panel.clearCameras();
        QCOMPARE(layoutItems(panel), QStringList{"S"});
        QVERIFY(panel.cameras().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        panel.addCamera("C", 1, 0);
        // Row numbers start again at 0 after a clear. Had the counting gone on, the new label
        // would report a row that no longer matches the list.
        QCOMPARE(labelAt(panel, 0)->row(), 0);
        QSignalSpy clicked(&panel, &ZtCamListPanel::camClicked);
        QTest::mouseClick(labelAt(panel, 0), Qt::LeftButton);
        QCOMPARE(clicked.at(0).at(0).value<ZTCamList>().name, QString("C"));
    }

    // Opening a camera can show a failure box; a hot plug during it re-lists the cameras.
    // The clicked label must survive until its click has returned.
    void clearDuringTheClick()
    {
        QWidget owner;
        ZtCamListPanel panel(&owner);
        panel.show();
        panel.addCamera("A", 1, 0);
        QPointer<ZtLabel> clickedLabel = labelAt(panel, 0);
        // Runs inside the click, so the label that sent it is still on the call stack here. A
        // QVERIFY that fails returns from this lambda only, but the failure is still recorded for
        // the test.
        connect(&panel, &ZtCamListPanel::camClicked, this, [&](ZTCamList) {
            panel.clearCameras();
            panel.addCamera("A", 1, 0);
            // What a message box's event loop would do meanwhile, deferred deletes included.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            QVERIFY(!clickedLabel.isNull());
        });
        QTest::mouseClick(clickedLabel, Qt::LeftButton);
        // The click has returned, so the old label may go now. What remains in the layout is the
        // label added during the click, under the same unnumbered name because the list had been
        // emptied first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(clickedLabel.isNull());
        QCOMPARE(layoutItems(panel), (QStringList{"S", "A", "S"}));
    }
};

QTEST_MAIN(TestZtCamListPanel)
#include "tst_ztcamlistpanel.moc"
