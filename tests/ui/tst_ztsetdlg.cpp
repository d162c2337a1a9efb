// The settings dialog: its pages and buttons, the language list's exact matching, the
// locked column items, shape defaults and edits, stitching ids with out-of-range values,
// the size taken from the font, and the main window's push and take-back around a run, with
// what OK changed written at once.
#include "appidentity.h"
#include "mainwindow.h"
#include "measuretools.h"
#include "modalanswers.h"
#include "shapenames.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztcalibmanagerpanel.h"
#include "ztmeasureitem.h"
#include "ztmeasurebar.h"
#include "ztmeasureinfo.h"
#include "ztsetdlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest>

using namespace TestSupport;

// init() and cleanup() run around each test, so every one gets fresh settings, while the
// dictionary is loaded once for them all. The last test depends on this: it begins by expecting no
// stored StitchPrecision.
class TestZtSetDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Registering the dictionary before it is filled works because the program keeps its
        // address. The shipped English file supplies the texts, so expected labels are looked up
        // by key and not spelled out.
        setTextDictionary(&dictionary);
        loadLanguageFile(dictionary, sourceDirectory() + "/i18n/en.xml", LanguageMerge::Replace);
    }
    void init() { settings = std::make_unique<TemporarySettings>(); }
    void cleanup() { settings.reset(); }

    void pagesAndButtons()
    {
        ZtSetDlg dialog;
        QCOMPARE(dialog.pages->count(), 6);
        QCOMPARE(dialog.pageButtons->buttons().size(), 6);
        QVERIFY(dialog.pageButtons->button(0)->isChecked());
        // A button's id in the group is also the index of its page: 4 must bring up the
        // calibration page.
        dialog.pageButtons->button(4)->click();
        // QCOMPARE needs both sides to have the same type, hence the cast to the base class.
        QCOMPARE(dialog.pages->currentWidget(), static_cast<QWidget*>(dialog.calibrationPage));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        const int h = QFontMetrics(dialog.font()).height();
        // The multiplication comes before the division, and the order matters for odd heights: h =
        // 15 gives 315 * 7 / 2 = 1102 by 315 * 5 / 2 = 787. Equal minimum and maximum sizes then
        // keep the user from resizing the dialog.
        QCOMPARE(dialog.size(), QSize(21 * h * 7 / 2, 21 * h * 5 / 2));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    }

    // Only the languages whose file is there are offered, in the table's order, after
    // "Default"; a file of no listed language and a folder of a file's name add nothing.
    void languagesListedByTheirFile()
    {
        QTemporaryDir folder;
        for (const char* name : {"en.xml", "de.xml", "bg.xml", "xx.xml"}) {
            // Opening for writing creates an empty file, which is enough: the list goes by the
            // file's presence, not its content.
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(folder.path()).mkdir("fr.xml"));
        ZtLangPanel page(nullptr, folder.path());
        QStringList texts;
        for (QRadioButton* button : page.buttons)
            texts << button->text();
        // German was created before Bulgarian but comes after it here, so the order is that of the
        // table and not of the folder.
        QCOMPARE(texts, (QStringList{lookupString("ids_default"), "English", "Bulgarian (Български)",
                                     "German (Deutsch)"}));

        // The files this program ships: English alone.
        ZtLangPanel shipped(nullptr, sourceDirectory() + "/i18n");
        QCOMPARE(shipped.buttons.size(), 2);
        QCOMPARE(shipped.buttons.at(1)->text(), QString("English"));
        shipped.setLanguage("de"); // not offered: nothing is chosen
        QCOMPARE(shipped.language(), QString());
    }

    void languagesMatchExactly()
    {
        QTemporaryDir folder;
        QFile file(folder.filePath("bg.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        ZtLangPanel page(nullptr, folder.path());
        // A page nobody has set yet has no button checked and reports an empty code, not "def".
        QCOMPARE(page.language(), QString());
        // The entry has to be the language whose file was created above. If the table is
        // reordered, this index must follow, or the page won't offer the code.
        const QString code = QString::fromLatin1(languageTable[3].code);
        page.setLanguage(code);
        QCOMPARE(page.language(), code);
        // Flips the case whichever way the table spells the code: "bg" is tried as "BG".
        page.setLanguage(code.toUpper() == code ? code.toLower() : code.toUpper());
        QCOMPARE(page.language(), code); // another case is no match: nothing changes
        page.setLanguage("xx-unknown");
        QCOMPARE(page.language(), code);
        // "def" stands for the first button and needs no language file.
        page.setLanguage("def");
        QCOMPARE(page.language(), QString("def"));
        QCOMPARE(page.buttons.first()->text(), lookupString("ids_default"));
    }

    void columnItems()
    {
        ZtOptionPanel page;
        QCOMPARE(page.list->count(), 19);
        // The first three columns are locked: a click leaves them ticked, while item 3 below
        // toggles with every click.
        for (int i : {0, 1, 2}) {
            page.onItemClicked(page.list->item(i));
            QCOMPARE(page.list->item(i)->checkState(), Qt::Checked);
        }
        page.onItemClicked(page.list->item(3));
        QCOMPARE(page.list->item(3)->checkState(), Qt::Unchecked);
        page.onItemClicked(page.list->item(3));
        QCOMPARE(page.list->item(3)->checkState(), Qt::Checked);
        QList<bool> states;
        for (int i = 0; i < 19; ++i)
            states << true;
        states[9] = false;
        // The 18 values include the false at 9, so a list that was applied in part would show
        // there. The page takes a full list of 19 or none of it.
        page.setColumnStates(states.mid(0, 18)); // wrong length: nothing
        QVERIFY(page.columnStates().at(9));
        page.setColumnStates(states);
        QCOMPARE(page.columnStates(), states);
    }

    void shapeDefaultsAndEdits()
    {
        ZtShapeSetPanel page;
        QList<ShapeProperty> pushed;
        // One entry for each of the 25 shape types, with index equal to its position. Gold and
        // width 2 differ from the defaults checked later, so a value left over from here can't
        // pass for a default.
        for (int type = 0; type < 25; ++type) {
            ShapeProperty p;
            p.index = type;
            p.penWidth = 2;
            p.penStyle = 1;
            p.color = QColor("gold");
            pushed << p;
        }
        page.setShapeProperties(pushed);
        // Filling the editors may not count as an edit by the user, or loading would alter the
        // values just loaded.
        QCOMPARE(page.shapeProperties().at(7).penWidth, 2); // loading changes nothing
        QCOMPARE(page.shapeProperties().at(7).color, QColor("gold"));
        // Type 6 is read back as well, to show that an editor writes to its own type alone.
        page.editorOf(7)->widthItem->setPenWidth(5);
        QCOMPARE(page.shapeProperties().at(7).penWidth, 5);
        QCOMPARE(page.shapeProperties().at(6).penWidth, 2);
        // The defaults replace all 25 entries, including the width of 5 just set on type 7, and
        // the colour depends on the type: blue for 0, red for 5.
        page.onDefBtnClicked();
        QCOMPARE(page.shapeProperties().size(), 25);
        QCOMPARE(page.shapeProperties().at(0).color, QColor("blue"));
        QCOMPARE(page.shapeProperties().at(5).color, QColor("red"));
        QCOMPARE(page.shapeProperties().at(5).penWidth, 0);
        QCOMPARE(page.shapeProperties().at(5).penStyle, 0);
    }

    void stitchIds()
    {
        ZtStitchSetPanel page;
        // These serve as input too: stitchOptions() leaves an argument as it was when nothing is
        // chosen for it, so the caller must pass in its current values.
        int precision = 3, threshold = 2;
        page.setStitchOptions(9, -1); // first fill out of range: nothing chosen
        page.stitchOptions(precision, threshold);
        QCOMPARE(precision, 3); // the old values stay
        QCOMPARE(threshold, 2);
        page.setStitchOptions(1, 4);
        page.stitchOptions(precision, threshold);
        QCOMPARE(precision, 1);
        QCOMPARE(threshold, 4);
        // The two values are handled apart: 7 is refused and precision keeps its earlier 1, while
        // the valid threshold 0 is taken.
        page.setStitchOptions(7, 0);
        page.stitchOptions(precision, threshold);
        QCOMPARE(precision, 1);
        QCOMPARE(threshold, 0);
    }

    void mainWindowTakesValuesOnlyOnOk()
    {
        MainWindow window;
        window.calibrations = {{"10X", 1e6, 2}, {"40X", 4e6, 3}};
        // The list was assigned directly to the window, so the tool bar has to be filled by hand
        // to match it.
        window.measureBar->setMagnifications(window.calibrations);
        // onSetting() does not return until the dialog is closed, so the answer has to be in place
        // before the call.
        ModalAnswers answers;
        // Clear the calibrations and untick a column, then cancel: nothing changes.
        answers.add([](QWidget* w) {
            auto* dialog = qobject_cast<ZtSetDlg*>(w);
            dialog->calibrationPage->setCalibrations({});
            dialog->optionPage->onItemClicked(dialog->optionPage->list->item(9));
            dialog->reject();
        });
        window.onSetting();
        QCOMPARE(window.calibrations.size(), 2);
        QVERIFY(window.measureStates.at(9));
        // The same with OK: the window, the table and the tool bar follow. (The dialog is
        // the same object again, so a fresh answerer sees it.)
        ModalAnswers again;
        again.add([](QWidget* w) {
            auto* dialog = qobject_cast<ZtSetDlg*>(w);
            dialog->calibrationPage->setCalibrations({{"4X", 4e5, 2}});
            // The click toggles, so this also shows that the cancelled untick was dropped. Had the
            // reused dialog kept it, column 9 would be ticked again here and the check on
            // measureStates would fail.
            dialog->optionPage->onItemClicked(dialog->optionPage->list->item(9));
            dialog->stitchPage->setStitchOptions(4, 1);
            dialog->shapePage->onDefBtnClicked();
            dialog->accept();
        });
        window.onSetting();
        QCOMPARE(again.unexpected(), 0);
        QCOMPARE(window.calibrations.size(), 1);
        // One calibration plus the "NA" entry.
        QCOMPARE(window.measureBar->magnificationCombo->count(), 2);
        QVERIFY(!window.measureStates.at(9));
        QVERIFY(window.measureInfo->table()->isColumnHidden(9));
        QCOMPARE(window.stitchPrecision, 4);
        QCOMPARE(window.stitchThreshold, 1);
        QCOMPARE(window.shapeProperties.at(0).color, QColor("blue"));
    }

    void okWritesWhatChangedAtOnce()
    {
        MainWindow window;
        // The clicks below go to real buttons, so the window has to be on screen first.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Makes a new reader for each check, held by pointer because QSettings can't be copied.
        // Objects on the same settings within one process see each other's values at once, so the
        // checks need no sync().
        const auto store = [] {
            return std::make_unique<QSettings>(QString::fromLatin1(makerName()),
                                               QString::fromLatin1(productName()));
        };
        QVERIFY(!store()->contains("StitchPrecision"));
        QWidget* optionButton = nullptr;
        // The test does not assume which tool bar holds the action: widgetForAction() gives null
        // for those without it.
        for (QToolBar* bar : window.findChildren<QToolBar*>())
            if (QWidget* w = bar->widgetForAction(window.optionAction))
                optionButton = w;
        QVERIFY(optionButton);
        // Finds a button by its translated text, so it needs the dictionary loaded in
        // initTestCase(). The cast on the last return gives both returns the same type, which the
        // lambda's deduced result requires.
        const auto button = [](QWidget* dialog, const char* key) {
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == lookupString(key))
                    return b;
            return static_cast<QPushButton*>(nullptr);
        };

        // A stitching precision chosen and the dialog left with Cancel: nothing written.
        ModalAnswers cancelled;
        cancelled.add([&](QWidget* w) {
            auto* dialog = qobject_cast<ZtSetDlg*>(w);
            QTest::mouseClick(dialog->stitchPage->precisionGroup->button(3), Qt::LeftButton);
            QTest::mouseClick(button(dialog, "ids_cancel"), Qt::LeftButton);
        });
        QTest::mouseClick(optionButton, Qt::LeftButton);
        // Keeps the event loop running until the dialog has been answered, so the check holds even
        // if the dialog opens after the click has returned.
        QTRY_COMPARE(cancelled.shown(), 1);
        QVERIFY(!store()->contains("StitchPrecision"));

        // The same with OK: written at once, while the window stays open; what did not
        // change is not.
        ModalAnswers accepted;
        accepted.add([&](QWidget* w) {
            auto* dialog = qobject_cast<ZtSetDlg*>(w);
            // The choice is made again because Cancel must have discarded the first one.
            QTest::mouseClick(dialog->stitchPage->precisionGroup->button(3), Qt::LeftButton);
            QTest::mouseClick(button(dialog, "ids_ok"), Qt::LeftButton);
        });
        QTest::mouseClick(optionButton, Qt::LeftButton);
        QTRY_COMPARE(accepted.shown(), 1);
        QCOMPARE(accepted.unexpected(), 0);
        QCOMPARE(window.stitchPrecision, 3);
        QCOMPARE(store()->value("StitchPrecision").toInt(), 3);
        // Precision alone was changed, but the two stitching values are written as a pair. The
        // keys below belong to other groups and must still be absent; the key is passed as the
        // message, so a failure names it.
        QVERIFY(store()->contains("StitchThreshold"));
        for (const char* untouched : {"SettingLang", "SavePath_Image", "Calibration/size", "DefaultWorkDir"})
            QVERIFY2(!store()->contains(untouched), untouched);

        // Calibrations and the chosen one go together.
        ModalAnswers calibrated;
        calibrated.add([&](QWidget* w) {
            auto* dialog = qobject_cast<ZtSetDlg*>(w);
            dialog->calibrationPage->setCalibrations({{"4X", 4e5, 2}});
            QTest::mouseClick(button(dialog, "ids_ok"), Qt::LeftButton);
        });
        QTest::mouseClick(optionButton, Qt::LeftButton);
        QTRY_COMPARE(calibrated.shown(), 1);
        QCOMPARE(store()->value("Calibration/size").toInt(), 1);
        // Entries are numbered from 1 beside a "size" key, the layout QSettings uses for arrays.
        QCOMPARE(store()->value("Calibration/1/Magnification").toString(), QStringLiteral("4X"));
        QVERIFY(store()->contains("CalibrationIndex"));

        // Closing still writes everything.
        window.close();
        // This key was still absent after the first OK, so finding it now shows that closing
        // writes more than the changed groups.
        QVERIFY(store()->contains("DefaultWorkDir"));
        QCOMPARE(store()->value("StitchPrecision").toInt(), 3);
    }

private:
    // Must outlive every window and dialog of the tests, as texts are looked up in it by address.
    TextDictionary dictionary;
    // Set up before a test creates its window and released after that window is gone, since the
    // windows are locals of the test functions.
    std::unique_ptr<TemporarySettings> settings;
};

QTEST_MAIN(TestZtSetDlg)
#include "tst_ztsetdlg.moc"
