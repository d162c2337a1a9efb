// The main window used from the keyboard and by an accessibility client, with the simulated
// cameras: the camera list reached by Tab, walked with Up and Down and opened with Enter,
// Space or a press action; every slider of the camera panels applying key moves and values
// set through the accessibility interface while automatic exposure does not echo back; the
// names of the fold arrows, title buttons and window. Run with MIRELVA_ACCESS_SHOT=/tmp/a.png
// to get a picture of the window with the keyboard focus on a camera name.
#include "checkrow.h"
#include "comborow.h"
#include "exposuretext.h"
#include "mainwindow.h"
#include "raveradtestsupport.h"
#include "sdkfunctiontable.h"
#include "simulatedprogram.h"
#include "sliderrow.h"
#include "spinrow.h"
#include "startup.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztcamlistpanel.h"
#include "ztctrlpanel.h"
#include "ztexppanel.h"
#include "ztlabel.h"
#include "ztnavbar.h"
#include "ztpanel.h"
#include "ztpowerpanel.h"
#include "zttabwidget.h"
#include "zttoolbutton.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using RaveradTest::rvd;

namespace {

// The camera names of the list in their order (names the list retired are out of its
// layout already).
QList<ZtLabel*> cameraNames(ZtCtrlPanel* panel)
{
    QList<ZtLabel*> names;
    QVBoxLayout* layout = panel->camListPanel->listLayout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto* label = qobject_cast<ZtLabel*>(layout->itemAt(i)->widget()))
            if (label->kind() != 0)
                names.append(label);
    return names;
}

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Whether the camera library was told a new value since the log was last cleared.
bool libraryTold()
{
    QByteArray buffer(1 << 20, '\0');
    rvd().CallLog(buffer.data(), buffer.size());
    return buffer.contains("_put_");
}

ZtPanel* panelOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* panel = qobject_cast<ZtPanel*>(w))
            return panel;
    return nullptr;
}

} // namespace

class TestWindowAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cameraListByKeyboard();
    void cameraListByAccessibility();
    void cameraListKeepsTheKeyboardPlace();
    void exposureSliderByKeys_data();
    void exposureSliderByKeys();
    void everySliderTakesKeys();
    void controlsHaveNames();
    void panelControlsHaveNames();

private:
    void openWindow(const QByteArray& config);
    bool openByName(const QString& name);
    ZtExpPanel* exposurePanel() const;

    SdkFunctionTable table;
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
    std::unique_ptr<MainWindow> window;
};

void TestWindowAccess::initTestCase()
{
    const QString failed = startWithSimulatedCameras(table, dictionary);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestWindowAccess::init()
{
    settings = std::make_unique<TemporarySettings>();
    QVERIFY(rvd().Reset() >= 0);
}

void TestWindowAccess::cleanup()
{
    if (window && window->ctrlPanel)
        window->ctrlPanel->closeCamera();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settings.reset();
}

void TestWindowAccess::openWindow(const QByteArray& config)
{
    QVERIFY(rvd().configure(config));
    rvd().SetStepped(0);
    window = std::make_unique<MainWindow>();
    window->resize(1400, 1000);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The list is filled again when the libraries report their devices: wait until it
    // has stood still, every name shown, for half a second.
    QList<ZtLabel*> last;
    QElapsedTimer still;
    still.start();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<ZtLabel*> names = cameraNames(window->ctrlPanel);
            const bool shown =
                !names.isEmpty() &&
                std::all_of(names.cbegin(), names.cend(), [](ZtLabel* label) { return label->isVisible(); });
            if (names != last || !shown) {
                last = names;
                still.restart();
            }
            return shown && still.elapsed() >= 500;
        }(),
        10000);
}

bool TestWindowAccess::openByName(const QString& name)
{
    for (ZtLabel* label : cameraNames(window->ctrlPanel))
        if (label->text() == name) {
            label->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(label, Qt::Key_Return);
            return window->ctrlPanel->currentCamera() != nullptr;
        }
    return false;
}

ZtExpPanel* TestWindowAccess::exposurePanel() const
{
    return window->ctrlPanel->expPanel;
}

void TestWindowAccess::cameraListByKeyboard()
{
    openWindow("camera color name=\"Left scope\" resolution=320x240\n"
               "camera mono name=\"Right scope\" resolution=320x240\n"
               "camera cooled name=\"Cold scope\" resolution=320x240\n");
    ZtCtrlPanel* panel = window->ctrlPanel;
    // The USB cameras come first; the network library's simulated cameras may follow.
    const QList<ZtLabel*> names = cameraNames(panel);
    QVERIFY(names.size() >= 3);
    QCOMPARE(names.at(0)->text(), QStringLiteral("Left scope"));
    QCOMPARE(names.at(2)->text(), QStringLiteral("Cold scope"));

    // Tab from the list's fold arrow reaches the first name.
    QPushButton* fold = panel->camListPanel->header->collapseWidget();
    fold->setFocus(Qt::TabFocusReason);
    QVERIFY(fold->hasFocus());
    QTest::keyClick(fold, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(names.at(0)));
    QTest::keyClick(names.at(0), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(names.at(1)));

    // Up and Down walk the names and stop at both ends.
    QTest::keyClick(names.at(1), Qt::Key_Down);
    QVERIFY(names.at(2)->hasFocus());
    names.last()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(names.last(), Qt::Key_Down);
    QVERIFY(names.last()->hasFocus());
    names.at(2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(names.at(2), Qt::Key_Up);
    QTest::keyClick(names.at(1), Qt::Key_Up);
    QVERIFY(names.at(0)->hasFocus());
    QTest::keyClick(names.at(0), Qt::Key_Up);
    QVERIFY(names.at(0)->hasFocus());
    QTest::keyClick(names.at(0), Qt::Key_Down);
    QVERIFY(names.at(1)->hasFocus());

    const QString shots = qEnvironmentVariable("MIRELVA_ACCESS_SHOT");
    if (!shots.isEmpty()) {
        QCoreApplication::processEvents();
        QVERIFY(window->grab().save(shots));
    }

    // Enter opens the camera with the focus.
    QTest::keyClick(names.at(1), Qt::Key_Return);
    QVERIFY(panel->currentCamera());
    QCOMPARE(window->tabWidget->count(), 1);
    QVERIFY(window->tabWidget->tabText(0).contains(QStringLiteral("Right scope")));
    panel->closeCamera();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!panel->currentCamera());

    // So does Space; other keys do not.
    const QList<ZtLabel*> again = cameraNames(panel);
    again.at(2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(again.at(2), Qt::Key_A);
    QVERIFY(!panel->currentCamera());
    QTest::keyClick(again.at(2), Qt::Key_Space);
    QVERIFY(panel->currentCamera());
    QVERIFY(
        window->tabWidget->tabText(window->tabWidget->currentIndex()).contains(QStringLiteral("Cold scope")));
}

void TestWindowAccess::cameraListByAccessibility()
{
    openWindow("camera color name=\"Left scope\" resolution=320x240\n"
               "camera mono name=\"Right scope\" resolution=320x240\n");
    ZtCtrlPanel* panel = window->ctrlPanel;
    const QList<ZtLabel*> names = cameraNames(panel);
    QVERIFY(names.size() >= 2);
    QCOMPARE(names.at(0)->text(), QStringLiteral("Left scope"));
    for (ZtLabel* label : names) {
        QAccessibleInterface* iface = accessible(label);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), label->text());
        QVERIFY(iface->state().focusable);
        QVERIFY(!iface->state().disabled);
        QVERIFY(iface->actionInterface());
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    // The client's press opens the camera, once the client's call has returned.
    accessible(names.at(0))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!panel->currentCamera());
    QTRY_VERIFY(panel->currentCamera());
    QVERIFY(window->tabWidget->tabText(0).contains(QStringLiteral("Left scope")));
}

void TestWindowAccess::cameraListKeepsTheKeyboardPlace()
{
    openWindow("camera color name=A resolution=320x240\ncamera color name=B resolution=320x240\n"
               "camera color name=C resolution=320x240\ncamera color name=D resolution=320x240\n"
               "camera color name=E resolution=320x240\ncamera color name=F resolution=320x240\n"
               "camera color name=G resolution=320x240\ncamera color name=H resolution=320x240\n"
               "camera color name=I resolution=320x240\ncamera color name=J resolution=320x240\n");
    // A low window: the dock shows only part of the list.
    window->resize(900, 400);
    QTest::qWait(100);
    ZtCtrlPanel* panel = window->ctrlPanel;
    auto* area = panel->findChild<QScrollArea*>();
    QVERIFY(area);
    const auto focused = [] { return qobject_cast<ZtLabel*>(QApplication::focusWidget()); };
    const auto inView = [area](QWidget* w) {
        return area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()));
    };

    // Down walks every name, and the dock keeps the name with the focus in view.
    QPushButton* fold = panel->camListPanel->header->collapseWidget();
    fold->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fold, Qt::Key_Tab);
    const QList<ZtLabel*> names = cameraNames(panel);
    QVERIFY(names.size() >= 10);
    QVERIFY(!inView(names.last()));
    for (ZtLabel* name : names) {
        QCOMPARE(focused(), name);
        QVERIFY2(inView(name), qPrintable(name->text()));
        QTest::keyClick(name, Qt::Key_Down);
    }
    // And Up back to the first.
    for (int i = names.size() - 1; i >= 0; --i) {
        QCOMPARE(focused(), names.at(i));
        QVERIFY2(inView(names.at(i)), qPrintable(names.at(i)->text()));
        QTest::keyClick(names.at(i), Qt::Key_Up);
    }

    // Another camera is unplugged while the focus is on C: the list is made again and the
    // focus stays on C, where Down goes on to D.
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(focused(), Qt::Key_Down);
    QCOMPARE(focused()->text(), QStringLiteral("C"));
    rvd().SetPlugged(5, 0);
    QTRY_VERIFY(cameraNames(panel).size() == names.size() - 1);
    QCoreApplication::processEvents();
    QVERIFY(focused());
    QCOMPARE(focused()->text(), QStringLiteral("C"));
    QVERIFY(cameraNames(panel).contains(focused()));
    QTest::keyClick(focused(), Qt::Key_Down);
    QCOMPARE(focused()->text(), QStringLiteral("D"));

    // The camera with the focus goes: the focus waits on the list's fold arrow, one Tab
    // before the names.
    rvd().SetPlugged(3, 0);
    QTRY_VERIFY(cameraNames(panel).size() == names.size() - 2);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(fold));
    QTest::keyClick(fold, Qt::Key_Tab);
    QCOMPARE(focused(), cameraNames(panel).first());
    rvd().SetPlugged(3, 1);
    QTRY_VERIFY(cameraNames(panel).size() == names.size() - 1);
    QCoreApplication::processEvents();
    QCOMPARE(focused(), cameraNames(panel).first());
    // A device change while the focus is outside the names leaves it there.
    fold->setFocus(Qt::TabFocusReason);
    rvd().SetPlugged(5, 1);
    QTRY_VERIFY(cameraNames(panel).size() == names.size());
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(fold));
}

void TestWindowAccess::exposureSliderByKeys_data()
{
    // The lighting chosen in the power-frequency panel: under mains light every exposure is
    // a whole number of flicker periods, many handle positions apart.
    QTest::addColumn<QString>("lighting");
    QTest::newRow("direct current") << QStringLiteral("DC");
    QTest::newRow("mains 50 Hz") << QStringLiteral("AC 50 Hz");
}

void TestWindowAccess::exposureSliderByKeys()
{
    QFETCH(QString, lighting);
    openWindow("camera color name=Scope resolution=320x240\n");
    QVERIFY(openByName(QStringLiteral("Scope")));
    ZtCamera* camera = window->ctrlPanel->currentCamera();
    ZtExpPanel* panel = exposurePanel();
    QVERIFY(panel->isVisibleTo(window.get()));
    ZtPowerPanel* power = window->ctrlPanel->powerPanel;
    if (power->isCollapsed())
        QTest::mouseClick(power->header->collapseWidget(), Qt::LeftButton);
    QRadioButton* choice = nullptr;
    for (QRadioButton* radio : {power->ac50Radio(), power->ac60Radio(), power->dcRadio()})
        if (radio->text() == lighting)
            choice = radio;
    QVERIFY(choice && choice->isVisibleTo(window.get()));
    if (!choice->isChecked())
        QTest::mouseClick(choice, Qt::LeftButton, Qt::NoModifier, QPoint(6, choice->height() / 2));
    QVERIFY(choice->isChecked());
    if (panel->isAEChecked())
        QTest::mouseClick(panel->autoExposureRow()->checkBox(), Qt::LeftButton);
    QVERIFY(!panel->isAEChecked());
    QSlider* slider = panel->exposureRow()->slider();
    QVERIFY(slider->isEnabled());
    auto exposure = [camera] { return camera->currentParams[ParamExposureTime].value; };
    auto text = [panel] { return panel->exposureRow()->valueText(); };

    slider->setFocus(Qt::TabFocusReason);
    // Every key moves the handle, and the camera and the text follow.
    const auto press = [&](Qt::Key key, bool up) {
        const int position = slider->value();
        const qint64 before = exposure();
        QTest::keyClick(slider, key);
        QVERIFY2(slider->value() != position, qPrintable(QString::number(key, 16)));
        QTRY_VERIFY2(
            up ? exposure() > before : exposure() < before,
            qPrintable(QStringLiteral("key %1: %2 -> %3").arg(key, 0, 16).arg(before).arg(exposure())));
        // The text shows the camera's exposure.
        QTRY_COMPARE(text(), exposureTimeText(quint64(exposure())));
        // The handle stays where the exposure is.
        QVERIFY(qAbs(camera->exposureToPosition(int(exposure())) - slider->value()) <= 1);
    };
    for (const auto& [key, up] :
         {std::pair(Qt::Key_PageUp, true), std::pair(Qt::Key_Right, true), std::pair(Qt::Key_PageDown, false),
          std::pair(Qt::Key_Left, false), std::pair(Qt::Key_Home, false)}) {
        press(key, up);
        if (QTest::currentTestFailed())
            return;
    }

    // An accessibility client sets a value: the same.
    QAccessibleInterface* iface = accessible(slider);
    QVERIFY(iface && iface->valueInterface());
    const qint64 before = exposure();
    const QString shown = text();
    iface->valueInterface()->setCurrentValue(slider->maximum() / 4);
    QTRY_VERIFY(exposure() != before);
    QTRY_COMPARE(text(), exposureTimeText(quint64(exposure())));
    QVERIFY(text() != shown);
    QVERIFY(qAbs(camera->exposureToPosition(int(exposure())) - slider->maximum() / 4) <=
            qMax(1, camera->exposureToPosition(int(exposure())) / 10));
    QVERIFY(qAbs(camera->exposureToPosition(int(exposure())) - slider->value()) <= 1);

    // Under automatic exposure the camera moves the handle, here from the darkest exposure;
    // nothing goes back to it.
    QTest::keyClick(slider, Qt::Key_Home);
    QTRY_COMPARE(text(), exposureTimeText(quint64(exposure())));
    QSignalSpy toCamera(panel, &ZtExpPanel::valueExpTimeChanged);
    QTest::mouseClick(panel->autoExposureRow()->checkBox(), Qt::LeftButton);
    QVERIFY(panel->isAEChecked());
    QVERIFY(!slider->isEnabled());
    const int moved = slider->value();
    QTRY_VERIFY_WITH_TIMEOUT(slider->value() != moved, 20000);
    QCOMPARE(toCamera.count(), 0);

    // End, last: the longest exposure holds the next frame back for seconds.
    QTest::mouseClick(panel->autoExposureRow()->checkBox(), Qt::LeftButton);
    QVERIFY(!panel->isAEChecked());
    press(Qt::Key_End, true);
    QVERIFY(slider->value() >= slider->maximum() - 1);
}

void TestWindowAccess::everySliderTakesKeys()
{
    // Each model brings its own panels.
    openWindow("camera color name=A resolution=320x240\ncamera cooled name=B resolution=320x240\n"
               "camera accessory name=C resolution=320x240\ncamera trigger name=D resolution=320x240\n");
    QSet<QSlider*> tried;
    for (const QString& name :
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}) {
        QVERIFY2(openByName(name), qPrintable(name));
        ZtCtrlPanel* ctrl = window->ctrlPanel;
        // Every panel open, so every slider can be reached.
        for (ZtPanel* panel : ctrl->visiblePanels)
            if (panel->isCollapsed())
                panel->hideGroupBox();
        QCoreApplication::processEvents();
        // With automatic exposure as the camera opened, then switched: each state enables
        // other sliders.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                QCheckBox* automatic = ctrl->expPanel->autoExposureRow()->checkBox();
                if (!automatic->isVisibleTo(window.get()) || !automatic->isEnabled())
                    break;
                QTest::mouseClick(automatic, Qt::LeftButton);
            }
            const QList<QSlider*> all = ctrl->findChildren<QSlider*>();
            for (QSlider* slider : all) {
                if (!slider->isVisibleTo(window.get()) || !slider->isEnabled())
                    continue;
                ZtPanel* panel = panelOf(slider);
                QVERIFY(panel);
                const QString what = name + QStringLiteral(" / ") + panel->title +
                                     QStringLiteral(" / slider ") + QString::number(all.indexOf(slider));
                slider->setFocus(Qt::TabFocusReason);
                const int before = slider->value();
                QCoreApplication::processEvents();
                rvd().ClearLog();
                QTest::keyClick(slider, before == slider->maximum() ? Qt::Key_PageDown : Qt::Key_PageUp);
                if (slider->value() == before)
                    continue; // a range of one value
                QTRY_VERIFY2(libraryTold(), qPrintable(what));
                tried.insert(slider);
            }
        }
        QVERIFY(tried.contains(ctrl->expPanel->exposureRow()->slider()));
        ctrl->closeCamera();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVERIFY2(tried.size() >= 10, qPrintable(QString::number(tried.size())));
}

void TestWindowAccess::controlsHaveNames()
{
    openWindow("camera color name=Scope resolution=320x240\n");
    QVERIFY(openByName(QStringLiteral("Scope")));
    QCOMPARE(window->windowTitle(), QStringLiteral("Mirelva"));
    QCOMPARE(accessible(window.get())->text(QAccessible::Name), QStringLiteral("Mirelva"));

    const QList<ZtPanel*> panels = window->ctrlPanel->visiblePanels;
    QVERIFY(panels.size() >= 5);
    for (ZtPanel* panel : panels) {
        QVERIFY(panel->header);
        QPushButton* fold = panel->header->collapseWidget();
        const bool collapsed = panel->isCollapsed();
        QAccessibleInterface* arrow = accessible(fold);
        QCOMPARE(arrow->role(), QAccessible::Button);
        QCOMPARE(arrow->text(QAccessible::Name),
                 (collapsed ? QStringLiteral("Unfold ") : QStringLiteral("Fold ")) + panel->title);
        // A press of the arrow folds or unfolds the panel, and the name follows.
        arrow->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(panel->isCollapsed(), !collapsed);
        QCOMPARE(accessible(fold)->text(QAccessible::Name),
                 (collapsed ? QStringLiteral("Fold ") : QStringLiteral("Unfold ")) + panel->title);
        // Space on the focused arrow does it too.
        fold->setFocus(Qt::TabFocusReason);
        QTest::keyClick(fold, Qt::Key_Space);
        QTRY_COMPARE(panel->isCollapsed(), collapsed);

        // The title button works, so it reports itself enabled, under the panel's title.
        QAccessibleInterface* title = accessible(panel->header->titleWidget());
        QVERIFY(!title->state().disabled);
        QCOMPARE(title->text(QAccessible::Name), panel->title);
        title->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(panel->isCollapsed(), !collapsed);
        // A mouse click on it is still one toggle.
        ZtToolButton* button = panel->header->titleWidget();
        QWidget* top = window.get();
        const QPoint at = button->mapTo(top, button->rect().center());
        QWidget* under = top->childAt(at);
        QVERIFY(under);
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(top, at));
        QCOMPARE(panel->isCollapsed(), collapsed);
    }
}

void TestWindowAccess::panelControlsHaveNames()
{
    // Each model brings its own panels; every one unfolded.
    openWindow("camera color name=A resolution=320x240\ncamera cooled name=B resolution=320x240\n"
               "camera trigger name=C resolution=320x240\n");
    int named = 0;
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        QVERIFY2(openByName(name), qPrintable(name));
        ZtCtrlPanel* ctrl = window->ctrlPanel;
        for (ZtPanel* panel : ctrl->visiblePanels)
            if (panel->isCollapsed())
                QTest::mouseClick(panel->header->collapseWidget(), Qt::LeftButton);
        QCoreApplication::processEvents();
        // A slider or a spin box is named by the caption of its row, or else by what it sets.
        QList<QWidget*> controls;
        for (QSlider* slider : ctrl->findChildren<QSlider*>())
            controls.append(slider);
        for (QSpinBox* box : ctrl->findChildren<QSpinBox*>())
            controls.append(box);
        for (QWidget* control : controls) {
            if (!control->isVisibleTo(window.get()))
                continue;
            const QString what = name + QStringLiteral(" / ") + panelOf(control)->title;
            const QString spoken = accessible(control)->text(QAccessible::Name);
            QVERIFY2(!spoken.isEmpty(), qPrintable(what));
            if (auto* row = qobject_cast<SliderRow*>(control->parentWidget()))
                QCOMPARE(spoken, row->captionLabel()->text());
            if (auto* row = qobject_cast<SpinRow*>(control->parentWidget()))
                QCOMPARE(spoken, row->captionLabel()->text());
            ++named;
        }
        // A list takes its caption as its label.
        for (ComboRow* row : ctrl->findChildren<ComboRow*>()) {
            if (!row->isVisibleTo(window.get()))
                continue;
            QAccessibleInterface* list = accessible(row->comboBox());
            const auto labels = list->relations(QAccessible::Label);
            QVERIFY2(std::any_of(labels.cbegin(), labels.cend(),
                                 [&](const auto& relation) {
                                     return relation.first->object() == row->captionLabel();
                                 }),
                     qPrintable(row->captionLabel()->text()));
        }
        ctrl->closeCamera();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVERIFY2(named >= 20, qPrintable(QString::number(named)));
}

QTEST_MAIN(TestWindowAccess)
#include "tst_windowaccess.moc"
