// The capture panel interface on the standard panel: resolution lists, selections that
// reach the camera and those that do not, recording texts and icons with the F9 shortcut,
// the control groups, and the defaults every variant without the controls answers.
#include "startup.h"
#include "textdictionary.h"
#include "ztncapturepanel.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// QIcon has no comparison operator, so icons are drawn at one fixed size and compared as images.
QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(24, 24).toImage();
}

} // namespace

// The tests share the dictionary and the owner widget, both members that outlive the panels. Each
// test builds its own panel, so no selection or enabled state carries over from one to the next.
class TestZtCapturePanel : public QObject
{
    Q_OBJECT

private:
    // The ampersand in "&Record" is deliberate test data: recording() needs a text with a mnemonic
    // to see whether it replaces the F9 shortcut.
    TextDictionary texts{
        {"ids_stop", "Stop"}, {"ids_reco", "&Record"}, {"ids_snap", "Snap"}, {"ids_capres", "Capture"}};
    QWidget owner;

private slots:
    void initTestCase() { setTextDictionary(&texts); }
    void cleanupTestCase() { setTextDictionary(nullptr); }

    void construction()
    {
        ZtNCapturePanel panel(&owner);
        QCOMPARE(panel.title, QString("Capture"));
        QCOMPARE(panel.iconPath, QString(":/images/res.png"));
        // Both buttons start disabled and wait for setCtrlEnabled(), as no camera has been
        // announced yet.
        QVERIFY(!panel.snapPushButton()->isEnabled());
        QVERIFY(!panel.recordPushButton()->isEnabled());
        QCOMPARE(panel.snapPushButton()->shortcut(), QKeySequence(Qt::Key_F8));
        QCOMPARE(panel.recordPushButton()->shortcut(), QKeySequence(Qt::Key_F9));
    }

    void buttonSizesFollowDpi()
    {
        applyScreenDpi(144);
        ZtNCapturePanel panel(&owner);
        // The panel took its sizes when it was built, so going back to 96 does not change them: 72
        // is 48 times 1.5 and 960 is 640 times 1.5. The reset stands before the comparisons
        // because a failing one returns at once and would leave later tests at 144.
        applyScreenDpi(96);
        QCOMPARE(panel.snapPushButton()->iconSize(), QSize(68, 68));
        QCOMPARE(panel.recordPushButton()->maximumHeight(), 72);
        QCOMPARE(panel.maximumWidth(), 960);
    }

    void resolutionLists()
    {
        ZtNCapturePanel panel(&owner);
        QSignalSpy preview(&panel, &ZtCapturePanel::curPrevResIndexChanged);
        QSignalSpy still(&panel, &ZtCapturePanel::curSnapResIndexChanged);
        for (const char* text : {"2592 x 1944", "1296 x 972", "640 x 480"}) {
            panel.addPreviewResolution(text);
            panel.addSnapResolution(text);
        }
        QCOMPARE(panel.previewList()->count(), 3);
        QCOMPARE(panel.stillList()->itemText(2), QString("640 x 480"));
        // The first entry became current when the list filled: a selection like any other.
        QCOMPARE(preview.count(), 1);
        // Counting starts again from zero here, so the signals sent while the lists filled do not
        // enter the checks on selection.
        preview.clear();
        still.clear();

        panel.setPreviewResolutionIndex(2);
        panel.setSnapResolutionIndex(1);
        panel.setSnapResolutionIndex(1); // no change, nothing sent
        QCOMPARE(preview.count(), 1);
        QCOMPARE(preview.at(0).at(0).toInt(), 2);
        QCOMPARE(still.count(), 1);
        QCOMPARE(still.at(0).at(0).toInt(), 1);

        // Clearing the selection goes through index -1, which has to be held back. It must still
        // be remembered as the current index, or choosing entry 2 again would look like no change
        // and send nothing.
        panel.clearResolutionSelection();
        QCOMPARE(panel.previewList()->currentIndex(), -1);
        QCOMPARE(panel.stillList()->currentIndex(), -1);
        QCOMPARE(preview.count(), 1); // no resolution -1 reaches the camera
        QCOMPARE(still.count(), 1);
        panel.setPreviewResolutionIndex(2); // selecting again after a clear is a change
        QCOMPARE(preview.count(), 2);

        panel.clearResolutionLists();
        QCOMPARE(panel.previewList()->count(), 0);
        QCOMPARE(panel.stillList()->count(), 0);
        QCOMPARE(preview.count(), 2);

        // A user's choice in the list.
        panel.addPreviewResolution("800 x 600");
        panel.addPreviewResolution("400 x 300");
        // The first entry added to the emptied list becomes current and sends 0 by itself. The
        // last signal is therefore read, not the count.
        panel.previewList()->setCurrentIndex(1);
        QCOMPARE(preview.last().at(0).toInt(), 1);
    }

    void recording()
    {
        ZtNCapturePanel panel(&owner);
        const QImage start = imageOf(QIcon(":/images/record_start.png"));
        const QImage stop = imageOf(QIcon(":/images/record_stop.png"));
        // Guards the comparisons below: two missing image files would give two equal empty images,
        // and every icon check would then pass without proving anything.
        QVERIFY(start != stop);
        panel.setRecording(true);
        QCOMPARE(panel.recordPushButton()->text(), QString("Stop"));
        QCOMPARE(imageOf(panel.recordPushButton()->icon()), stop);
        // Setting a button's text makes Qt replace its shortcut, and a text without a mnemonic,
        // such as "Stop", clears it. F9 has to be set again after each change of text.
        QCOMPARE(panel.recordPushButton()->shortcut(), QKeySequence(Qt::Key_F9));
        panel.setRecording(false);
        QCOMPARE(panel.recordPushButton()->text(), QString("&Record"));
        QCOMPARE(imageOf(panel.recordPushButton()->icon()), start);
        // The text's mnemonic did not take the shortcut over.
        QCOMPARE(panel.recordPushButton()->shortcut(), QKeySequence(Qt::Key_F9));
    }

    void controlGroups()
    {
        ZtNCapturePanel panel(&owner);
        panel.setCtrlEnabled(ZtCapturePanel::SnapButton, true);
        panel.setCtrlEnabled(ZtCapturePanel::RecordButton, true);
        QVERIFY(panel.snapPushButton()->isEnabled() && panel.recordPushButton()->isEnabled());
        panel.setCtrlEnabled(ZtCapturePanel::StillList, false);
        QVERIFY(!panel.stillList()->isEnabled());
        QVERIFY(panel.previewList()->isEnabled());
        panel.setCtrlEnabled(ZtCapturePanel::PreviewList, false);
        QVERIFY(!panel.previewList()->isEnabled());
        // Other control numbers must pass without touching the buttons. Both have to be enabled
        // still, because click() does nothing on a disabled button and the counts below would stay
        // at 0.
        for (int other : {4, 6, 9, 15, -1})
            panel.setCtrlEnabled(other, false);
        QVERIFY(panel.snapPushButton()->isEnabled() && panel.recordPushButton()->isEnabled());

        QSignalSpy snap(&panel, &ZtCapturePanel::clickedBtnCapture);
        QSignalSpy record(&panel, &ZtCapturePanel::clickedBtnRecord);
        panel.snapPushButton()->click();
        panel.recordPushButton()->click();
        QCOMPARE(snap.count(), 1);
        QCOMPARE(record.count(), 1);
    }

    void operationsWithoutControls()
    {
        // The standard panel has none of these controls, so each setter must be harmless and each
        // query must answer off or 0, even right after a setter asked for something else. Callers
        // can then use any capture panel without asking which variant it is.
        ZtNCapturePanel panel(&owner);
        QSignalSpy trig(&panel, &ZtCapturePanel::trigger);
        QSignalSpy mode(&panel, &ZtCapturePanel::captureModeChanged);
        panel.setAEChecked(true);
        panel.setVideoMode(false);
        panel.resetTriggerButtons();
        // Both times are larger than 32 bits can hold, and the null argument two lines below is
        // accepted as well.
        panel.setTriggerTime(4500000000ULL, 9000000000ULL);
        panel.fillTriggerSources(0x180000, true);
        panel.setTriggerEnabled(true, nullptr);
        panel.setFocusRange(1, 0, 10);
        panel.setLightRange(1, 0, 10);
        panel.setSeriesRunning(true);
        panel.setExpTimeText(3723004500LL);
        QCOMPARE(trig.count(), 0);
        QCOMPARE(mode.count(), 0);
        QVERIFY(!panel.isAEChecked());
        QVERIFY(!panel.isTriggerMode());
        QCOMPARE(panel.triggerTime(), quint64(0));
        QCOMPARE(panel.expTimeSliderPosition(), 0);
        QCOMPARE(panel.gainSliderPosition(), 0);
        QCOMPARE(panel.captureInterval() + panel.captureCount() + panel.captureTotalTime() +
                     panel.captureLightComp(),
                 0);
    }
};

QTEST_MAIN(TestZtCapturePanel)
#include "tst_ztcapturepanel.moc"
