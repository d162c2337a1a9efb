// The OEM capture panel: its four groups, the series checks and states, motor focus
// (shown inverted on the slider), the light level remembered between sessions and the
// watermark text refreshed every second.
#include "ztoemcapturepanel_morav.h"

#include "appidentity.h"
#include "rangerule.h"
#include "settingsaccess.h"
#include "startup.h"
#include "temperaturesource.h"
#include "textdictionary.h"
#include "ztmessagebox.h"
#include "ztncapturepanel.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

QSettings* openSettings()
{
    // The caller owns the object. Reading and writing both open the store here, under the same
    // maker and product name, so they meet the same values.
    return new QSettings(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
}

QSpinBox* spinBox(int minimum, int maximum)
{
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    return box;
}

} // namespace

ZtOemCapturePanel_MORAV::ZtOemCapturePanel_MORAV(QWidget* owner) : ZtOemCapturePanel(owner)
{
    // Creates the controls, so it has to come before the connections that use them.
    init();
    connect(coarseAdd, &QPushButton::clicked, this, &ZtOemCapturePanel_MORAV::onCoarseAddCkbClicked);
    connect(coarseReduce, &QPushButton::clicked, this, &ZtOemCapturePanel_MORAV::onCoarseReduceCkbClicked);
    connect(fineAdd, &QPushButton::clicked, this, &ZtOemCapturePanel_MORAV::onFineAddCkbClicked);
    connect(fineReduce, &QPushButton::clicked, this, &ZtOemCapturePanel_MORAV::onFineReduceCkbClicked);
    // A drag moves the focus motor once, when it ends; a key, a click beside the handle or
    // an accessibility client moves it at once. Positions the program sets go nowhere.
    connect(focus, &QSlider::sliderReleased, this, &ZtOemCapturePanel_MORAV::onFocusSliderReleased);
    // programMove is set while setFocusRange() and stepFocus() move the handle. stepFocus() emits
    // a position of its own, so without this test a button press would send two.
    connect(focus, &QSlider::valueChanged, this, [this] {
        if (!programMove && !focus->isSliderDown())
            onFocusSliderReleased();
    });
    // Unlike the focus, the light follows a drag at every step.
    connect(light, &QSlider::valueChanged, this, [this](int value) {
        if (!programMove)
            onLightSliderMoved(value);
    });
    // clicked is emitted for the user's clicks but not for setChecked(), so setCaptureMode() can
    // check a radio button without coming back here.
    for (QRadioButton* radio : {loopMode, countMode, totalMode})
        connect(radio, &QRadioButton::clicked, this, &ZtOemCapturePanel_MORAV::onCapModeRadioClicked);
    connect(lightBox, &QCheckBox::clicked, this, &ZtOemCapturePanel_MORAV::onCapCompCkbClicked);
    connect(start, &QPushButton::clicked, this, &ZtOemCapturePanel_MORAV::onCapBtnClicked);
    for (QCheckBox* box : {dateBox, timeBox, tempBox})
        connect(box, &QCheckBox::clicked, this, &ZtOemCapturePanel_MORAV::onInfoCkbClicked);
    // Comes after the connections, yet restoring the check boxes and radio buttons runs none of
    // their handlers, since those listen to clicked.
    readSettings();
    startWatermarkTimer();
}

ZtOemCapturePanel_MORAV::~ZtOemCapturePanel_MORAV()
{
    stopWatermarkTimer();
    // Has to happen in this destructor: the values are read from the child widgets, which the
    // QWidget destructor deletes later.
    writeSettings();
}

void ZtOemCapturePanel_MORAV::initWidgets()
{
    // Fills the button and list members that layOutCaptureControls() is given.
    makeCaptureControls();
    auto* layout = new QVBoxLayout;
    layOutCaptureControls(layout, snapButton, recordButton, previewCombo, snapCombo);
    layout->addWidget(makeFocusGroup());
    layout->addWidget(makeLightGroup());
    layout->addWidget(makeSeriesGroup());
    layout->addWidget(makeWatermarkGroup());
    body = new QGroupBox;
    body->setLayout(layout);
}

QWidget* ZtOemCapturePanel_MORAV::makeFocusGroup()
{
    auto* group = new QGroupBox(lookupString("ids_focus"));
    const int edge = dpiScaled(28);
    // The two pointers are taken by reference, so one call creates a row and stores its buttons in
    // the panel's members. The stretches 3, 1 and 1 give the caption the larger share of the
    // width.
    const auto stepRow = [&](const char* key, QPushButton*& add, QPushButton*& reduce) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(20);
        add = new QPushButton(QStringLiteral("+"));
        reduce = new QPushButton(QStringLiteral("-"));
        add->setFixedSize(edge, edge);
        reduce->setFixedSize(edge, edge);
        row->addWidget(new QLabel(lookupString(key)), 3);
        row->addWidget(add, 1);
        row->addWidget(reduce, 1);
        return row;
    };
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addLayout(stepRow("IDD_CAMERAMOTOR.c", coarseAdd, coarseReduce));
    buttons->addLayout(stepRow("IDD_CAMERAMOTOR.f", fineAdd, fineReduce));

    focusMax = new QLabel(QStringLiteral("0"));
    focusMin = new QLabel(QStringLiteral("0"));
    auto* labels = new QVBoxLayout;
    labels->setContentsMargins(0, 0, 0, 0);
    labels->addWidget(focusMax);
    labels->addStretch();
    labels->addWidget(focusMin);
    focus = new QSlider(Qt::Vertical);
    focus->setMinimumHeight(dpiScaled(90)); // two button rows alone leave it too short to drag

    auto* layout = new QHBoxLayout(group);
    layout->addLayout(buttons);
    layout->addStretch();
    layout->addLayout(labels);
    layout->addWidget(focus);
    return group;
}

QWidget* ZtOemCapturePanel_MORAV::makeLightGroup()
{
    auto* group = new QGroupBox(lookupString("ids_lightsource"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    lightLabel = new QLabel(QStringLiteral("0"));
    row->addWidget(new QLabel(lookupString("ids_off")));
    row->addStretch();
    row->addWidget(lightLabel);
    row->addStretch();
    row->addWidget(new QLabel(lookupString("ids_high")));
    light = new QSlider(Qt::Horizontal);
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(row);
    layout->addWidget(light);
    return group;
}

QWidget* ZtOemCapturePanel_MORAV::makeSeriesGroup()
{
    auto* group = new QGroupBox(lookupString("ids_dspz"));
    intervalMinutes = spinBox(0, 999);
    // 60 is accepted as well: 1 min 60 s counts as 120 s and comes back from the settings as 2 min
    // 0 s.
    intervalSeconds = spinBox(0, 60);
    // The three radio buttons exclude each other because they end up with the same parent, this
    // group. setCaptureMode() relies on that when it checks just one of them.
    loopMode = new QRadioButton(lookupString("ids_lp"));
    countMode = new QRadioButton(lookupString("ids_capnum"));
    countSpin = spinBox(1, 9999);
    totalMode = new QRadioButton(lookupString("ids_captt"));
    totalHours = spinBox(0, 199);
    totalMinutes = spinBox(0, 59);
    lightBox = new QCheckBox(lookupString("ids_capls"));
    lead = spinBox(1, 3600);

    // The grid has 14 columns: 8 for the caption, 2 for a box, 1 for its unit, 2 for a second box
    // and 1 for its unit. The count has no unit and spans the last 6.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(lookupString("ids_capspan")), 0, 0, 1, 8);
    grid->addWidget(intervalMinutes, 0, 8, 1, 2);
    grid->addWidget(new QLabel(lookupString("ids_ssmi")), 0, 10);
    grid->addWidget(intervalSeconds, 0, 11, 1, 2);
    grid->addWidget(new QLabel(lookupString("ids_ssec")), 0, 13);
    grid->addWidget(loopMode, 1, 0, 1, 8);
    grid->addWidget(countMode, 2, 0, 1, 8);
    grid->addWidget(countSpin, 2, 8, 1, 6);
    grid->addWidget(totalMode, 3, 0, 1, 8);
    grid->addWidget(totalHours, 3, 8, 1, 2);
    grid->addWidget(new QLabel(lookupString("ids_sshr")), 3, 10);
    grid->addWidget(totalMinutes, 3, 11, 1, 2);
    grid->addWidget(new QLabel(lookupString("ids_ssmi")), 3, 13);
    grid->addWidget(lightBox, 4, 0, 1, 8);
    grid->addWidget(lead, 4, 8, 1, 5);
    grid->addWidget(new QLabel(lookupString("ids_ssec")), 4, 13);

    start = new QPushButton(QIcon(QStringLiteral(":/images/moravstart.svg")), lookupString("ids_strtdspz"));
    start->setFixedHeight(captureButtonHeight);
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(grid);
    layout->addWidget(start);
    return group;
}

QWidget* ZtOemCapturePanel_MORAV::makeWatermarkGroup()
{
    auto* group = new QGroupBox;
    // The three value labels stay empty until the first onInfoTimeout(), which comes with the
    // first timer tick or a click on one of the boxes below.
    dateLabel = new QLabel;
    timeLabel = new QLabel;
    tempLabel = new QLabel;
    auto* values = new QHBoxLayout;
    values->setContentsMargins(0, 0, 0, 0);
    values->addStretch();
    values->addWidget(new QLabel(lookupString("ids_date") + QLatin1Char(':')));
    values->addWidget(dateLabel);
    values->addStretch();
    values->addWidget(new QLabel(lookupString("ids_time") + QLatin1Char(':')));
    values->addWidget(timeLabel);
    values->addStretch();
    values->addWidget(new QLabel(lookupString("ids_stemp") + QLatin1Char(':')));
    values->addWidget(tempLabel);
    values->addStretch();

    dateBox = new QCheckBox(lookupString("ids_date"));
    timeBox = new QCheckBox(lookupString("ids_time"));
    tempBox = new QCheckBox(lookupString("ids_stemp"));
    auto* boxes = new QHBoxLayout;
    boxes->setContentsMargins(0, 0, 0, 0);
    for (QCheckBox* box : {dateBox, timeBox, tempBox}) {
        boxes->addStretch();
        boxes->addWidget(box);
    }
    boxes->addStretch();

    auto* layout = new QVBoxLayout(group);
    layout->addLayout(values);
    layout->addWidget(new QLabel(lookupString("ids_watermark")));
    layout->addLayout(boxes);
    return group;
}

void ZtOemCapturePanel_MORAV::readSettings()
{
    const std::unique_ptr<QSettings> settings(openSettings());
    // The fallback covers two cases: a missing key, where value() returns it, and a stored text
    // that is no number, where toInt() reports failure.
    const auto readInt = [&](const char* key, int fallback) {
        bool ok = false;
        const int value = settings->value(QLatin1String(key), fallback).toInt(&ok);
        return ok ? value : fallback;
    };
    dateBox->setChecked(settings->value(QStringLiteral("OemCaptureWatermarkDate"), false).toBool());
    timeBox->setChecked(settings->value(QStringLiteral("OemCaptureWatermarkTime"), false).toBool());
    tempBox->setChecked(settings->value(QStringLiteral("OemCaptureWatermarkTemp"), false).toBool());
    const int interval = readInt("OemCaptureTime", defaultInterval);
    // An interval of 125 s is shown as 2 min 5 s. The spin boxes clamp what lies outside their
    // ranges.
    intervalMinutes->setValue(interval / 60);
    intervalSeconds->setValue(interval % 60);
    countSpin->setValue(readInt("OemCaptureNumber", defaultCount));
    const int total = readInt("OemCaptureTotalTime", defaultTotalTime);
    // 5400 s becomes 1 h 30 min; seconds beyond a full minute are dropped, so 5430 s gives the
    // same.
    totalHours->setValue(total / 3600);
    totalMinutes->setValue((total % 3600) / 60);
    lead->setValue(readInt("OemCaptureLightComp", defaultLead));
    // A stored code other than 1 or 2 selects the loop mode.
    setCaptureMode(readInt("OemCaptureMode", 0));
    lightBox->setChecked(readInt("OemCaptureLight", 0) != 0);
    // setChecked() does not emit clicked, so onCapCompCkbClicked() has not run and the lead box
    // must be matched here.
    lead->setEnabled(lightBox->isChecked());
    // -1 stands for no remembered level; setLightRange() then takes over the camera's value.
    lightValue = readInt("OemCaptureLightVal", -1);
    // The values as stored, of the types the panel writes: one the boxes changed (out of
    // range, not a number) is written back as the panel has it.
    storedValues.clear();
    // Runs after the controls are filled, as settingsValues() reads them. It also supplies the
    // keys, so a setting added there must be read above too.
    for (const auto& entry : settingsValues()) {
        QVariant stored = settings->value(entry.first);
        // A store may hand a number back as text. Converting it to the panel's type lets
        // writeSettings() compare like with like, and a value that cannot be converted is left out
        // and so gets rewritten.
        if (stored.isValid() && stored.convert(entry.second.userType()))
            storedValues.insert(entry.first, stored);
    }
}

QList<QPair<QString, QVariant>> ZtOemCapturePanel_MORAV::settingsValues() const
{
    // Taken from the radio buttons, which setCaptureMode() keeps in step with captureMode.
    const int mode = countMode->isChecked() ? 1 : totalMode->isChecked() ? 2 : 0;
    // Before setLightRange() has given the slider a range its position means nothing, so the level
    // read from the store is passed through instead.
    return {
        {QStringLiteral("OemCaptureWatermarkDate"), dateBox->isChecked()},
        {QStringLiteral("OemCaptureWatermarkTime"), timeBox->isChecked()},
        {QStringLiteral("OemCaptureWatermarkTemp"), tempBox->isChecked()},
        {QStringLiteral("OemCaptureTime"), intervalMinutes->value() * 60 + intervalSeconds->value()},
        {QStringLiteral("OemCaptureNumber"), countSpin->value()},
        {QStringLiteral("OemCaptureTotalTime"), totalHours->value() * 3600 + totalMinutes->value() * 60},
        {QStringLiteral("OemCaptureLightComp"), lead->value()},
        {QStringLiteral("OemCaptureMode"), mode},
        {QStringLiteral("OemCaptureLight"), lightBox->isChecked() ? 1 : 0},
        {QStringLiteral("OemCaptureLightVal"), lightRangeKnown ? light->value() : lightValue},
    };
}

void ZtOemCapturePanel_MORAV::writeSettings()
{
    const std::unique_ptr<QSettings> settings(openSettings());
    // If the write cannot begin, the store is left as it was.
    if (!beginSettingsWrite(*settings))
        return;
    // Only what this panel changed since it read the store, and what the store lacks:
    // another program's values stay.
    bool changed = false;
    for (const auto& entry : settingsValues()) {
        const auto last = storedValues.constFind(entry.first);
        // An entry is skipped when the store still has the key and the panel's value equals the
        // one it read. Say the panel read a count of 10 and another program has since stored 20:
        // if the panel still shows 10, the 20 stays; if the user chose 15, 15 is written.
        if (settings->contains(entry.first) && last != storedValues.cend() && last.value() == entry.second)
            continue;
        settings->setValue(entry.first, entry.second);
        // Keeps the record in step, so a further call would compare with what was just written.
        storedValues.insert(entry.first, entry.second);
        changed = true;
    }
    if (changed)
        endSettingsWrite(*settings);
}

void ZtOemCapturePanel_MORAV::startWatermarkTimer()
{
    // The timer is created on the first start and reused after that; starting it while it runs
    // begins its second anew.
    if (!watermarkTimer) {
        watermarkTimer = new QTimer(this);
        watermarkTimer->setInterval(1000);
        connect(watermarkTimer, &QTimer::timeout, this, &ZtOemCapturePanel_MORAV::onInfoTimeout);
    }
    watermarkTimer->start();
}

void ZtOemCapturePanel_MORAV::stopWatermarkTimer()
{
    delete watermarkTimer;
    // Cleared so that startWatermarkTimer() creates a new timer and watermarkTimerRunning()
    // answers false.
    watermarkTimer = nullptr;
}

bool ZtOemCapturePanel_MORAV::watermarkTimerRunning() const
{
    return watermarkTimer && watermarkTimer->isActive();
}

void ZtOemCapturePanel_MORAV::setCaptureMode(int mode)
{
    // The code is kept as given. Codes other than 1 and 2 act as the loop mode, for which
    // captureCount() and captureTotalTime() both return 0.
    captureMode = mode;
    if (mode == 1) {
        countMode->setChecked(true);
        // The box takes over the radio button's enabled state rather than plain true, so a mode
        // set while the series controls are locked does not unlock it. The total time boxes below
        // follow the same rule.
        countSpin->setEnabled(countMode->isEnabled());
        totalHours->setEnabled(false);
        totalMinutes->setEnabled(false);
    } else if (mode == 2) {
        totalMode->setChecked(true);
        countSpin->setEnabled(false);
        totalHours->setEnabled(totalMode->isEnabled());
        totalMinutes->setEnabled(totalMode->isEnabled());
    } else {
        loopMode->setChecked(true);
        countSpin->setEnabled(false);
        totalHours->setEnabled(false);
        totalMinutes->setEnabled(false);
    }
}

void ZtOemCapturePanel_MORAV::onCapModeRadioClicked()
{
    // Depends on sender(), so it works only as a slot of the radio buttons: called directly, it
    // would find no sender and select mode 2.
    if (sender() == loopMode)
        setCaptureMode(0);
    else if (sender() == countMode)
        setCaptureMode(1);
    else
        setCaptureMode(2);
}

void ZtOemCapturePanel_MORAV::onCapCompCkbClicked()
{
    if (auto* box = qobject_cast<QCheckBox*>(sender()))
        lead->setEnabled(box->isChecked());
}

void ZtOemCapturePanel_MORAV::setCtrlEnabled(int which, bool enable)
{
    if (which == SeriesControls) {
        for (QWidget* control : std::initializer_list<QWidget*>{
                 coarseAdd, coarseReduce, fineAdd, fineReduce, focus, light, intervalMinutes, intervalSeconds,
                 loopMode, countMode, totalMode, lightBox, start, dateBox, timeBox, tempBox})
            control->setEnabled(enable);
        // These four boxes are missing from the list above because each also depends on a choice:
        // after a series in count mode the count box opens again, while the total time boxes stay
        // locked.
        countSpin->setEnabled(enable && countMode->isChecked());
        totalHours->setEnabled(enable && totalMode->isChecked());
        totalMinutes->setEnabled(enable && totalMode->isChecked());
        lead->setEnabled(enable && lightBox->isChecked());
    }
    // The base class gets every code, SeriesControls included, to handle its own controls.
    ZtCapturePanel::setCtrlEnabled(which, enable);
}

void ZtOemCapturePanel_MORAV::onCapBtnClicked()
{
    const int interval = captureInterval();
    QString message;
    // The tests form one chain, so one message at most is shown. In the lead test a lead of 30 s
    // needs an interval above 60 s: 60 is refused and 61 passes.
    if (interval <= 0) {
        message = lookupString("ids_capspanerr");
    } else if (totalMode->isChecked()) {
        if (captureTotalTime() <= 0)
            message = lookupString("ids_captterr");
    } else if (lightBox->isChecked() && qint64(captureLightComp()) * 2 >= interval) {
        // The light comes on the lead time before each capture and stays on for twice
        // that, which must end before the next capture.
        message = lookupString("ids_capstless");
    }
    if (!message.isEmpty()) {
        ZtMessageBox box(this, message, ZtMessageBox::Ok, ZtMessageBox::Ok);
        box.execute();
        // Neither the panel's state nor the capture changes after a refusal.
        return;
    }
    const bool starting = !seriesRunning;
    // The panel switches before the signal goes out, so a receiver that calls
    // setSeriesRunning(false) while handling it has the last word on what the panel shows.
    setSeriesRunning(starting);
    emit startCapture(starting);
}

void ZtOemCapturePanel_MORAV::setSeriesRunning(const bool& running)
{
    // Repeating the current state leaves the controls' enabled states as they are.
    if (seriesRunning == running)
        return;
    seriesRunning = running;
    setCtrlEnabled(SeriesControls, !running);
    // The start button is one of the series controls just disabled, but it is also the one that
    // stops the series. This line must therefore follow setCtrlEnabled().
    start->setEnabled(true);
    start->setText(lookupString(running ? "ids_stopdspz" : "ids_strtdspz"));
    start->setIcon(QIcon(running ? QStringLiteral(":/images/moravstop.svg")
                                 : QStringLiteral(":/images/moravstart.svg")));
}

int ZtOemCapturePanel_MORAV::captureInterval()
{
    return intervalMinutes->value() * 60 + intervalSeconds->value();
}

int ZtOemCapturePanel_MORAV::captureCount()
{
    // The count box starts at 1, so 0 means another mode and is never an entered count.
    return captureMode == 1 ? countSpin->value() : 0;
}

int ZtOemCapturePanel_MORAV::captureTotalTime()
{
    // In seconds: 1 h 30 min gives 5400. In total mode 0 is possible too, and onCapBtnClicked()
    // refuses it.
    return captureMode == 2 ? totalHours->value() * 3600 + totalMinutes->value() * 60 : 0;
}

int ZtOemCapturePanel_MORAV::captureLightComp()
{
    return lightBox->isChecked() ? lead->value() : 0;
}

void ZtOemCapturePanel_MORAV::setFocusRange(int value, int min, int max)
{
    // Restores the former value on leaving the scope, so the slider's valueChanged handler stays
    // quiet for both the range and the position.
    const QScopedValueRollback<bool> program(programMove, true);
    applyRange(focus, min, max);
    // Uses the slider's own maximum, as the senders do, so the mirroring cancels out: with a
    // maximum of 1000, position 300 puts the handle at 700, and a release there sends 300 again.
    // The range must be applied first.
    focus->setValue(focus->maximum() - value);
    focusMax->setText(QString::number(max));
    focusMin->setText(QString::number(min));
}

void ZtOemCapturePanel_MORAV::stepFocus(int step)
{
    // The position sent comes from the unclamped sum: at the ends of the range it may lie
    // outside, and the camera ignores it there.
    const int v = focus->value();
    {
        const QScopedValueRollback<bool> program(programMove, true);
        // The slider clamps the sum to its range; v keeps the position from before the step for
        // the value sent below.
        focus->setValue(v + step);
    }
    // Stepping the handle up lowers the position sent. With a maximum of 1000 and a step of 10, a
    // handle at 700 sends 290; at 995 it stops at 1000 and -5 is sent.
    emit focusValueChanged(focus->maximum() - (v + step));
}

void ZtOemCapturePanel_MORAV::onCoarseAddCkbClicked()
{
    stepFocus(coarseStep);
}

void ZtOemCapturePanel_MORAV::onCoarseReduceCkbClicked()
{
    stepFocus(-coarseStep);
}

void ZtOemCapturePanel_MORAV::onFineAddCkbClicked()
{
    stepFocus(fineStep);
}

void ZtOemCapturePanel_MORAV::onFineReduceCkbClicked()
{
    stepFocus(-fineStep);
}

void ZtOemCapturePanel_MORAV::onFocusSliderReleased()
{
    // Undoes the mirroring of setFocusRange().
    emit focusValueChanged(focus->maximum() - focus->value());
}

void ZtOemCapturePanel_MORAV::setLightRange(int value, int min, int max)
{
    // An empty or reversed range is ignored altogether, so the remembered level and the slider
    // stay as they were.
    if (min >= max)
        return;
    {
        // A range that clamps the handle is no move of the user's.
        const QScopedValueRollback<bool> program(programMove, true);
        light->setRange(min, max);
    }
    // From here on settingsValues() saves the slider's position.
    lightRangeKnown = true;
    // Nothing is remembered yet, so the reported value is adopted and not sent back.
    if (lightValue < 0) {
        lightValue = value;
    } else {
        // The remembered level goes before the reported one. A remembered 80 in a range of 0 to 50
        // becomes 50, which is sent if the camera reports 20 but not if it already reports 50.
        lightValue = qBound(min, lightValue, max);
        if (lightValue != value)
            emit lightValueChanged(lightValue);
    }
    lightLabel->setText(QString::number(lightValue));
    // Without the guard the slider's handler would emit the level a second time.
    const QScopedValueRollback<bool> program(programMove, true);
    light->setValue(lightValue);
}

void ZtOemCapturePanel_MORAV::onLightSliderMoved(int val)
{
    lightLabel->setText(QString::number(val));
    emit lightValueChanged(val);
}

void ZtOemCapturePanel_MORAV::onInfoCkbClicked()
{
    // Called directly so that a change of a box shows at once instead of at the next tick.
    onInfoTimeout();
}

void ZtOemCapturePanel_MORAV::onInfoTimeout()
{
    // Date and time come from one reading of the clock, so they cannot fall on different sides of
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString(QStringLiteral("yyyy.MM.dd"));
    const QString time = now.toString(QStringLiteral("hh:mm:ss"));
    // Without a temperature source the text is empty.
    const QString temp = temperature ? temperature->temperatureInfo() : QString();
    dateLabel->setText(date);
    timeLabel->setText(time);
    tempLabel->setText(temp);
    QString text;
    // The space goes in only after earlier text, so with the date off the watermark starts
    // directly with the time.
    const auto append = [&text](const QString& part) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += part;
    };
    if (dateBox->isChecked())
        text = date;
    if (timeBox->isChecked())
        append(time);
    if (tempBox->isChecked())
        append(temp);
    // Sent on every tick, also with an empty text when no box is ticked, so receivers learn that
    // the watermark has been turned off.
    emit showWatermark(text);
}
