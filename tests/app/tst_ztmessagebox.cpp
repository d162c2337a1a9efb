// The message box: button order and texts for every flag combination in use, the
// default button, and the flag returned for a click, Enter, Escape and closing.
#include "ztmessagebox.h"

#include "textdictionary.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// findChildren follows the child list, not the layout, hence the sort by x. Positions mean
// something only once the layout has run, so callers that rely on the order show the box first.
QList<ZtMessageButton*> buttonsOf(const ZtMessageBox& box)
{
    // Left to right as laid out.
    QList<ZtMessageButton*> list = box.findChildren<ZtMessageButton*>();
    std::sort(list.begin(), list.end(),
              [](ZtMessageButton* a, ZtMessageButton* b) { return a->geometry().x() < b->geometry().x(); });
    return list;
}

QList<int> flagsOf(const ZtMessageBox& box)
{
    QList<int> flags;
    for (ZtMessageButton* b : buttonsOf(box))
        flags << b->flag;
    return flags;
}

// Runs the box and acts on it once it shows.
int runWith(ZtMessageBox& box, std::function<void()> action)
{
    // The timer has to be started before execute(), which returns only when the box ends. A zero
    // timeout fires once the event loop runs. The action must end the box, or the test hangs. With
    // the box as context, the action is dropped if the box is destroyed first.
    QTimer::singleShot(0, &box, std::move(action));
    return box.execute();
}

} // namespace

class TestZtMessageBox : public QObject
{
    Q_OBJECT

private:
    // The fixture for all tests of the class. Some labels are general texts and others belong to a
    // dialog item, whose key has the form "dialog id.item id".
    TextDictionary texts{{"ids_yes", "Yes"},
                         {"ids_no", "No"},
                         {"IDD_PROMTSAVE.yes", "Yes to all"},
                         {"IDD_PROMTSAVE.no", "No to all"},
                         {"IDD_SFT.con", "Continue"},
                         {"ids_cancel", "Cancel"},
                         {"ids_ok", "OK"},
                         {"IDD_SFT.res", "Re-select"}};

private slots:
    // Has to happen before the first box is built, since a box takes its labels from the
    // dictionary in its constructor.
    void initTestCase() { setTextDictionary(&texts); }
    // The global pointer must not outlive texts, which is a member of this object.
    void cleanupTestCase() { setTextDictionary(nullptr); }

    void buttonOrder_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<int>>("flags");
        QTest::newRow("OK") << 128 << QStringList{"OK"} << QList<int>{128};
        QTest::newRow("OK and Cancel") << 192 << QStringList{"Cancel", "OK"} << QList<int>{64, 128};
        // Here 67 is 64 + 2 + 1. The order on screen is fixed and does not follow the bit values:
        // Yes (2) stands before No (1), and Re-select (32) comes last in the row with all flags.
        QTest::newRow("Yes No Cancel") << 67 << QStringList{"Yes", "No", "Cancel"} << QList<int>{2, 1, 64};
        QTest::newRow("save prompt for several")
            << 79 << QStringList{"Yes", "No", "Yes to all", "No to all", "Cancel"}
            << QList<int>{2, 1, 8, 4, 64};
        QTest::newRow("Continue Cancel Re-select")
            << 112 << QStringList{"Continue", "Cancel", "Re-select"} << QList<int>{16, 64, 32};
        QTest::newRow("Yes") << 2 << QStringList{"Yes"} << QList<int>{2};
        QTest::newRow("Yes No") << 3 << QStringList{"Yes", "No"} << QList<int>{2, 1};
        QTest::newRow("none") << 0 << QStringList{} << QList<int>{};
        // Of these three bits only 128 names a button. The higher ones are ignored and add no
        // empty button.
        QTest::newRow("bits above the low eight")
            << (256 | 1024 | 128) << QStringList{"OK"} << QList<int>{128};
        QTest::newRow("all") << 255 << QStringList{"Yes",      "No",     "Yes to all", "No to all",
                                                   "Continue", "Cancel", "OK",         "Re-select"}
                             << QList<int>{2, 1, 8, 4, 16, 64, 128, 32};
    }
    void buttonOrder()
    {
        QFETCH(int, buttons);
        QFETCH(QStringList, labels);
        ZtMessageBox box(nullptr, QStringLiteral("Question"), buttons, 128);
        // Showing the box runs the layout, without which the positions read below would not be
        // valid.
        box.show();
        QStringList shown;
        for (ZtMessageButton* b : buttonsOf(box)) {
            shown << b->text();
            QVERIFY(b->minimumWidth() >= 80);
        }
        QCOMPARE(shown, labels);
        QTEST(flagsOf(box), "flags");
        // The buttons sit at the right end of the row.
        if (!labels.isEmpty()) {
            const QRect last = buttonsOf(box).last()->geometry();
            // The 20 pixels leave room for the margin of the layout.
            QVERIFY(last.right() >= box.width() - 20);
        }
    }

    void defaultButton_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultFlag");
        QTest::newRow("OK") << 128 << 128;
        QTest::newRow("OK and Cancel, OK") << 192 << 128;
        QTest::newRow("Yes No Cancel, Yes") << 67 << 2;
        QTest::newRow("save prompt, Yes") << 79 << 2;
        QTest::newRow("Continue Cancel Re-select, Continue") << 112 << 16;
        // The default flag 128 has no button in 3 (2 + 1), so no button may become the default.
        QTest::newRow("Yes No, default not among them") << 3 << 128;
        QTest::newRow("Yes, default not among them") << 2 << 128;
    }
    void defaultButton()
    {
        QFETCH(int, buttons);
        QFETCH(int, defaultFlag);
        ZtMessageBox box(nullptr, QStringLiteral("Question"), buttons, defaultFlag);
        const bool among = buttons & defaultFlag;
        // Auto-default has to be off for the others, because QDialog lets Enter press an
        // auto-default button that has the focus.
        for (ZtMessageButton* b : buttonsOf(box))
            QCOMPARE(b->autoDefault(), b->flag == defaultFlag);

        // Enter activates the default button; without one it does nothing.
        const int result = runWith(box, [&box] {
            // The window may have no focus, for example on a platform without a window manager.
            // The key then goes to the box itself, which passes Enter on to its default button.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &box;
            QTest::keyClick(target, Qt::Key_Return);
            // Still visible means that Enter did nothing. Closing ends the loop and gives 64, the
            // value expected when the default is not among the buttons.
            if (box.isVisible())
                box.close();
        });
        QCOMPARE(result, among ? defaultFlag : 64);
    }

    void clickReturnsFlag_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::newRow("save prompt") << 79;
        QTest::newRow("Continue Cancel Re-select") << 112;
        QTest::newRow("OK and Cancel") << 192;
        QTest::newRow("Yes No") << 3;
    }
    void clickReturnsFlag()
    {
        QFETCH(int, buttons);
        // A probe box reveals the flags from left to right. It lives only inside the lambda, so it
        // is gone before the boxes under test open.
        const QList<int> flags = [&] {
            ZtMessageBox probe(nullptr, QString(), buttons, 0);
            probe.show();
            return flagsOf(probe);
        }();
        for (int i = 0; i < flags.size(); ++i) {
            // A click ends the box, so each button gets a new one. The default is always the first
            // button, so for the others the result has to come from the click and not from the
            // default.
            ZtMessageBox box(nullptr, QStringLiteral("Question"), buttons, flags.first());
            const int result =
                runWith(box, [&box, i] { QTest::mouseClick(buttonsOf(box).at(i), Qt::LeftButton); });
            QCOMPARE(result, flags.at(i));
        }
    }

    // Escape and closing return 64, the flag of Cancel, even where no Cancel button exists: 128
    // has only OK, 3 only Yes and No, and 0 has none.
    void rejectReturnsCancel_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape on OK") << 128 << true;
        QTest::newRow("close on OK") << 128 << false;
        QTest::newRow("Escape on Yes No") << 3 << true;
        QTest::newRow("close without buttons") << 0 << false;
        QTest::newRow("Escape without buttons") << 0 << true;
    }
    void rejectReturnsCancel()
    {
        QFETCH(int, buttons);
        QFETCH(bool, escape);
        ZtMessageBox box(nullptr, QStringLiteral("Message"), buttons, 128);
        const int result = runWith(box, [&box, escape] {
            if (escape)
                QTest::keyClick(&box, Qt::Key_Escape);
            else
                box.close();
        });
        QCOMPARE(result, 64);
    }

    void otherSenderStoresNothing()
    {
        // A click that does not come from a message button ends the box without a flag.
        ZtMessageBox box(nullptr, QStringLiteral("Message"), 128, 128);
        // Declared after box, so it is destroyed first and leaves the box's child list. In the
        // other order the box would delete an object that lives on the stack.
        QPushButton plain(&box);
        connect(&plain, &QPushButton::clicked, &box, &ZtMessageBox::messageBtnClicked);
        // The result 0 differs from the 64 of a rejected box, so a caller can tell the two apart.
        QCOMPARE(runWith(box, [&plain] { plain.click(); }), 0);
    }

    void appearance()
    {
        const QString longText = QString("A rather long message that has to wrap. ").repeated(8);
        ZtMessageBox box(nullptr, longText, 192, 128);
        // Same buttons as the long box, so any difference in size comes from the text alone.
        ZtMessageBox shortBox(nullptr, QStringLiteral("Short"), 192, 128);
        QCOMPARE(box.windowTitle(), QStringLiteral("Mirelva"));
        QVERIFY(!(box.windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(!(box.windowFlags() & Qt::WindowMaximizeButtonHint));
        QLabel* label = box.findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), longText);
        QVERIFY(label->wordWrap());
        QCOMPARE(label->minimumWidth(), 320);
        QCOMPARE(label->alignment(), Qt::AlignJustify | Qt::AlignVCenter);
        QVERIFY(box.findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly));
        // Fixed to the size of its contents: the long text wraps into a taller box.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QCOMPARE(box.size(), box.sizeHint());
        QVERIFY(box.height() > shortBox.height());
        // Together with the check on the height, this shows that the long text grew downwards and
        // not sideways.
        QVERIFY(box.width() < 2 * shortBox.width());
    }

    // A path or name holding markup, given to a message as outside text, shows as it was
    // typed: no tag is dropped or obeyed, no entity replaced, spaces and lines kept.
    void markupShowsAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold tag") << QStringLiteral("The file /tmp/<b>scan</b>.png could not be saved.");
        QTest::newRow("whole message") << QStringLiteral("<h1>/data/a&amp;b.tif</h1>");
        QTest::newRow("image tag") << QStringLiteral("/home/u/<img src=x>.jpg");
        QTest::newRow("escaped tag, two lines") << QStringLiteral("&lt;b&gt;  two  spaces\nsecond line");
        QTest::newRow("plain with ampersand") << QStringLiteral("/data/a & b.tif");
    }
    void markupShowsAsTyped()
    {
        QFETCH(QString, text);
        // The accessible name of the label holds the text as displayed, with markup resolved,
        // whereas label->text() would return the source. A missing label gives a fixed text that
        // matches no row, so the comparison fails instead of crashing.
        const auto shownBy = [](const QString& message) {
            ZtMessageBox box(nullptr, message, 128, 128);
            QLabel* label = box.findChild<QLabel*>();
            box.show();
            QAccessibleInterface* shown = label ? QAccessible::queryAccessibleInterface(label) : nullptr;
            return shown ? shown->text(QAccessible::Name) : QStringLiteral("(no label)");
        };
        QCOMPARE(shownBy(plainMessage(text)), text);
        // Put into a text of the program's as a value, plain or markup.
        QCOMPARE(shownBy(formatMessage(QStringLiteral("Saved to %s."), text)), QStringLiteral("Saved to %1.").arg(text));
        // Here the program's text is markup itself: its p and b tags are obeyed and disappear from
        // the shown text, while tags inside the value stay visible.
        QCOMPARE(shownBy(formatMessage(QStringLiteral("<p>Saved to <b>%s</b>."), text)),
                 QStringLiteral("Saved to %1.").arg(text));
    }

    // The program's own markup shows as laid out: paragraphs and a link, no tags.
    void programMarkupIsLaidOut()
    {
        ZtMessageBox box(nullptr, QStringLiteral("<p>First<p><a href = x.example >x.example</a>"), 128, 128);
        QLabel* label = box.findChild<QLabel*>();
        QVERIFY(label);
        box.show();
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(label);
        QVERIFY(shown);
        // The second paragraph starts a new line, and of the link only its text remains, although
        // the address is unquoted and has spaces around the equals sign.
        QCOMPARE(shown->text(QAccessible::Name), QStringLiteral("First\nx.example"));
    }

    void missingTextStillWorks()
    {
        TextDictionary empty;
        setTextDictionary(&empty);
        ZtMessageBox box(nullptr, QStringLiteral("Message"), 128, 128);
        // The empty dictionary is needed only while the constructor runs. It is replaced before
        // the checks, because a failing QCOMPARE returns at once and would leave the global
        // pointer on a destroyed local.
        setTextDictionary(&texts);
        QCOMPARE(buttonsOf(box).size(), 1);
        QCOMPARE(buttonsOf(box).first()->text(), QString());
        // The result depends on the flag of the button, not on its label, so a button without text
        // still returns 128.
        QCOMPARE(runWith(box, [&box] { buttonsOf(box).first()->click(); }), 128);
    }
};

QTEST_MAIN(TestZtMessageBox)
#include "tst_ztmessagebox.moc"
