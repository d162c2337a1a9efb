// The trigger panel: layout, the video and trigger modes, the source list, the time
// fields and the trigger buttons.
#include "zttriggerpanel.h"

#include "checkrow.h"
#include "comborow.h"
#include "exposuretext.h"
#include "sliderrow.h"
#include "textdictionary.h"
#include "timeutils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Runs a capture panel that is in either video or trigger mode, with only the box of the chosen
// mode enabled. User actions arrive in the slots, which filter them by mode, auto exposure or
// source and pass them on as signals; the setters bring the camera's state back into the widgets.
// What a source index means depends on hasIoLines, which fillTriggerSources sets, so the list must
// be filled before an index is chosen. triggerTimeMax decides which time fields can be edited, and
// triggerRunning decides whether a trigger button starts or stops.
constexpr quint64 hardwareTriggerFlag = 0x100000; // bit 20
constexpr quint64 softwareTriggerFlag = 0x80000;  // bit 19

} // namespace

ZtTriggerPanel::ZtTriggerPanel(QWidget* owner) : ZtCapturePanel(owner)
{
    init();
}

void ZtTriggerPanel::initWidgets()
{
    makeCaptureControls();
    auto* layout = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(snapButton);
    buttons->addWidget(recordButton);
    layout->addLayout(buttons);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(lookupString("IDD_CAMERATRIGGER.live")), 0, 0,
                    Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(previewCombo, 0, 1, 1, 7);
    grid->addWidget(new QLabel(lookupString("ids_snap") + QLatin1Char(':')), 1, 0,
                    Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(snapCombo, 1, 1, 1, 7);
    gain = new SliderRow(lookupString("ids_gain"), QStringLiteral("1.00"), 0, 99, 0);
    connect(gain->slider(), &QSlider::valueChanged, this, &ZtTriggerPanel::onExpGainValueChanged);
    grid->addWidget(gain, 2, 0, 1, 8);
    layout->addLayout(grid);

    videoMode = new QRadioButton(lookupString("IDD_CAMERATRIGGER.vm"));
    // Checked before the connection and from code, so building the panel does not emit
    // captureModeChanged.
    videoMode->setChecked(true);
    connect(videoMode, &QRadioButton::clicked, this, &ZtTriggerPanel::onVideoModeClicked);
    layout->addWidget(videoMode);

    auto* videoLayout = new QVBoxLayout;
    autoExposure = new CheckRow(lookupString("ids_autoe"));
    connect(autoExposure->checkBox(), &QCheckBox::stateChanged, this, &ZtCapturePanel::aexpStateChanged);
    target = new SliderRow(lookupString("ids_expta"), QStringLiteral("120"), 16, 220, 120);
    connect(target->slider(), &QSlider::valueChanged, this, &ZtTriggerPanel::onExpTgtValueChanged);
    exposure =
        new SliderRow(lookupString("ids_expti"), QStringLiteral("10ms"), 0, 99, 0, SliderRow::ValueButton);
    connect(exposure, &SliderRow::valueEdited, this, &ZtTriggerPanel::onExpTimeValueChanged);
    connect(exposure->slider(), &QSlider::sliderReleased, this, &ZtCapturePanel::expTimeSliderReleased);
    connect(exposure->valueButton(), &QPushButton::clicked, this, &ZtCapturePanel::valueExpTimeEdit);
    videoLayout->addWidget(autoExposure);
    videoLayout->addWidget(target);
    videoLayout->addWidget(exposure);
    videoBox = new QGroupBox;
    videoBox->setLayout(videoLayout);
    layout->addWidget(videoBox);

    triggerMode = new QRadioButton(lookupString("IDD_CAMERATRIGGER.tr"));
    connect(triggerMode, &QRadioButton::clicked, this, &ZtTriggerPanel::onTriggerModeClicked);
    layout->addWidget(triggerMode);

    auto* triggerGrid = new QGridLayout;
    source = new ComboRow(lookupString("IDD_CAMERATRIGGER.ts"),
                          {lookupString("ids_ioctrlii"), lookupString("ids_ioctrlg0"),
                           lookupString("ids_ioctrlg1"), lookupString("ids_ioctrlco"),
                           lookupString("ids_ioctrlpw"), lookupString("ids_sw")});
    // Connected once the row has been given its entries. The slot uses the trigger buttons, the
    // time fields and the count, which are created further down.
    connect(source->comboBox(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtTriggerPanel::onTriggerSourceChanged);
    triggerGrid->addWidget(source, 0, 0, 1, 3);
    triggerGrid->addWidget(new QLabel(lookupString("ids_expti")), 1, 0, Qt::AlignLeft);

    auto* timeGrid = new QGridLayout;
    const QStringList units{"h", "m", "s", "ms", lookupString("ids_us")};
    const int maxima[] = {99, 99, 99, 999, 999};
    for (int i = 0; i < 5; ++i) {
        auto* unit = new QLabel(units.at(i));
        unit->setAlignment(Qt::AlignCenter);
        auto* field = new QSpinBox;
        field->setRange(0, maxima[i]);
        // Named for screen readers as the caption above and the unit over the field.
        field->setAccessibleName(lookupString("ids_expti") + QLatin1Char(' ') + units.at(i));
        connect(field, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &ZtTriggerPanel::onTriggerTimeChanged);
        // The order is fixed: hours, minutes, seconds, milliseconds, microseconds at 0 to 4.
        // enableTimeFields, setTriggerTime and triggerTime all address the fields by these
        // positions.
        fields << field;
        timeGrid->addWidget(unit, 0, i, Qt::AlignCenter);
        timeGrid->addWidget(field, 1, i, Qt::AlignCenter);
    }
    triggerGrid->addLayout(timeGrid, 2, 0, 1, 3, Qt::AlignCenter);

    single = new QPushButton(lookupString("ids_si"));
    loop = new QPushButton(lookupString("ids_lp"));
    sequence = new QPushButton(lookupString("ids_sq"));
    option = new QPushButton(lookupString("ids_option"));
    count = new QSpinBox;
    count->setRange(1, 65534);
    count->setAccessibleName(sequence->text());
    // The three trigger buttons act when pressed, not when released; the option button waits for a
    // full click.
    connect(single, &QPushButton::pressed, this, &ZtTriggerPanel::onBtnSingleClicked);
    connect(loop, &QPushButton::pressed, this, &ZtTriggerPanel::onBtnLoopClicked);
    connect(sequence, &QPushButton::pressed, this, &ZtTriggerPanel::onBtnSeqClicked);
    connect(option, &QPushButton::clicked, this, &ZtCapturePanel::btnOptionClicked);
    connect(count, QOverload<int>::of(&QSpinBox::valueChanged), this, &ZtCapturePanel::triggerNumberChange);
    triggerGrid->addWidget(single, 3, 0, Qt::AlignLeft);
    triggerGrid->addWidget(loop, 3, 2, Qt::AlignRight);
    triggerGrid->addWidget(sequence, 4, 0, Qt::AlignLeft);
    triggerGrid->addWidget(count, 4, 1);
    triggerGrid->addWidget(option, 4, 2, Qt::AlignRight);
    triggerBox = new QGroupBox;
    triggerBox->setLayout(triggerGrid);
    triggerBox->setEnabled(false); // video mode at construction
    layout->addWidget(triggerBox);

    body = new QGroupBox;
    body->setLayout(layout);
}

void ZtTriggerPanel::onHideStatusChanged()
{
    emit expPanelHideStatusChanged(1);
}

QComboBox* ZtTriggerPanel::sourceList() const
{
    return source->comboBox();
}

// When both kinds of source are listed, five hardware entries come before the software one if
// there are I/O lines, which puts it at 5; otherwise it comes first, at 0. An index of -1, meaning
// no selection, is not software in either case.
bool ZtTriggerPanel::isSoftwareSource(int index) const
{
    return hasIoLines ? index == 5 : index == 0;
}

bool ZtTriggerPanel::currentIsSoftware() const
{
    return isSoftwareSource(source->currentIndex());
}

void ZtTriggerPanel::onExpTgtValueChanged(int value)
{
    // The target goes to the camera only while auto exposure uses it; the text follows the slider
    // in both cases.
    if (isAEChecked())
        emit expTgtValueChanged(value);
    setAETargetText(value);
}

void ZtTriggerPanel::onExpTimeValueChanged(int value)
{
    // The user's moves only; positions the program sets stay here.
    if (!isAEChecked())
        emit expTimeValueChanged(value);
}

void ZtTriggerPanel::onExpGainValueChanged(int value)
{
    // Auto exposure holds back the gain only in video mode. setVideoMode enables the gain slider
    // by the same condition, so the two must change together.
    if (!isAEChecked() || triggerMode->isChecked())
        emit expGainValueChanged(value);
}

void ZtTriggerPanel::onVideoModeClicked(bool)
{
    setVideoMode(true);
}

void ZtTriggerPanel::onTriggerModeClicked(bool)
{
    setVideoMode(false);
}

// Adapts the trigger controls to the source. With I/O lines, index 4 takes no trigger time and
// indexes 3 and 4 take no count; other sources get back the time fields that triggerTimeMax
// allows.
void ZtTriggerPanel::onTriggerSourceChanged(int index)
{
    const bool software = isSoftwareSource(index);
    for (QPushButton* button : {single, loop, sequence})
        button->setEnabled(software);
    if (hasIoLines && index == 4) {
        for (QSpinBox* field : fields)
            field->setEnabled(false);
    } else {
        enableTimeFields(triggerTimeMax);
    }
    count->setEnabled(!(hasIoLines && (index == 3 || index == 4)));
    // An emptied list has no source to tell the camera about.
    if (index >= 0)
        emit triggerSourceChange(index);
}

void ZtTriggerPanel::onTriggerTimeChanged(int)
{
    emit triggerTimeChange(triggerTime());
}

// Starts or stops, depending on the one flag that all three buttons share. From idle, a press on
// the single button shows the stop text and emits TRIGGER_SINGLE; the next press restores the idle
// text and emits TRIGGER_STOP.
void ZtTriggerPanel::toggleTrigger(QPushButton* button, const char* idleKey, eTriggerType start)
{
    button->setText(lookupString(triggerRunning ? idleKey : "ids_stop"));
    const bool wasRunning = triggerRunning;
    // Flipped before the signal, with the old state kept in wasRunning. A receiver that calls
    // resetTriggerButtons in response then has the last word on the flag.
    triggerRunning = !triggerRunning;
    emit trigger(wasRunning ? TRIGGER_STOP : start);
}

void ZtTriggerPanel::onBtnSingleClicked()
{
    toggleTrigger(single, "ids_si", TRIGGER_SINGLE);
}

void ZtTriggerPanel::onBtnLoopClicked()
{
    toggleTrigger(loop, "ids_lp", TRIGGER_LOOP);
}

void ZtTriggerPanel::onBtnSeqClicked()
{
    // setTriggerEnabled and setCtrlEnabled can enable this button whatever the source is, so the
    // source is checked again at the press.
    if (!currentIsSoftware())
        return;
    toggleTrigger(sequence, "ids_sq", TRIGGER_SEQUENCE);
}

void ZtTriggerPanel::setCtrlEnabled(int which, bool on)
{
    switch (which) {
    case Modes:
        videoMode->setEnabled(on);
        triggerMode->setEnabled(on);
        // A box needs both the permission and its own mode; enabling the modes must not open the
        // box of the mode that is not selected.
        videoBox->setEnabled(on && videoMode->isChecked());
        triggerBox->setEnabled(on && triggerMode->isChecked());
        break;
    case Target:
        target->setSliderEnabled(on);
        break;
    case Exposure:
        exposure->setSliderEnabled(on);
        // The button that opens exposure editing also depends on expTimeEditable, so enabling the
        // slider does not always enable the button.
        exposure->valueButton()->setEnabled(on && expTimeEditable);
        break;
    case Gain:
        gain->setSliderEnabled(on);
        break;
    case Single:
        single->setEnabled(on);
        break;
    case Loop:
        loop->setEnabled(on);
        break;
    case Sequence:
        sequence->setEnabled(on);
        break;
    default:
        break;
    }
    // Passed on for every value, including those handled above and those that are not, so the base
    // class can treat its own controls.
    ZtCapturePanel::setCtrlEnabled(which, on);
}

// Auto exposure leaves the user only the target; manual exposure leaves the time and the gain.
// Going through setCtrlEnabled lets the base class see these changes too.
void ZtTriggerPanel::setAEChecked(bool on)
{
    autoExposure->setChecked(on);
    setCtrlEnabled(Exposure, !on);
    setCtrlEnabled(Gain, !on);
    setCtrlEnabled(Target, on);
}

bool ZtTriggerPanel::isAEChecked()
{
    return autoExposure->isChecked();
}

bool ZtTriggerPanel::isTriggerMode()
{
    return triggerMode->isChecked();
}

void ZtTriggerPanel::setAETarget(int value, int min, int max)
{
    // The range is set first, so that the value is not limited by the previous one.
    target->setRangeByRule(min, max);
    target->setValue(value);
}

void ZtTriggerPanel::setGain(int value, int min, int max)
{
    gain->setRangeByRule(min, max);
    gain->setValue(value);
}

void ZtTriggerPanel::setExpTimeSlider(int position, int min, int max)
{
    exposure->setRangeByRule(min, max);
    exposure->setValueIfFar(position);
}

void ZtTriggerPanel::setAETargetText(int value)
{
    target->setValueText(QString::number(value));
}

void ZtTriggerPanel::setExpTimeText(qint64 us)
{
    // A negative time is shown as 0; cast to unsigned directly, it would become a huge duration.
    exposure->setValueText(exposureTimeText(us > 0 ? quint64(us) : 0));
}

void ZtTriggerPanel::setGainText(int value)
{
    // The value is in hundredths and is shown with one decimal: 250 becomes 2.5.
    gain->setValueText(QString::number(value / 100.0, 'f', 1));
}

void ZtTriggerPanel::setTriggerEnabled(bool on, pCameraParam param)
{
    // Stands in for both entries when param is null, so the code below needs no further null
    // checks.
    const ParamValue none;
    const ParamValue& sourceEntry = param ? (*param)[ParamTriggerSource] : none;
    const ParamValue& timeEntry = param ? (*param)[ParamTriggerTime] : none;
    videoMode->setEnabled(on);
    triggerMode->setEnabled(on);
    const bool software =
        sourceEntry.value >= 0 && sourceEntry.value <= 5 && isSoftwareSource(int(sourceEntry.value));
    single->setEnabled(on && software);
    loop->setEnabled(on && software);
    for (QWidget* control :
         {static_cast<QWidget*>(sequence), static_cast<QWidget*>(option), static_cast<QWidget*>(count)})
        control->setEnabled(on);
    source->comboBox()->setEnabled(on && sourceEntry.supported);
    // Kept even when the trigger is being disabled, because onTriggerSourceChanged uses it later
    // to restore the fields. A negative maximum counts as 0.
    triggerTimeMax = timeEntry.maximum > 0 ? quint64(timeEntry.maximum) : 0;
    // A maximum of 0 disables all five fields.
    enableTimeFields(on ? triggerTimeMax : 0);
    update();
}

void ZtTriggerPanel::setVideoMode(bool video)
{
    videoMode->setChecked(video);
    // Both lines are needed. Qt does not let the checked radio of an exclusive set be unchecked
    // directly, so on leaving video mode the line above has no effect and checking this radio
    // clears the other.
    triggerMode->setChecked(!video);
    const bool software = currentIsSoftware();
    single->setEnabled(software);
    loop->setEnabled(software);
    videoBox->setEnabled(video);
    triggerBox->setEnabled(!video);
    gain->setSliderEnabled(!(video && isAEChecked()));
    // Sent for calls from the program as well as for clicks, and only after the widgets show the
    // new mode.
    emit captureModeChanged(video);
}

// Emits TRIGGER_STOP even if nothing was running, so receivers must accept a stop while idle.
void ZtTriggerPanel::resetTriggerButtons()
{
    triggerRunning = false;
    single->setText(lookupString("ids_si"));
    sequence->setText(lookupString("ids_sq"));
    loop->setText(lookupString("ids_lp"));
    emit trigger(TRIGGER_STOP);
}

// Enables every field, then disables the leading units that the maximum does not reach, stopping
// at the first non-zero one. For 5000000 microseconds, hours and minutes are disabled while
// seconds, milliseconds and microseconds stay open, although the last two are 0 in the maximum.
void ZtTriggerPanel::enableTimeFields(quint64 maximum)
{
    for (QSpinBox* field : fields)
        field->setEnabled(true);
    quint64 h = 0;
    int m = 0, s = 0, ms = 0, us = 0;
    splitDuration(maximum, h, m, s, ms, us);
    const quint64 units[] = {h, quint64(m), quint64(s), quint64(ms)};
    for (int i = 0; i < 4 && units[i] == 0; ++i)
        fields.at(i)->setEnabled(false);
    // The loop stops short of microseconds, which remain editable for any maximum above 0.
    if (maximum == 0)
        fields.at(4)->setEnabled(false);
}

void ZtTriggerPanel::setTriggerTime(quint64 us, quint64 maxUs)
{
    triggerTimeMax = maxUs;
    enableTimeFields(maxUs);
    quint64 h = 0;
    int m = 0, s = 0, ms = 0, micro = 0;
    splitDuration(us, h, m, s, ms, micro);
    // Hours are cut to 99, the limit of their field, while still 64 bits wide, so the cast to int
    // cannot overflow. A time of 3723004005 microseconds fills the fields with 1, 2, 3, 4 and 5.
    const int parts[] = {int(qMin<quint64>(h, 99)), m, s, ms, micro};
    for (int i = 0; i < 5; ++i)
        fields.at(i)->setValue(parts[i]);
}

void ZtTriggerPanel::fillTriggerSources(quint64 flags, bool withIoLines)
{
    hasIoLines = withIoLines;
    QComboBox* list = source->comboBox();
    // clear() and the first addItem() both change the current index. With the slot disconnected,
    // refilling sends no source to the camera and leaves the buttons and time fields alone.
    disconnect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &ZtTriggerPanel::onTriggerSourceChanged);
    list->clear();
    if (withIoLines) {
        // The order of the entries is a contract with isSoftwareSource and onTriggerSourceChanged,
        // which know the sources by index alone.
        if (flags & hardwareTriggerFlag)
            for (const char* key :
                 {"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1", "ids_ioctrlco", "ids_ioctrlpw"})
                list->addItem(lookupString(key));
        if (flags & softwareTriggerFlag)
            list->addItem(lookupString("ids_sw"));
    } else {
        // Without I/O lines the software entry comes before the external one, the reverse of the
        // order above.
        if (flags & softwareTriggerFlag)
            list->addItem(lookupString("ids_sw"));
        if (flags & hardwareTriggerFlag)
            list->addItem(lookupString("ids_extrigger"));
    }
    // With one entry or none there is nothing to choose.
    list->setEnabled(list->count() > 1);
    connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtTriggerPanel::onTriggerSourceChanged);
}

void ZtTriggerPanel::setTriggerSource(int index, bool enabled)
{
    QComboBox* list = source->comboBox();
    // An index outside the list clears the selection. Unlike refilling, a changed index here runs
    // onTriggerSourceChanged, which updates the controls and reports an index of 0 or more.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    list->setEnabled(enabled);
}

void ZtTriggerPanel::setTriggerNumber(int n, bool enabled)
{
    // The spin box limits the number to its range, so 0 becomes 1.
    count->setValue(n);
    count->setEnabled(enabled);
}

int ZtTriggerPanel::expTimeSliderPosition()
{
    return exposure->value();
}

int ZtTriggerPanel::gainSliderPosition()
{
    return gain->value();
}

quint64 ZtTriggerPanel::triggerTime()
{
    // Widened to 64 bits before multiplying, since 99 hours in microseconds is far beyond an int.
    // Hours to milliseconds are summed as milliseconds, then scaled: 1, 2, 3, 4 and 5 give 3723004
    // ms and finally 3723004005 microseconds.
    const auto v = [this](int i) { return quint64(fields.at(i)->value()); };
    return (v(0) * 3600000ULL + v(1) * 60000ULL + v(2) * 1000ULL + v(3)) * 1000ULL + v(4);
}
