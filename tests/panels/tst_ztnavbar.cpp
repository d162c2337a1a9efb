// The panel header: every kind of click on it emits one request to toggle the body, none
// while folded; the pointing hand while the mouse is over it; the folded look.
#include "ztnavbar.h"
#include "zttoolbutton.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// QIcon has no equality operator, so icons are compared through their pixels, rendered at one
// fixed size.
QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

// A release as the window system delivers it: to the widget under the point, travelling
// to parents while nobody takes it.
void clickAt(QWidget* top, QPoint pos)
{
    // childAt passes over hidden children and returns null when the point meets no child, so a
    // folded-away button cannot receive the click and the window itself takes it instead.
    QWidget* target = top->childAt(pos);
    if (!target)
        target = top;
    // QTest expects positions in the target's own coordinates, not in those of the top widget.
    const QPoint local = target->mapFrom(top, pos);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, local);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, local);
}

void sendPlain(QObject* to, QEvent::Type type)
{
    // sendEvent delivers synchronously and takes no ownership, which is why an event on the stack
    // will do. It carries a type and no mouse position.
    QEvent event(type);
    QCoreApplication::sendEvent(to, &event);
}

} // namespace

// Each test builds its own bar, so folding never carries over. The override cursor is shared by
// the whole application, however, so a test that changes it must leave none behind for the next
// one.
class TestZtNavBar : public QObject
{
    Q_OBJECT

private slots:
    void clicks_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("folded");
        QTest::addColumn<int>("emitted");
        // Two fold states times three places make six rows. An unfolded header must emit once
        // wherever it is clicked, a folded one not at all.
        for (bool folded : {false, true})
            for (const char* where : {"title", "collapse button", "empty part"})
                QTest::newRow(qPrintable(QString("%1%2").arg(where, folded ? ", folded" : "")))
                    << QString(where) << folded << (folded ? 0 : 1);
    }
    void clicks()
    {
        QFETCH(QString, where);
        QFETCH(bool, folded);
        QFETCH(int, emitted);
        QWidget window;
        window.resize(640, 28);
        auto* bar = new ZtNavBar(QIcon(":/images/res.png"), "Capture", &window);
        bar->setGeometry(0, 0, 640, 28);
        window.show();
        // The window must be on screen first: childAt finds visible widgets only, and positions
        // count once the layout has run.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Folding comes before the spy is made, so the spy counts nothing but the click.
        // Processing events lets the pending layout move the title before its position is read.
        bar->setFolded(folded);
        QApplication::processEvents();
        QSignalSpy spy(bar, &ZtNavBar::switchHideStatus);

        QPoint pos;
        if (where == "title") {
            pos = bar->titleWidget()->mapTo(&window, bar->titleWidget()->rect().center());
        } else if (where == "collapse button") {
            // The hidden button still has a geometry, which gives the point to click. What
            // receives the click is whatever lies visible there.
            if (folded)
                QVERIFY(!bar->collapseWidget()->isVisible());
            pos = bar->collapseWidget()->mapTo(&window, bar->collapseWidget()->rect().center());
        } else {
            // Between the title (300 pixels) and the collapse button.
            pos = QPoint(bar->titleWidget()->geometry().right() + 20, 14);
            pos = bar->mapTo(&window, pos);
            // Guards the row itself: with a button under the point, this would repeat one of the
            // other two cases.
            QVERIFY(!qobject_cast<QAbstractButton*>(window.childAt(pos)));
        }
        clickAt(&window, pos);
        // An exact count also catches a click handled twice, once by a child and again by the
        // header.
        QCOMPARE(spy.count(), emitted);
    }

    void pointingHandWhileOver()
    {
        ZtNavBar bar(QIcon(":/images/res.png"), "Capture", nullptr);
        // overrideCursor returns null while no override is set, so this proves a clean start
        // before the bar sets its own.
        QVERIFY(!QGuiApplication::overrideCursor());
        sendPlain(&bar, QEvent::Enter);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        sendPlain(&bar, QEvent::Leave);
        QVERIFY(!QGuiApplication::overrideCursor());

        // Folded: no hand.
        bar.setFolded(true);
        sendPlain(&bar, QEvent::Enter);
        QVERIFY(!QGuiApplication::overrideCursor());
        sendPlain(&bar, QEvent::Leave);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Override cursors form a stack: each one set needs exactly one restore, whichever way the
    // mouse or the header goes away.
    void cursorNeverLeftBehind()
    {
        // Folded while the mouse is over the header: leaving still restores the cursor,
        // and a header destroyed under the mouse restores it too.
        {
            ZtNavBar bar(QIcon(":/images/res.png"), "Capture", nullptr);
            sendPlain(&bar, QEvent::Enter);
            bar.setFolded(true);
            sendPlain(&bar, QEvent::Leave);
            QVERIFY(!QGuiApplication::overrideCursor());
            // A second Leave with no Enter before it has nothing to restore and must change
            // nothing.
            sendPlain(&bar, QEvent::Leave);
            QVERIFY(!QGuiApplication::overrideCursor());
        }
        {
            // With a foreign cursor at the bottom both mistakes show: a missing restore leaves the
            // hand on top, one restore too many removes the wait cursor.
            QGuiApplication::setOverrideCursor(Qt::WaitCursor); // someone else's
            {
                ZtNavBar bar(QIcon(":/images/res.png"), "Capture", nullptr);
                sendPlain(&bar, QEvent::Enter);
                // Two Enters with no Leave between them must still be fully undone by the
                // destructor.
                sendPlain(&bar, QEvent::Enter);
            }
            QVERIFY(QGuiApplication::overrideCursor());
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            QGuiApplication::restoreOverrideCursor();
            QVERIFY(!QGuiApplication::overrideCursor());
        }
    }

    void foldedLook()
    {
        QWidget window;
        auto* bar = new ZtNavBar(QIcon(":/images/res.png"), "Capture", &window);
        bar->setGeometry(0, 0, 640, 28);
        window.resize(640, 28);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ZtToolButton* title = bar->titleWidget();
        // Enabled as it works, yet never taking the focus.
        QVERIFY(title->isEnabled());
        QCOMPARE(title->focusPolicy(), Qt::NoFocus);
        QCOMPARE(title->width(), 300);
        // The unfolded position is the reference for both later checks: folding must move the
        // title away from it, unfolding must bring it back exactly.
        const int leftX = title->mapTo(bar, QPoint()).x();
        QVERIFY(!title->icon().isNull());
        QVERIFY(bar->collapseWidget()->isVisible());

        bar->setFolded(true);
        QApplication::processEvents();
        QVERIFY(bar->isFolded());
        QVERIFY(title->icon().isNull());
        QVERIFY(!bar->collapseWidget()->isVisible());
        // In a bar 640 wide the middle is 320. The tolerance of 20 pixels leaves room for margins
        // and rounding.
        const int centre = title->mapTo(bar, QPoint()).x() + title->width() / 2;
        QVERIFY2(qAbs(centre - bar->width() / 2) < 20, qPrintable(QString::number(centre)));
        QVERIFY(title->mapTo(bar, QPoint()).x() > leftX + 100);

        bar->toggleFolded();
        QApplication::processEvents();
        QVERIFY(!bar->isFolded());
        QVERIFY(!title->icon().isNull());
        QVERIFY(bar->collapseWidget()->isVisible());
        QCOMPARE(title->mapTo(bar, QPoint()).x(), leftX);
    }

    void collapseIcon()
    {
        ZtNavBar bar(QIcon(":/images/res.png"), "Capture", nullptr);
        const QImage collapse = imageOf(QIcon(":/images/collapse.png"));
        const QImage expansion = imageOf(QIcon(":/images/expansion.png"));
        // Were the two pictures equal, or both missing from the resources and so empty, every
        // comparison below would pass without proving anything.
        QVERIFY(collapse != expansion);
        QCOMPARE(imageOf(bar.collapseWidget()->icon()), collapse);
        bar.updateCollapseIcon(true);
        QCOMPARE(imageOf(bar.collapseWidget()->icon()), expansion);
        bar.updateCollapseIcon(false);
        QCOMPARE(imageOf(bar.collapseWidget()->icon()), collapse);
    }
};

// Widgets need a QApplication, which this macro creates. The moc output is included after it
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestZtNavBar)
#include "tst_ztnavbar.moc"
