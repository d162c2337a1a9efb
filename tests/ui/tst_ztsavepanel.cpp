// The save-rules page: its lists and labels, how it shows and edits the image and video
// targets, the preview, the folder dialog, and that each page has its own counter.
#include "ztsavepanel.h"

#include "textdictionary.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Month, minute and second have one digit and the hour is past noon, so missing zero padding or a
// 12-hour clock would show: the full stamp is 250624130509.
const QDateTime fixedTime(QDate(2025, 6, 24), QTime(13, 5, 9));

// A panel together with pointers to its inner widgets, which are recognised by their properties.
// The widgets belong to the panel, and the pointers are good for as long as the Page lives.
struct Page {
    explicit Page(bool withKindChoice) : panel(withKindChoice)
    {
        // Pins the time used in names and previews, so that a stamp can be compared as text.
        panel.setClock([] { return fixedTime; });
        const QList<QComboBox*> lists = panel.findChildren<QComboBox*>();
        // The combo boxes are told apart by their length: three folder schemes, five naming rules,
        // and the rest is the type list. This works just after construction, while the type list
        // is still empty; a new entry in either of the other lists must be matched here.
        for (QComboBox* c : lists) {
            if (c->count() == 3)
                subPaths = c;
            else if (c->count() == 5)
                rules = c;
            else
                types = c;
        }
        // The path field is the disabled one, as a folder is picked by the button and not typed.
        // The conditional yields the pointer itself, so the assignment goes to either prefix or
        // path.
        for (QLineEdit* e : panel.findChildren<QLineEdit*>())
            (e->isEnabled() ? prefix : path) = e;
        for (QLabel* l : panel.findChildren<QLabel*>())
            if (l->alignment() == (Qt::AlignRight | Qt::AlignVCenter))
                preview = l;
        // Relies on the image button being created before the video button. value() gives null for
        // a missing entry where at() would assert, and newPage() then checks the pointers.
        const QList<QRadioButton*> radios = panel.findChildren<QRadioButton*>();
        image = radios.value(0);
        video = radios.value(1);
        browse = panel.findChild<QPushButton*>();
    }
    // settings() fills both records in one call, so this and videoRecord() each drop the one they
    // don't need.
    SaveSettings imageRecord() const
    {
        SaveSettings i, v;
        panel.settings(i, v);
        return i;
    }
    SaveSettings videoRecord() const
    {
        SaveSettings i, v;
        panel.settings(i, v);
        return v;
    }

    // Built before the pointers below. Their null initialisers run next, and the constructor body
    // fills them last.
    ZtSavePanel panel;
    QComboBox* subPaths = nullptr;
    QComboBox* rules = nullptr;
    QComboBox* types = nullptr;
    QLineEdit* path = nullptr;
    QLineEdit* prefix = nullptr;
    QLabel* preview = nullptr;
    QRadioButton* image = nullptr;
    QRadioButton* video = nullptr;
    QPushButton* browse = nullptr;
};

QStringList items(const QComboBox* c)
{
    QStringList list;
    for (int i = 0; i < c->count(); ++i)
        list << c->itemText(i);
    return list;
}

} // namespace

class TestZtSavePanel : public QObject
{
    Q_OBJECT

private:
    // Holds just the words the page looks up. The format hints come from the page: "Date" turns
    // into "Date(YYMMDD)" in the folder list.
    TextDictionary texts{{"ids_none", "None"},
                         {"ids_date", "Date"},
                         {"ids_year", "Year"},
                         {"ids_month", "Month"},
                         {"ids_day", "Day"},
                         {"ids_nameformatnnnn", "nnnn"},
                         {"ids_quicksave", "Quick save"},
                         {"ids_record", "Record"},
                         {"IDD_AUTO.dir", "Folder"}};

private slots:
    // The dictionary is registered by address, so it is taken out again in cleanupTestCase()
    // before this object goes away.
    void initTestCase() { setTextDictionary(&texts); }
    void cleanupTestCase() { setTextDictionary(nullptr); }

    void newPage()
    {
        Page p(true);
        QVERIFY(p.subPaths && p.rules && p.types && p.path && p.prefix && p.preview && p.image && p.video);
        const QString sep = QDir::separator();
        QCOMPARE(items(p.subPaths),
                 QStringList({"None", "Date(YYMMDD)", "Year(YYYY)" + sep + "Month(MM)" + sep + "Day(DD)"}));
        QCOMPARE(items(p.rules), QStringList({"yymmddHHMMSS", "yyyymmddHHMMSS", "yy-mm-dd-HH-MM-SS",
                                              "yyyy-mm-dd-HH-MM-SS", "nnnn"}));
        // Index 4 is "nnnn", the running number. The preview of a new page therefore does not
        // depend on the clock.
        QCOMPARE(p.rules->currentIndex(), 4);
        QCOMPARE(p.types->count(), 0);
        QCOMPARE(p.preview->text(), QStringLiteral("0001.png"));
        QVERIFY(!p.path->isEnabled());
        // The field shows the Pictures folder, yet the preview above has no folder and both
        // records still equal a default SaveSettings. Showing a folder does not store it.
        QCOMPARE(p.path->text(), QDir::toNativeSeparators(
                                     QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)));
        QCOMPARE(p.browse->text(), QStringLiteral("..."));
        QCOMPARE(p.browse->focusPolicy(), Qt::NoFocus);
        QVERIFY(p.image->isChecked());
        QCOMPARE(p.imageRecord(), SaveSettings());
        QCOMPARE(p.videoRecord(), SaveSettings());
        QCOMPARE(p.panel.counter(), 0);
    }

    void kindChoiceShownOnlyWhenAsked()
    {
        Page with(true), without(false);
        // isVisible() is true only when the parents are shown too. Without show() the radio
        // buttons would count as hidden on both pages.
        with.panel.show();
        without.panel.show();
        QVERIFY(with.image->isVisible() && with.video->isVisible());
        QVERIFY(!without.image->isVisible() && !without.video->isVisible());
    }

    void showsTheImageRecord()
    {
        Page p(true);
        // The values are folder, folder scheme, prefix, naming rule and type. All of them differ
        // between the two records, so a mix-up would be noticed.
        const SaveSettings image = SaveSettings{"/data/img", 2, "img_", 1, 3};
        const SaveSettings video = SaveSettings{"/data/vid", 1, "v_", 4, 0};
        p.panel.setSettings(image, video);
        QCOMPARE(p.path->text(), QDir::toNativeSeparators("/data/img"));
        QCOMPARE(p.prefix->text(), QStringLiteral("img_"));
        QCOMPARE(p.subPaths->currentIndex(), 2);
        QCOMPARE(p.rules->currentIndex(), 1);
        QCOMPARE(items(p.types), QStringList({"jpg", "png", "tif", "fits"}));
        QCOMPARE(p.types->currentIndex(), 3);
        QVERIFY(p.types->isEnabled());
        // Traced: scheme 2 adds 25/06/24, rule 1 gives the stamp with a four-digit year, and type
        // 3 is the fourth entry, fits.
        QCOMPARE(p.preview->text(), QDir::toNativeSeparators("/data/img/25/06/24/img_20250624130509.fits"));
        QCOMPARE(p.imageRecord(), image);
        // The video record is not on display, but it must come back whole, with its own type 0.
        QCOMPARE(p.videoRecord(), video);
    }

    void switchingToVideo()
    {
        // A stored video type of 1 (.ser): the list offers mp4 alone, shows no selection,
        // and the record then reads -1, still .ser.
        Page p(true);
        const SaveSettings image = SaveSettings{"/data/img", 0, "img_", 4, 1};
        p.panel.setSettings(image, SaveSettings{"/data/vid", 1, "v_", 4, 1});
        QTest::mouseClick(p.video, Qt::LeftButton);
        QVERIFY(p.video->isChecked() && !p.image->isChecked());
        QCOMPARE(p.path->text(), QDir::toNativeSeparators("/data/vid"));
        QCOMPARE(p.prefix->text(), QStringLiteral("v_"));
        QCOMPARE(items(p.types), QStringList({"mp4"}));
        QCOMPARE(p.types->currentIndex(), -1);
        QVERIFY(!p.types->isEnabled());
        QCOMPARE(p.videoRecord().type, -1);
        QCOMPARE(p.preview->text(), QDir::toNativeSeparators("/data/vid/250624/v_0001.ser"));
        // Refilling the type list changes the combo box while index 1 was selected for images.
        // That change must not be written into the image record.
        QCOMPARE(p.imageRecord(), image);

        // Edits now go to the video record only.
        p.prefix->setText(QStringLiteral("clip_"));
        // Rule 0 replaces the number with the short stamp, so v_0001 becomes clip_250624130509.
        // The extension stays .ser, as the type was not touched.
        p.rules->setCurrentIndex(0);
        QCOMPARE(p.videoRecord().prefix, QStringLiteral("clip_"));
        QCOMPARE(p.videoRecord().rules, 0);
        QCOMPARE(p.imageRecord(), image);
        QCOMPARE(p.preview->text(), QDir::toNativeSeparators("/data/vid/250624/clip_250624130509.ser"));

        // Back to images: the image record shows again, unchanged.
        QTest::mouseClick(p.image, Qt::LeftButton);
        // The type list is back to its four image entries with index 1, png, selected, and the
        // video prefix edited meanwhile is still kept.
        QCOMPARE(p.prefix->text(), QStringLiteral("img_"));
        QCOMPARE(p.types->currentIndex(), 1);
        QCOMPARE(p.imageRecord(), image);
        QCOMPARE(p.videoRecord().prefix, QStringLiteral("clip_"));
    }

    void editsReachTheShownRecord()
    {
        Page p(false);
        const SaveSettings video = SaveSettings{"/data/vid", 2, "v_", 3, 1};
        p.panel.setSettings(SaveSettings{"/data/img", 0, QString(), 4, 0}, video);
        // Each edit picks a value other than the stored one, so every field of the record below
        // proves that its own widget is connected.
        p.subPaths->setCurrentIndex(1);
        p.rules->setCurrentIndex(2);
        p.types->setCurrentIndex(2);
        p.prefix->setText(QStringLiteral("a_"));
        QCOMPARE(p.imageRecord(), (SaveSettings{"/data/img", 1, "a_", 2, 2}));
        QCOMPARE(p.preview->text(), QDir::toNativeSeparators("/data/img/250624/a_25-06-24-13-05-09.tif"));
        // An empty prefix is a valid value and must be stored; it may not be taken as "no change".
        p.prefix->clear();
        QCOMPARE(p.imageRecord().prefix, QString());
        // Without the kind choice the video record passes through untouched.
        QCOMPARE(p.videoRecord(), video);
    }

    void storedRuleOutOfRange()
    {
        // The preview shows 0001 in the stamp's place; the name is the prefix alone.
        QTemporaryDir base;
        Page p(false);
        // There are five rules, 0 to 4, so 9 fits none of them. Type 1 gives the png ending.
        p.panel.setSettings(SaveSettings{base.path(), 0, "pre", 9, 1}, SaveSettings());
        QCOMPARE(p.preview->text(), QDir::toNativeSeparators(base.path() + "/pre0001.png"));
        QCOMPARE(p.panel.generateFileName(false), base.filePath("pre.png"));
        // A name made without the running number must not use one up.
        QCOMPARE(p.panel.counter(), 0);
    }

    void eachPageHasItsCounter()
    {
        QTemporaryDir base;
        // Page a has no kind choice, but it can still make video names from the video record it
        // was given.
        Page a(false), b(true);
        a.panel.setSettings(SaveSettings{base.path(), 0, "a", 4, 0},
                            SaveSettings{base.path(), 0, "av", 4, 0});
        b.panel.setSettings(SaveSettings{base.path(), 0, "b", 4, 0},
                            SaveSettings{base.path(), 0, "bv", 4, 0});
        // The number is the counter plus one, and images and videos of a page share it: a0001 is
        // followed by av0002. Page b starts at 0001 regardless.
        QCOMPARE(a.panel.generateFileName(false), base.filePath("a0001.jpg"));
        QCOMPARE(a.panel.generateFileName(true), base.filePath("av0002.mp4"));
        QCOMPARE(b.panel.generateFileName(false), base.filePath("b0001.jpg"));
        a.panel.setCounter(0); // as when a time-lapse series stops
        QCOMPARE(a.panel.generateFileName(false), base.filePath("a0001.jpg"));
        // Making names leaves the widgets alone.
        QCOMPARE(a.preview->text(), QDir::toNativeSeparators(base.path() + "/a0001.jpg"));
    }

    void browseForFolder()
    {
        QTemporaryDir base;
        // The folder has to exist, since the dialog is asked to select it.
        QVERIFY(QDir(base.path()).mkdir("chosen"));
        const QString chosen = base.filePath("chosen");
        Page p(true);
        p.panel.setSettings(SaveSettings{base.path(), 0, "x", 4, 0}, SaveSettings());

        // Answer the folder dialog once it shows.
        QTimer::singleShot(0, [chosen] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                    // The dialog has to open in the folder now stored, which here is the parent of
                    // the chosen one.
                    QCOMPARE(dialog->directory().absolutePath(), QFileInfo(chosen).path());
                    dialog->selectFile(chosen);
                    // accept() is protected in QFileDialog, so it is called by name through the
                    // meta-object.
                    QMetaObject::invokeMethod(dialog, "accept");
                }
            }
        });
        QTest::mouseClick(p.browse, Qt::LeftButton);
        // The record keeps the path with forward slashes; native separators appear just in the
        // field and the preview.
        QCOMPARE(p.imageRecord().path, chosen);
        QCOMPARE(p.path->text(), QDir::toNativeSeparators(chosen));
        QCOMPARE(p.preview->text(), QDir::toNativeSeparators(chosen + "/x0001.jpg"));

        // Cancelled: nothing changes.
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w))
                    dialog->reject();
        });
        QTest::mouseClick(p.browse, Qt::LeftButton);
        QCOMPARE(p.imageRecord().path, chosen);
    }
};

QTEST_MAIN(TestZtSavePanel)
#include "tst_ztsavepanel.moc"
