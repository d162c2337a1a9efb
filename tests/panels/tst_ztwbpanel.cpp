// The white-balance panels: every operation on every variant as one table (what each
// changes on the panel, or what it answers), the red/green/blue panel's mode rule and its
// radio buttons, the automatic box's 0/1, the region panel's own mode handling.
#include "checkrow.h"
#include "sliderrow.h"
#include "ztawbpanel.h"
#include "ztrgbwbpanel.h"
#include "ztroiwbpanel.h"
#include "zttwbpanel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <functional>
#include <map>

namespace {

// Builds the panel for one name in the table's variant column. The caller gets the base pointer,
// so one list of operations can run on each panel type. RGB0 and RGB1 are the same class with a
// different second constructor argument.
ZtWBPanel* makeVariant(const QString& name, QWidget* owner)
{
    if (name == "T")
        return new ZtTWBPanel(owner);
    if (name == "A")
        return new ZtAWBPanel(owner);
    if (name == "RGB0")
        return new ZtRGBWBPanel(owner, 0);
    if (name == "RGB1")
        return new ZtRGBWBPanel(owner, 1);
    // No comparison guards this return: "ROI" ends here, and so would any name not listed above,
    // so a new variant needs its own test before this line.
    return new ZtROIWBPanel(owner);
}

// Every control's state, by name, as text.
QMap<QString, QString> snapshot(ZtWBPanel* p)
{
    QMap<QString, QString> s;
    // A row contributes four keys, for example temperature.enabled, temperature.value,
    // temperature.range and temperature.text. A variant without that row adds none, which is why a
    // setter for a missing control is expected to give an empty string in the table.
    const auto row = [&](const char* name, SliderRow* r) {
        if (!r)
            return;
        const QSlider* slider = r->slider();
        // isEnabled() is also false when a parent widget is disabled, so this records whether the
        // slider can really be used, however it was turned off.
        s[QString(name) + ".enabled"] = slider->isEnabled() ? "true" : "false";
        s[QString(name) + ".value"] = QString::number(slider->value());
        s[QString(name) + ".range"] = QString("%1..%2").arg(slider->minimum()).arg(slider->maximum());
        // The text is kept apart from the slider's value because the two can differ:
        // setTempText(1) must change the text to 1 and leave the value as it was, while
        // setTemp(7000,0,0) changes both.
        s[QString(name) + ".text"] = r->valueText();
    };
    row("temperature", p->temperatureRow());
    row("tint", p->tintRow());
    row("red", p->redRow());
    row("green", p->greenRow());
    row("blue", p->blueRow());
    if (p->automaticRow()) {
        s["auto.enabled"] = p->automaticRow()->checkBox()->isEnabled() ? "true" : "false";
        s["auto.checked"] = p->automaticRow()->isChecked() ? "true" : "false";
    }
    if (p->onePushButton())
        s["onePush.enabled"] = p->onePushButton()->isEnabled() ? "true" : "false";
    if (p->defaultsButton())
        s["defaults.enabled"] = p->defaultsButton()->isEnabled() ? "true" : "false";
    // The radio buttons are reached through the concrete types. A panel that is neither of them
    // leaves this list empty and gets no radio keys. Visibility is not recorded, so a hidden
    // button still shows up here; rgbLayouts checks what is visible.
    QList<QPair<QString, QRadioButton*>> radios;
    if (auto* rgb = qobject_cast<ZtRGBWBPanel*>(p))
        radios = {{"gl", rgb->autoRadio()}, {"m", rgb->manualRadio()}, {"roi", rgb->regionRadio()}};
    if (auto* roi = qobject_cast<ZtROIWBPanel*>(p))
        radios = {{"gl", roi->autoRadio()}, {"m", roi->manualRadio()}, {"roi", roi->regionRadio()}};
    for (const auto& r : radios) {
        s["radio." + r.first + ".enabled"] = r.second->isEnabled() ? "true" : "false";
        s["radio." + r.first + ".checked"] = r.second->isChecked() ? "true" : "false";
    }
    return s;
}

// Lists what differs between two snapshots as key=new value, separated by spaces. QMap iterates in
// key order, so the expected strings in the table must be alphabetical too:
// "defaults.enabled=false onePush.enabled=false", not the other way round. An empty result means
// nothing changed.
QString changes(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QStringList list;
    // Only the keys of the later snapshot are walked. That is enough while both snapshots come
    // from the same panel with the same controls; a key that vanished in between would go
    // unreported.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value())
            list << it.key() + "=" + it.value();
    return list.join(' ');
}

using Operation = std::function<QString(ZtWBPanel*)>;

// Maps the operation text used in the table to the call it stands for. Setters use the comma
// operator to make the call and then return an empty string, which tells operationTable to compare
// snapshots. Getters return their result as non-empty text, which is compared directly.
const std::map<QString, Operation>& operations()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for both the data function and the test.
    static const std::map<QString, Operation> ops{
        {"setTempEnabled(false)", [](ZtWBPanel* p) { return p->setTempEnabled(false), QString(); }},
        {"setTintEnabled(false)", [](ZtWBPanel* p) { return p->setTintEnabled(false), QString(); }},
        {"setAWBEnabled(true)", [](ZtWBPanel* p) { return p->setAWBEnabled(true), QString(); }},
        {"setButtonsEnabled(false)", [](ZtWBPanel* p) { return p->setButtonsEnabled(false), QString(); }},
        {"setOnePushEnabled(false)", [](ZtWBPanel* p) { return p->setOnePushEnabled(false), QString(); }},
        {"setDefaultEnabled(false)", [](ZtWBPanel* p) { return p->setDefaultEnabled(false), QString(); }},
        {"setREnabled(false)", [](ZtWBPanel* p) { return p->setREnabled(false), QString(); }},
        {"setGEnabled(false)", [](ZtWBPanel* p) { return p->setGEnabled(false), QString(); }},
        {"setBEnabled(false)", [](ZtWBPanel* p) { return p->setBEnabled(false), QString(); }},
        {"setModeEnabled(false)", [](ZtWBPanel* p) { return p->setModeEnabled(false), QString(); }},
        {"setAWBChecked(2)", [](ZtWBPanel* p) { return p->setAWBChecked(2), QString(); }},
        {"setAWBChecked(0)", [](ZtWBPanel* p) { return p->setAWBChecked(0), QString(); }},
        {"setAWBChecked(3)", [](ZtWBPanel* p) { return p->setAWBChecked(3), QString(); }},
        {"setTemp(7000,0,0)", [](ZtWBPanel* p) { return p->setTemp(7000, 0, 0), QString(); }},
        {"setTemp(3000,2500,9000)", [](ZtWBPanel* p) { return p->setTemp(3000, 2500, 9000), QString(); }},
        {"setTint(500,0,0)", [](ZtWBPanel* p) { return p->setTint(500, 0, 0), QString(); }},
        {"setR(10,-50,50)", [](ZtWBPanel* p) { return p->setR(10, -50, 50), QString(); }},
        {"setG(20,0,0)", [](ZtWBPanel* p) { return p->setG(20, 0, 0), QString(); }},
        {"setB(-30,0,0)", [](ZtWBPanel* p) { return p->setB(-30, 0, 0), QString(); }},
        {"isAWBChecked", [](ZtWBPanel* p) { return QString(p->isAWBChecked() ? "true" : "false"); }},
        {"isManualMode", [](ZtWBPanel* p) { return QString(p->isManualMode() ? "true" : "false"); }},
        {"isWBRectActive", [](ZtWBPanel* p) { return QString(p->isWBRectActive() ? "true" : "false"); }},
        {"setWBMode(0)", [](ZtWBPanel* p) { return p->setWBMode(0), QString(); }},
        {"setWBMode(2)", [](ZtWBPanel* p) { return p->setWBMode(2), QString(); }},
        {"setWBMode(7)", [](ZtWBPanel* p) { return p->setWBMode(7), QString(); }},
        {"tempValue", [](ZtWBPanel* p) { return QString::number(p->tempValue()); }},
        {"tintValue", [](ZtWBPanel* p) { return QString::number(p->tintValue()); }},
        {"rValue", [](ZtWBPanel* p) { return QString::number(p->rValue()); }},
        {"gValue", [](ZtWBPanel* p) { return QString::number(p->gValue()); }},
        {"bValue", [](ZtWBPanel* p) { return QString::number(p->bValue()); }},
        {"setTempText(1)", [](ZtWBPanel* p) { return p->setTempText(1), QString(); }},
        {"setTintText(2)", [](ZtWBPanel* p) { return p->setTintText(2), QString(); }},
        {"setRText(3)", [](ZtWBPanel* p) { return p->setRText(3), QString(); }},
        {"setGText(4)", [](ZtWBPanel* p) { return p->setGText(4), QString(); }},
        {"setBText(5)", [](ZtWBPanel* p) { return p->setBText(5), QString(); }},
    };
    return ops;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. The class holds no state: each test builds its own owner and panels, so
// the order of tests does not matter.
class TestZtWBPanel : public QObject
{
    Q_OBJECT

private slots:
    void operationTable_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected"); // changes on the panel, or "=> answer"

        // The order here fixes the meaning of the columns below: the third string in a line
        // belongs to RGB0. Adding a variant means adding a string to each line as well as a branch
        // in makeVariant.
        const QStringList variants{"T", "A", "RGB0", "RGB1", "ROI"};
        // One line per operation: what each variant does, in the order of variants.
        const QList<QPair<QString, QStringList>> table{
            {"setTempEnabled(false)", {"temperature.enabled=false", "temperature.enabled=false", "", "", ""}},
            {"setTintEnabled(false)", {"tint.enabled=false", "", "", "", ""}},
            {"setAWBEnabled(true)", {"", "auto.enabled=true", "", "", ""}},
            {"setButtonsEnabled(false)",
             {"defaults.enabled=false onePush.enabled=false", "defaults.enabled=false",
              "defaults.enabled=false onePush.enabled=false", "defaults.enabled=false onePush.enabled=false",
              ""}},
            {"setOnePushEnabled(false)", {"", "", "onePush.enabled=false", "onePush.enabled=false", ""}},
            {"setDefaultEnabled(false)",
             {"", "", "defaults.enabled=false", "defaults.enabled=false", "defaults.enabled=false"}},
            {"setREnabled(false)", {"", "", "red.enabled=false", "red.enabled=false", "red.enabled=false"}},
            {"setGEnabled(false)",
             {"", "", "green.enabled=false", "green.enabled=false", "green.enabled=false"}},
            {"setBEnabled(false)",
             {"", "", "blue.enabled=false", "blue.enabled=false", "blue.enabled=false"}},
            {"setModeEnabled(false)",
             {"", "", "radio.gl.enabled=false radio.m.enabled=false radio.roi.enabled=false",
              "radio.gl.enabled=false radio.m.enabled=false radio.roi.enabled=false",
              "radio.gl.enabled=false radio.m.enabled=false radio.roi.enabled=false"}},
            {"setAWBChecked(2)",
             {"", "auto.checked=true temperature.enabled=false", "", "",
              "blue.enabled=false green.enabled=false radio.roi.checked=true red.enabled=false"}},
            {"setAWBChecked(0)", {"", "", "", "", "radio.m.checked=true"}},
            {"setAWBChecked(3)",
             {"", "auto.checked=true temperature.enabled=false", "", "",
              "blue.enabled=false green.enabled=false radio.gl.checked=true red.enabled=false"}},
            {"setTemp(7000,0,0)",
             {"temperature.text=7000 temperature.value=7000", "temperature.text=7000 temperature.value=7000",
              "", "", ""}},
            {"setTemp(3000,2500,9000)",
             {"temperature.range=2500..9000 temperature.text=3000 temperature.value=3000",
              "temperature.range=2500..9000 temperature.text=3000 temperature.value=3000", "", "", ""}},
            {"setTint(500,0,0)", {"tint.text=500 tint.value=500", "", "", "", ""}},
            {"setR(10,-50,50)",
             {"", "", "red.range=-50..50 red.text=10 red.value=10",
              "red.range=-50..50 red.text=10 red.value=10", "red.range=-50..50 red.text=10 red.value=10"}},
            {"setG(20,0,0)",
             {"", "", "green.text=20 green.value=20", "green.text=20 green.value=20",
              "green.text=20 green.value=20"}},
            {"setB(-30,0,0)",
             {"", "", "blue.text=-30 blue.value=-30", "blue.text=-30 blue.value=-30",
              "blue.text=-30 blue.value=-30"}},
            {"isAWBChecked", {"=> false", "=> false", "=> false", "=> false", "=> false"}},
            {"isManualMode", {"=> true", "=> true", "=> false", "=> false", "=> false"}},
            {"isWBRectActive", {"=> true", "=> true", "=> true", "=> true", "=> false"}},
            {"setWBMode(0)",
             {"", "", "radio.gl.checked=false radio.m.checked=true",
              "radio.gl.checked=false radio.m.checked=true", ""}},
            {"setWBMode(2)",
             {"", "", "radio.gl.checked=false radio.roi.checked=true",
              "radio.gl.checked=false radio.roi.checked=true", ""}},
            {"setWBMode(7)", {"", "", "", "", ""}},
            {"tempValue", {"=> 6503", "=> 6503", "=> 0", "=> 0", "=> 0"}},
            {"tintValue", {"=> 1000", "=> 0", "=> 0", "=> 0", "=> 0"}},
            {"rValue", {"=> 0", "=> 0", "=> -101", "=> -101", "=> -101"}},
            {"gValue", {"=> 0", "=> 0", "=> -112", "=> -112", "=> -112"}},
            {"bValue", {"=> 0", "=> 0", "=> -95", "=> -95", "=> -95"}},
            {"setTempText(1)", {"temperature.text=1", "temperature.text=1", "", "", ""}},
            {"setTintText(2)", {"tint.text=2", "", "", "", ""}},
            {"setRText(3)", {"", "", "red.text=3", "red.text=3", "red.text=3"}},
            {"setGText(4)", {"", "", "green.text=4", "green.text=4", "green.text=4"}},
            {"setBText(5)", {"", "", "blue.text=5", "blue.text=5", "blue.text=5"}},
        };
        // Turns one table line into a row per variant, tagged for example "A setTint(500,0,0)", so
        // a failure names both the panel and the call.
        for (const auto& line : table) {
            // A mistyped operation name is reported here by its text. Without this check it would
            // surface later, when operations().at() throws inside the test.
            QVERIFY2(operations().count(line.first), qPrintable(line.first));
            for (int v = 0; v < variants.size(); ++v)
                QTest::newRow(qPrintable(variants.at(v) + " " + line.first))
                    << variants.at(v) << line.first << line.second.at(v);
        }
    }
    // Runs one operation on a fresh panel, so the expected strings describe changes from the state
    // after construction. That makes them show the starting state too: setWBMode(0) unchecks
    // radio.gl on the RGB panels, so it starts checked there, while setAWBChecked(0) on ROI only
    // reports radio.m, as no radio is checked at first.
    void operationTable()
    {
        QFETCH(QString, variant);
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        QWidget owner;
        ZtWBPanel* panel = makeVariant(variant, &owner);
        // Must be taken before the operation runs; afterwards there would be nothing left to
        // compare with.
        const auto before = snapshot(panel);
        const QString answer = operations().at(operation)(panel);
        // For a getter the panel is not compared again, so a getter that altered a control would
        // pass here. For setB(-30,0,0) on RGB0 the answer is empty and the difference reads
        // "blue.text=-30 blue.value=-30"; the range is absent because limits of 0,0 leave it
        // alone.
        const QString seen = answer.isEmpty() ? changes(before, snapshot(panel)) : "=> " + answer;
        // Deleted before the comparison because a failing QCOMPARE returns from the function at
        // once and would skip anything after it.
        delete panel;
        QCOMPARE(seen, expected);
    }

    // With mode 1 a request to enable a control is honoured only when the matching radio is
    // checked: manual for the colour sliders, region for the one-push button. A request to disable
    // a slider is taken in automatic as well.
    void rgbModeRule()
    {
        QWidget owner;
        ZtRGBWBPanel panel(&owner, 1);
        // The sliders start enabled, so they have to be switched off first; otherwise a later
        // enabled state would prove nothing.
        panel.setREnabled(false);
        panel.setBEnabled(false);
        QVERIFY(panel.autoRadio()->isChecked());
        panel.setREnabled(true); // automatic: stays off
        QVERIFY(!panel.redRow()->isSliderEnabled());
        panel.manualRadio()->setChecked(true);
        // Both requests are made after manual is checked, so this tests the setters under the
        // manual radio and not whether the switch alone brings the sliders back.
        panel.setREnabled(true);
        panel.setBEnabled(true);
        QVERIFY(panel.redRow()->isSliderEnabled());
        QVERIFY(panel.blueRow()->isSliderEnabled());
        panel.setOnePushEnabled(true); // only in region mode
        QVERIFY(!panel.onePushButton()->isEnabled());
        panel.regionRadio()->setChecked(true);
        panel.setOnePushEnabled(true);
        QVERIFY(panel.onePushButton()->isEnabled());

        // Mode 0 has no such rule.
        ZtRGBWBPanel plain(&owner, 0);
        // The automatic radio is checked on a new mode 0 panel too, yet enabling works, so it is
        // the constructor's mode that decides whether the radio matters.
        plain.setREnabled(false);
        plain.setREnabled(true);
        QVERIFY(plain.redRow()->isSliderEnabled());
    }

    void rgbLayouts()
    {
        QWidget owner;
        // The owner is never shown, so the visibility checks depend on each panel opening as a
        // window of its own. It is declared before the panels so that it is destroyed after them.
        ZtRGBWBPanel zero(&owner, 0), one(&owner, 1);
        zero.show();
        one.show();
        QVERIFY(QTest::qWaitForWindowExposed(&one));
        // These checks mean something only after show(), since isVisible() is false for everything
        // in a window that is not shown. The visible green row below confirms that this panel is
        // really up.
        QVERIFY(!zero.autoRadio()->isVisible() && !zero.manualRadio()->isVisible() &&
                !zero.regionRadio()->isVisible());
        QVERIFY(zero.greenRow()->isVisible());
        QVERIFY(one.autoRadio()->isVisible() && one.manualRadio()->isVisible());
        // In mode 1 the region radio is hidden but still exists and can be checked from code, as
        // rgbModeRule does.
        QVERIFY(!one.regionRadio()->isVisible());
        QVERIFY(!one.greenRow()->isVisible());
        QVERIFY(one.redRow()->isVisible() && one.blueRow()->isVisible());
    }

    void rgbRadioClicks()
    {
        QWidget owner;
        ZtRGBWBPanel panel(&owner, 1);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The spy is attached after the panel is shown, so signals sent during construction or
        // showing are not counted.
        QSignalSpy mode(&panel, &ZtWBPanel::wbMode);
        panel.manualRadio()->click();
        panel.manualRadio()->click(); // again: sent again
        panel.autoRadio()->click();
        // click() on a radio that is already checked emits clicked but not toggled, so three
        // signals show that repeated clicks are reported. Manual sends 0 and automatic sends 1.
        QCOMPARE(mode.count(), 3);
        QCOMPARE(mode.at(0).at(0).toInt(), 0);
        QCOMPARE(mode.at(1).at(0).toInt(), 0);
        QCOMPARE(mode.at(2).at(0).toInt(), 1);
        // The click only asks: the sliders wait for the camera's answer.
        QVERIFY(panel.redRow()->isSliderEnabled());
    }

    void automaticBoxSendsOneOrZero()
    {
        QWidget owner;
        ZtAWBPanel panel(&owner);
        // The box starts disabled on a new panel, and click() does nothing on a disabled button,
        // so without this line no signal would come.
        panel.setAWBEnabled(true);
        QSignalSpy state(&panel, &ZtWBPanel::stateAutoWBChanged);
        panel.automaticRow()->checkBox()->click();
        panel.automaticRow()->checkBox()->click();
        QCOMPARE(state.count(), 2);
        // Qt's own checked state has the number 2, but the signal must carry 1 for a ticked box.
        QCOMPARE(state.at(0).at(0).toInt(), 1);
        QCOMPARE(state.at(1).at(0).toInt(), 0);
        QVERIFY(panel.temperatureRow()->isSliderEnabled()); // the camera's answer decides
    }

    // Unlike the RGB panel, this one acts on the click itself: choosing region or manual changes
    // the sliders at once, with no setter called from outside.
    void regionPanelAppliesItsMode()
    {
        QWidget owner;
        ZtROIWBPanel panel(&owner);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy state(&panel, &ZtWBPanel::stateAutoWBChanged);
        panel.regionRadio()->click();
        QVERIFY(panel.isWBRectActive());
        QVERIFY(!panel.redRow()->isSliderEnabled());
        panel.regionRadio()->click();
        panel.manualRadio()->click();
        QVERIFY(panel.redRow()->isSliderEnabled() && panel.greenRow()->isSliderEnabled());
        panel.autoRadio()->click();
        // Each click sends its mode, including the second one on the region radio: 2, 2, 0, 1 for
        // region, region, manual, automatic.
        QCOMPARE(state.count(), 4);
        QCOMPARE(state.at(0).at(0).toInt(), 2);
        QCOMPARE(state.at(1).at(0).toInt(), 2);
        QCOMPARE(state.at(2).at(0).toInt(), 0);
        QCOMPARE(state.at(3).at(0).toInt(), 1);
    }

    // A value is sent whether it was set through the panel's setter or by moving the slider
    // directly, so code that calls setTemp also triggers valueWBTempChanged when the number is
    // new.
    void valuesSentWhoeverMoves()
    {
        QWidget owner;
        ZtTWBPanel panel(&owner);
        QSignalSpy temp(&panel, &ZtWBPanel::valueWBTempChanged);
        QSignalSpy tint(&panel, &ZtWBPanel::valueWBTintChanged);
        panel.setTemp(7000, 0, 0);
        panel.setTemp(7000, 0, 0); // no change, no signal
        // Tint starts at 1000, so 900 is a real change and gives one signal. The text must follow
        // the slider as well, although setTint was not called.
        panel.tintRow()->slider()->setValue(900);
        QCOMPARE(temp.count(), 1);
        QCOMPARE(temp.at(0).at(0).toInt(), 7000);
        QCOMPARE(tint.count(), 1);
        QCOMPARE(panel.tintRow()->valueText(), QString("900"));
        QSignalSpy hide(&panel, &ZtWBPanel::wbPanelHideStatusChanged);
        panel.hideGroupBox();
        QCOMPARE(hide.count(), 1);
        QCOMPARE(hide.at(0).at(0).toInt(), 2);
        QSignalSpy onePush(&panel, &ZtWBPanel::clickedWB);
        QSignalSpy defaults(&panel, &ZtWBPanel::clickedWBDft);
        // The panel is not shown in this test. click() works regardless, as it needs the button to
        // be enabled, not visible, and both buttons start enabled on this variant.
        panel.onePushButton()->click();
        panel.defaultsButton()->click();
        QCOMPARE(onePush.count(), 1);
        QCOMPARE(defaults.count(), 1);
    }
};

// Provides main() with the application object that widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestZtWBPanel)
#include "tst_ztwbpanel.moc"
