// A contact sheet of the adjustment, histogram, camera list, correction, flip, sampling,
// bit-depth, misc, cooling, heating, gain and sharpening panels and of the trigger-option
// and time-lapse dialogs, rendered offscreen with the English texts and filled with
// typical camera values. Written when run with MIRELVA_CAMERA_PANELS_SHEET=<file.png>;
// skipped otherwise.
#include "testsupport.h"
#include "textdictionary.h"
#include "ztautocapturedlg.h"
#include "ztbbpanel.h"
#include "ztbitdepthpanel.h"
#include "ztblacklevelpanel.h"
#include "ztcamlistpanel.h"
#include "ztchromapanel.h"
#include "ztcolorpanel.h"
#include "ztdfcpanel.h"
#include "ztffcpanel.h"
#include "ztflippanel.h"
#include "ztfpncpanel.h"
#include "ztframepanel.h"
#include "ztgainpanel.h"
#include "ztheatpanel.h"
#include "zthistpanel.h"
#include "zthistwidget.h"
#include "ztmiscpanel.h"
#include "ztpowerpanel.h"
#include "ztsamplepanel.h"
#include "ztsharppanel.h"
#include "zttecpanel.h"
#include "zttriggeroptiondlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QtTest>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

// Turns live widgets into one picture. sheet() builds each panel, fills it through its own setters
// and hands it to a list, renders the list at one shared width, renders the dialogs after it, then
// places the pictures and paints them onto a single image that it saves. The texts come first:
// initTestCase() installs the dictionary that the lookupString() calls in sheet() depend on, and
// cleanupTestCase() takes it out again. Sizes are measured from finished pictures, so the layout
// has to follow all the rendering.
class TestCameraPanelSheet : public QObject
{
    Q_OBJECT
    TextDictionary texts;

private slots:
    void initTestCase()
    {
        loadLanguageFile(texts, TestSupport::sourceDirectory() + "/i18n/en.xml", LanguageMerge::Replace);
        setTextDictionary(&texts);
    }
    // The dictionary is a member of this object, so its pointer is withdrawn before the object
    // goes.
    void cleanupTestCase() { setTextDictionary(nullptr); }

    void sheet()
    {
        const QString path = qEnvironmentVariable("MIRELVA_CAMERA_PANELS_SHEET");
        // An unset variable and an empty one both end here; QSKIP returns from the slot, so no
        // widget is built.
        if (path.isEmpty())
            QSKIP("set MIRELVA_CAMERA_PANELS_SHEET=<file.png> to write the sheet");
        QWidget owner;
        // Declared after owner, so destroyed before it: each panel then leaves its parent's child
        // list as it is deleted. In the other order owner would delete the panels first and the
        // pointers would delete them again.
        std::vector<std::unique_ptr<QWidget>> panels;
        const auto add = [&](QWidget* w) {
            panels.emplace_back(w);
            return w;
        };

        auto* bb = new ZtBBPanel(&owner);
        bb->setRedRange(0, 255);
        bb->setRedValue(12);
        bb->showRgbOnly();
        add(bb);
        // A second instance of the same class, because one panel can show only one of its two
        // forms in a picture.
        auto* bbGray = new ZtBBPanel(&owner);
        bbGray->showGrayOnly();
        add(bbGray);
        add(new ZtBlackLevelPanel(&owner));
        auto* colour = new ZtColorPanel(&owner);
        colour->setGamma(140, 0, 0);
        colour->setContrastEnabled(false);
        add(colour);
        auto* power = new ZtPowerPanel(&owner);
        power->setLightFrequency(1, true);
        add(power);
        auto* speed = new ZtFramePanel(&owner);
        speed->showSpeedLevels();
        speed->setFrameSpeed(2, 0, 0);
        add(speed);
        auto* precise = new ZtFramePanel(&owner);
        precise->showPreciseFrameRate();
        precise->frameRateValueLabel->setText("25.0");
        precise->frameRateRangeLabel->setText("[1, 60]");
        add(precise);
        add(new ZtChromaPanel(&owner, 1));

        auto* hist = new ZtHistPanel(&owner);
        // Four runs of 256 values lie one after another, so value i of run c is at c * 256 + i.
        std::array<float, 1024> h{};
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 256; ++i) {
                // A bell curve whose peak moves 30 to the right with each run, so that the curves
                // stay apart. Run 1 peaks at i = 100, where x is 0, and stores 1.4 at index 356;
                // the others peak at 1.0.
                const double x = (i - 70.0 - 30.0 * c) / 35.0;
                h[size_t(c * 256 + i)] = float((c == 1 ? 1.4 : 1.0) * std::exp(-x * x));
            }
        hist->histWidget()->setHistogram(h.data());
        const ushort low[4] = {30, 30, 30, 30};
        const ushort high[4] = {220, 220, 220, 220};
        hist->setLevels(low, high);
        add(hist);

        auto* list = new ZtCamListPanel(&owner);
        list->addCamera("Colour camera", 1, 0);
        list->addCamera("Cooled camera", 1, 1);
        list->addCamera("Network camera", 2, 0);
        add(list);
        auto* dfc = new ZtDfcPanel(&owner);
        dfc->setProgressText("4 / 10");
        dfc->setCaptureText(lookupString("ids_stop"));
        add(dfc);
        add(new ZtFfcPanel(&owner));
        auto* fpnc = new ZtFpncPanel(&owner);
        fpnc->setEnableAllowed(true);
        fpnc->setEnableChecked(true);
        add(fpnc);
        auto* flip = new ZtFlipPanel(&owner);
        flip->setHFlipChecked(true);
        flip->setVFlipEnabled(false);
        add(flip);
        auto* sample = new ZtSamplePanel(&owner);
        sample->setSubsampleMode(0, true);
        add(sample);
        auto* depth = new ZtBitdepthPanel(&owner);
        depth->setBitDepth(12, 1, true);
        depth->showDepthButtons();
        add(depth);
        auto* formats = new ZtBitdepthPanel(&owner);
        formats->showPixelFormats();
        formats->pixelFormatBox()->addItems({"RAW8", "RAW12", "RGB24"});
        add(formats);
        auto* misc0 = new ZtMiscPanel(&owner, 0);
        misc0->addShutterMode(lookupString("ids_rosh"));
        misc0->addShutterMode(lookupString("ids_globalrs"));
        misc0->setSharpness(20, 0, 0);
        add(misc0);
        add(new ZtMiscPanel(&owner, 1));
        auto* tec = new ZtTecPanel(&owner);
        tec->setTargetTemperature(-100, -500, 400);
        tec->setFanSpeed(1, 0, 3);
        tec->setTecOn(true);
        add(tec);
        auto* heat = new ZtHeatPanel(&owner);
        heat->setHeatLevel(2, 0, 0);
        add(heat);
        auto* gain = new ZtGainPanel(&owner);
        gain->setGainMode(2, 2, true);
        add(gain);
        auto* sharp = new ZtSharpPanel(&owner);
        // The constant is above the largest int, hence the unsigned literal and the explicit
        // conversion; it arrives as a negative number.
        sharp->setSharpValue(int(0xC806012Cu), 0, 0);
        add(sharp);

        // One column width that no panel is squeezed below (the headers set the minimum).
        int column = 300;
        // Asked only after every panel has its texts and values, as these can widen the hint. A
        // single panel needing 340 makes the column 340 for all.
        for (auto& w : panels)
            column = std::max(column, w->minimumSizeHint().width());
        std::vector<QImage> shots;
        for (auto& w : panels) {
            // With the width fixed first, adjustSize() can change only the height.
            w->setFixedWidth(column);
            w->adjustSize();
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            // Word-wrapped tips know their height only once laid out at this width.
            w->adjustSize();
            QCoreApplication::processEvents();
            QImage shot(w->size(), QImage::Format_ARGB32);
            // A new QImage holds undefined pixels, and whatever the widget leaves unpainted would
            // show them.
            shot.fill(Qt::white);
            w->render(&shot);
            shots.push_back(shot);
            w->hide();
        }
        ZtTriggerOptionDlg trigger;
        trigger.setShowMode(2);
        ZtAutoCaptureDlg lapse;
        std::vector<QImage> dialogs;
        // The casts give both pointers one type, without which the braced list has no element type
        // to deduce.
        for (QWidget* d : {static_cast<QWidget*>(&trigger), static_cast<QWidget*>(&lapse)}) {
            d->show();
            QCoreApplication::processEvents();
            QImage shot(d->size(), QImage::Format_ARGB32);
            shot.fill(Qt::white);
            d->render(&shot);
            dialogs.push_back(shot);
        }
        // The trigger dialog is still shown, so a third picture can be taken of it with its other
        // tab in front.
        trigger.tabs->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QImage ioShot(trigger.size(), QImage::Format_ARGB32);
        ioShot.fill(Qt::white);
        trigger.render(&ioShot);
        dialogs.push_back(ioShot);

        // Panels in columns of up to 1400 pixels high, dialogs below.
        const int gap = 10;
        std::vector<QPoint> places;
        int x = gap, y = gap, columnsBottom = 0;
        for (const QImage& s : shots) {
            // With a column width of 300, a first picture 800 high goes to (10, 10) and moves y to
            // 820. A second one 700 high would end at 1520, so it starts the next column at (320,
            // 10).
            if (y + s.height() > 1400) {
                x += column + gap;
                y = gap;
            }
            places.emplace_back(x, y);
            y += s.height() + gap;
            // Keeps the lowest end of any column, gap included, which makes it the top of the
            // dialog row.
            columnsBottom = std::max(columnsBottom, y);
        }
        int width = x + column + gap;
        int height = columnsBottom;
        int dx = gap;
        int rowHeight = 0;
        for (const QImage& d : dialogs) {
            // This pass only measures. Dialogs 400 and 500 wide give 10 + 410 + 510 = 930, both
            // margins included.
            dx += d.width() + gap;
            rowHeight = std::max(rowHeight, d.height());
        }
        width = std::max(width, dx);
        height += rowHeight + gap;
        QImage sheet(width, height, QImage::Format_RGB32);
        sheet.fill(QColor(200, 200, 200));
        QPainter painter(&sheet);
        // places and shots were filled in step, so one index serves both.
        for (size_t i = 0; i < shots.size(); ++i)
            painter.drawImage(places[i], shots[i]);
        // Starts again at the left margin, now to draw with the same steps that were measured
        // above.
        dx = gap;
        for (const QImage& d : dialogs) {
            painter.drawImage(dx, columnsBottom, d);
            dx += d.width() + gap;
        }
        // The painter must let go of the image before it is saved.
        painter.end();
        // The file's suffix chooses the format; an unknown suffix or an unwritable path returns
        // false and fails the test.
        QVERIFY(sheet.save(path));
    }
};

QTEST_MAIN(TestCameraPanelSheet)
#include "tst_camerapanelsheet.moc"
