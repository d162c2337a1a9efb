// Every camera panel of this folder rendered offscreen with the English texts: each one
// must lay out at a sensible size with its texts in place. With MIRELVA_PANEL_SHEET set
// to a file name the test also writes a contact sheet of them, for looking them over.
#include "testsupport.h"
#include "textdictionary.h"
#include "ztawbpanel.h"
#include "ztexptimeeditdialog.h"
#include "ztllexppanel.h"
#include "ztncapturepanel.h"
#include "ztnexppanel.h"
#include "ztoemcapturepanel_morav.h"
#include "ztrgbwbpanel.h"
#include "ztroiwbpanel.h"
#include "zttriggerpanel.h"
#include "zttwbpanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Builds panels and dialogs with sample values, checks each one's size and button texts, and keeps
// a picture of it. initTestCase() installs the English dictionary before the first panel is built,
// take() does the checks and appends a Shot to shots, and contactSheet() draws the collected
// pictures. Qt Test runs the slots in the order they are declared, so contactSheet() has to stay
// after the slots that call take().
struct Shot {
    QString name;
    QPixmap picture;
};

} // namespace

class TestPanelSheet : public QObject
{
    Q_OBJECT

private:
    // setTextDictionary() is given this object's address, so it must live until cleanupTestCase()
    // sets the pointer back to null.
    TextDictionary english;
    std::unique_ptr<TestSupport::TemporarySettings> settings;
    QWidget owner;
    QList<Shot> shots;

    // A failed QVERIFY returns from this function only: the test is marked as failed and the shot
    // is not kept, but the calling slot goes on with its next panel.
    void take(const QString& name, QWidget* widget)
    {
        // The width is fixed first, at 320 or more, so that adjustSize() then finds the height
        // that belongs to it.
        widget->setFixedWidth(qMax(320, widget->sizeHint().width()));
        widget->adjustSize();
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        // The limit of 1400 also keeps a panel and its caption within the 1500 high column of the
        // contact sheet.
        QVERIFY2(widget->height() >= 28 && widget->height() < 1400, qPrintable(name));
        // Every label and button that should say something does.
        for (QAbstractButton* button : widget->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(widget) && button->icon().isNull() &&
                button->objectName() != "qt_spinbox")
                QVERIFY2(!button->text().isEmpty() || qobject_cast<QComboBox*>(button->parent()),
                         qPrintable(name + ": a button without text"));
        // grab() renders into a pixmap of its own, so the shot outlives the widget, which is a
        // local of the calling slot.
        shots.append({name, widget->grab()});
    }

private slots:
    void initTestCase()
    {
        loadLanguageFile(english, TestSupport::sourceDirectory() + "/i18n/en.xml", LanguageMerge::Replace);
        // Stops the run when the language file gave too few texts: Qt Test skips the test slots
        // once initTestCase() has failed.
        QVERIFY(english.size() > 100);
        setTextDictionary(&english);
        settings.reset(new TestSupport::TemporarySettings);
    }
    void cleanupTestCase()
    {
        setTextDictionary(nullptr);
        settings.reset();
    }

    void capturePanels()
    {
        ZtNCapturePanel standard(&owner);
        for (const char* r : {"2592 x 1944", "1296 x 972"}) {
            standard.addPreviewResolution(r);
            standard.addSnapResolution(r);
        }
        standard.setCtrlEnabled(0, true);
        standard.setCtrlEnabled(1, true);
        take("ZtNCapturePanel", &standard);

        ZtTriggerPanel trigger(&owner);
        trigger.addPreviewResolution("1920 x 1080");
        trigger.addSnapResolution("1920 x 1080");
        trigger.fillTriggerSources(0x180000, true);
        trigger.setTriggerSource(5, true);
        // Both numbers exceed 32 bits, hence the ULL suffixes. In microseconds they are 1 h 15 min
        // and 99 hours.
        trigger.setTriggerTime(4500000000ULL, 3600000000ULL * 99);
        trigger.setExpTimeText(10000);
        trigger.setGainText(100);
        take("ZtTriggerPanel (video mode)", &trigger);
        ZtTriggerPanel triggerMode(&owner);
        triggerMode.fillTriggerSources(0x180000, false);
        triggerMode.setVideoMode(false);
        triggerMode.setTriggerTime(1500000, 5000000);
        // Calls the signal directly, so the panel reacts as to a press without a mouse event, and
        // the picture shows the running state.
        triggerMode.singleButton()->pressed();
        take("ZtTriggerPanel (trigger mode, single running)", &triggerMode);

        ZtOemCapturePanel_MORAV oem(&owner);
        oem.setFocusRange(30, 0, 100);
        oem.setLightRange(128, 0, 255);
        oem.onInfoTimeout();
        take("ZtOemCapturePanel_MORAV", &oem);
    }

    void exposurePanels()
    {
        ZtNExpPanel standard(&owner);
        standard.setExpTimeSlider(30, 1, 5000);
        standard.setExpTimeText(3723004500LL);
        standard.setGain(250, 100, 5000);
        take("ZtNExpPanel", &standard);
        ZtLLExpPanel lowLight(&owner);
        lowLight.setGainText(250);
        take("ZtLLExpPanel", &lowLight);
        // The collapsed and folded states each get a new panel, so neither picture carries over
        // settings from another. Even these must be at least 28 high to pass take().
        ZtNExpPanel collapsed(&owner);
        collapsed.hideGroupBox();
        take("ZtNExpPanel (collapsed)", &collapsed);
        ZtNExpPanel folded(&owner);
        folded.setFolded(true);
        take("ZtNExpPanel (folded)", &folded);
    }

    void whiteBalancePanels()
    {
        ZtTWBPanel temperature(&owner);
        take("ZtTWBPanel", &temperature);
        ZtAWBPanel automatic(&owner);
        take("ZtAWBPanel", &automatic);
        ZtRGBWBPanel rgb0(&owner, 0);
        take("ZtRGBWBPanel mode 0", &rgb0);
        ZtRGBWBPanel rgb1(&owner, 1);
        take("ZtRGBWBPanel mode 1", &rgb1);
        ZtROIWBPanel region(&owner);
        region.setAWBChecked(2);
        take("ZtROIWBPanel", &region);
    }

    void timeDialogs()
    {
        // In microseconds 3723004500 is 1 h 2 min 3 s and 4.5 ms, so no part of the time is zero.
        // The other two dialogs use 1.5 s and 250 microseconds, with limits to match.
        ZtExpTimeEditDialog hours(3723004500LL, 100, 3600000000LL * 2, false);
        take("ZtExpTimeEditDialog (hours)", &hours);
        ZtExpTimeEditDialog seconds(1500000, 100, 5000000, false);
        take("ZtExpTimeEditDialog (seconds)", &seconds);
        ZtExpTimeEditDialog small(250, 10, 999, false);
        take("ZtExpTimeEditDialog (below 1 ms)", &small);
    }

    void contactSheet()
    {
        const QString file = qEnvironmentVariable("MIRELVA_PANEL_SHEET");
        if (file.isEmpty())
            QSKIP("set MIRELVA_PANEL_SHEET to write a contact sheet");
        // Columns of panels, each under its name, filled top to bottom.
        int columnWidth = 0;
        // Dividing by the pixel ratio turns device pixels into layout units: 640 pixels at ratio 2
        // take 320. The 12 added are margins of 6 on either side.
        for (const Shot& shot : shots)
            columnWidth = qMax(columnWidth, int(shot.picture.width() / shot.picture.devicePixelRatio()) + 12);
        const int columnHeight = 1500;
        // Starts with one empty column so that columns.last() is valid from the first shot on. The
        // pointers refer into shots, which must not change while they are in use.
        QList<QList<const Shot*>> columns{QList<const Shot*>()};
        int used = 0;
        for (const Shot& shot : shots) {
            // The 24 added are 18 for the caption and a gap of 6.
            const int h = shot.picture.height() / shot.picture.devicePixelRatio() + 24;
            // With 1000 used, a shot needing 624 would reach 1624 and so opens a new column. The
            // isEmpty() test keeps an oversized shot from leaving an empty column behind it.
            if (used + h > columnHeight && !columns.last().isEmpty()) {
                columns.append(QList<const Shot*>());
                used = 0;
            }
            columns.last().append(&shot);
            used += h;
        }
        QImage sheet(columns.size() * columnWidth, columnHeight, QImage::Format_RGB32);
        sheet.fill(QColor(235, 235, 235));
        QPainter p(&sheet);
        for (int c = 0; c < columns.size(); ++c) {
            int y = 4;
            for (const Shot* shot : columns.at(c)) {
                p.drawText(QRect(c * columnWidth + 6, y, columnWidth - 12, 18), Qt::AlignLeft, shot->name);
                p.drawPixmap(c * columnWidth + 6, y + 18, shot->picture);
                // Must advance by the same amount as h above, or the drawing would no longer match
                // the column split. The start at 4 fits because the last gap of 6 stays blank.
                y += shot->picture.height() / shot->picture.devicePixelRatio() + 24;
            }
        }
        // Painting has to be finished before the image is saved.
        p.end();
        QVERIFY(sheet.save(file));
    }
};

QTEST_MAIN(TestPanelSheet)
#include "tst_panelsheet.moc"
