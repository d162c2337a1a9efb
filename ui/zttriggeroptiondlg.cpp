// The trigger and input/output option dialog.
#include "zttriggeroptiondlg.h"

#include "textdictionary.h"
#include "ztsavepanel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The order of the keys is part of the data: onAccept stores the current index and the handlers
// compare against fixed indexes, so moving a key changes what a stored number means. The combo has
// no parent until the page's layout takes it.
QComboBox* makeCombo(std::initializer_list<const char*> keys)
{
    auto* combo = new QComboBox;
    for (const char* key : keys)
        combo->addItem(lookupString(key));
    return combo;
}

// The range has to be set before the value, since a new QSpinBox only covers 0 to 99 and would
// clamp a larger start value.
QSpinBox* makeSpin(int min, int max, int value)
{
    auto* spin = new QSpinBox;
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}

void enable(std::initializer_list<QWidget*> widgets, bool on)
{
    for (QWidget* w : widgets)
        w->setEnabled(on);
}

} // namespace

// Both pages are built first and the dialog then works on their widgets. Before an opening, the
// setters put the show mode and the record into the widgets; while it is open, the combo handlers
// only switch fields on and off or refill some of them; onAccept gathers the widgets back into
// options. Rejecting skips that last step, so options keeps the record handed in, while showMode
// follows each click at once.
ZtTriggerOptionDlg::ZtTriggerOptionDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    tabs = new QTabWidget;
    showModePage = buildShowModePage();
    ioPage = buildIoPage();
    tabs->addTab(showModePage, lookupString("ids_ioctrlop"));
    tabs->addTab(ioPage, lookupString("ids_ioctrl"));

    ok = new QPushButton(lookupString("ids_ok"));
    cancel = new QPushButton(lookupString("ids_cancel"));
    connect(ok, &QPushButton::released, this, &ZtTriggerOptionDlg::onAccept);
    connect(cancel, &QPushButton::released, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    // Needs the button group and the save page from buildShowModePage. It checks the first radio
    // button and disables the save page, which matches the initial showMode of 0.
    setShowMode(0);
    setFixedSize(sizeHint());
}

QWidget* ZtTriggerOptionDlg::buildShowModePage()
{
    auto* page = new QWidget;
    showModeGroup = new QButtonGroup(this);
    auto* nothing = new QRadioButton(lookupString("IDD_AUTO.sv"));
    auto* newTab = new QRadioButton(lookupString("IDD_AUTO.sw"));
    auto* save = new QRadioButton(lookupString("IDD_AUTO.sd"));
    // The ids are the show mode values themselves: setShowMode looks a button up by its id, and a
    // click delivers the same id back.
    showModeGroup->addButton(nothing, 0);
    showModeGroup->addButton(newTab, 1);
    showModeGroup->addButton(save, 2);
    // buttonClicked is emitted for user clicks but not for setChecked, so setShowMode can check a
    // button without being called again through this connection.
    connect(showModeGroup, QOverload<int>::of(&QButtonGroup::buttonClicked), this,
            &ZtTriggerOptionDlg::onTriggerModeClicked);
    savePage = new ZtSavePanel(false);
    auto* inner = new QVBoxLayout;
    inner->setSpacing(5);
    inner->addWidget(save);
    inner->addWidget(savePage);
    auto* outer = new QVBoxLayout(page);
    outer->setSpacing(10);
    outer->addWidget(nothing);
    outer->addWidget(newTab);
    outer->addLayout(inner);
    return page;
}

// The grid has 14 columns in two halves of seven. In each half a caption spans three columns,
// followed by a field over four, or by a spin box over two and its range text over the other two.
// The printed ranges are separate texts, so a changed makeSpin limit must be repeated in its
// label.
QWidget* ZtTriggerOptionDlg::buildIoPage()
{
    auto* page = new QWidget;
    const QString us = lookupString("ids_us");
    lineCombo = makeCombo({"ids_ioctrlii", "ids_ioctrlio", "ids_ioctrlg0", "ids_ioctrlg1"});
    gpioModeCombo = makeCombo({"ids_ioctrlip", "ids_ioctrlop"});
    activationCombo = makeCombo({"ids_ioctrlpo", "ids_ioctrlne", "ids_ioctrlhl", "ids_ioctrlll"});
    inverterCombo = makeCombo({"ids_no", "ids_yes"});
    outputModeCombo = makeCombo(
        {"ids_ioctrlft", "ids_ioctrlea", "ids_ioctrlsb", "ids_ioctrluo", "ids_ioctrlct", "ids_ioctrlto"});
    strobeTypeCombo = makeCombo({"ids_ioctrlpd", "ids_ioctrldl"});
    counterSourceCombo = makeCombo({"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1"});
    auxSourceCombo = makeCombo({"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1"});
    debouncerSpin = makeSpin(0, 20000, 0);
    triggerDelaySpin = makeSpin(0, 15000000, 0);
    strobeDelaySpin = makeSpin(0, 15000000, 0);
    strobeDurationSpin = makeSpin(0, 15000000, 0);
    userValueSpin = makeSpin(0, 99, 0);
    counterValueSpin = makeSpin(1, 1023, 1);
    formatLabel = new QLabel(lookupString("ids_ioctrloc"));
    resetButton = new QPushButton(lookupString("ids_reset"));
    // The click is passed on as the dialog's own signal; the counter value in the spin box is not
    // touched.
    connect(resetButton, &QPushButton::clicked, this, &ZtTriggerOptionDlg::counterReset);

    auto* grid = new QGridLayout(page);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(15);
    grid->setContentsMargins(10, 10, 10, 10);
    const auto label = [&](const QString& text, int row, int column, int span) {
        grid->addWidget(new QLabel(text), row, column, 1, span);
    };
    const auto key = [&](const char* k, int row, int column) { label(lookupString(k), row, column, 3); };
    const QString longRange = QStringLiteral("[0,15000000]") + us;

    key("IDD_IOCONTROL.ls", 0, 0);
    grid->addWidget(lineCombo, 0, 3, 1, 4);
    key("IDD_IOCONTROL.om", 0, 7);
    grid->addWidget(outputModeCombo, 0, 10, 1, 4);

    key("IDD_IOCONTROL.gm", 1, 0);
    grid->addWidget(gpioModeCombo, 1, 3, 1, 4);
    key("IDD_IOCONTROL.td", 1, 7);
    grid->addWidget(triggerDelaySpin, 1, 10, 1, 2);
    label(longRange, 1, 12, 2);

    label(lookupString("ids_format") + QStringLiteral(":"), 2, 0, 3);
    grid->addWidget(formatLabel, 2, 3, 1, 4);
    key("IDD_IOCONTROL.sdt", 2, 7);
    grid->addWidget(strobeTypeCombo, 2, 10, 1, 4);

    key("IDD_IOCONTROL.dt", 3, 0);
    grid->addWidget(debouncerSpin, 3, 3, 1, 2);
    label(QStringLiteral("[0,20000]") + us, 3, 5, 2);
    key("IDD_IOCONTROL.sdm", 3, 7);
    grid->addWidget(strobeDelaySpin, 3, 10, 1, 2);
    label(longRange, 3, 12, 2);

    key("IDD_IOCONTROL.ia", 4, 0);
    grid->addWidget(activationCombo, 4, 3, 1, 4);
    key("IDD_IOCONTROL.sd", 4, 7);
    grid->addWidget(strobeDurationSpin, 4, 10, 1, 2);
    label(longRange, 4, 12, 2);

    key("IDD_IOCONTROL.oi", 5, 0);
    grid->addWidget(inverterCombo, 5, 3, 1, 4);
    key("IDD_IOCONTROL.uv", 5, 7);
    grid->addWidget(userValueSpin, 5, 10, 1, 2);
    label(QString(), 5, 12, 2);

    auto* line = new QFrame;
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    grid->addWidget(line, 6, 0, 1, 14);

    key("IDD_IOCONTROL.cs", 7, 0);
    grid->addWidget(counterSourceCombo, 7, 3, 1, 4);
    key("IDD_IOCONTROL.ps", 7, 7);
    grid->addWidget(auxSourceCombo, 7, 10, 1, 4);

    key("IDD_IOCONTROL.cv", 8, 0);
    grid->addWidget(counterValueSpin, 8, 3, 1, 2);
    label(QStringLiteral("[1,1023]"), 8, 5, 2);
    key("IDD_IOCONTROL.cr", 8, 7);
    grid->addWidget(resetButton, 8, 10, 1, 4);

    // These states fit the starting choice, line index 0, which is laid out as an input. They are
    // set by hand because the handlers have not run yet.
    gpioModeCombo->setEnabled(false);
    enable(
        {inverterCombo, outputModeCombo, strobeTypeCombo, strobeDelaySpin, strobeDurationSpin, userValueSpin},
        false);
    // The connections come after the combos are filled and all fields exist: adding the first item
    // moves a combo's index from -1 to 0 and emits currentIndexChanged, which would run a handler
    // on widgets that are still null.
    connect(lineCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtTriggerOptionDlg::onLsComboIndexChanged);
    connect(gpioModeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtTriggerOptionDlg::onGmComboIndexChanged);
    connect(outputModeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtTriggerOptionDlg::onOmComboIndexChanged);
    return page;
}

// A mode without a button is still stored, but leaves the checked button as it was and disables
// the save page.
void ZtTriggerOptionDlg::setShowMode(const int& mode)
{
    showMode = mode;
    if (QAbstractButton* radio = showModeGroup->button(mode))
        radio->setChecked(true);
    // Only mode 2 saves frames, so the save rules can be edited only then.
    savePage->setEnabled(mode == 2);
}

int ZtTriggerOptionDlg::debouncerFor(int line) const
{
    if (line == 2)
        return options.debouncerGpio0;
    if (line == 1)
        return 0;
    return options.debouncerIso;
}

// Only the numeric fields are filled from the record; the combos keep their indexes. The spin
// boxes clamp to their ranges, so a debouncer time of 30000 shows as 20000, and that is what
// onAccept would store.
void ZtTriggerOptionDlg::setIoOptions(const IoOptions& record)
{
    options = record;
    // Reads the record just copied into options, so the copy must come first. With line index 2
    // selected the box gets debouncerGpio0, with index 0 debouncerIso.
    debouncerSpin->setValue(debouncerFor(lineCombo->currentIndex()));
    triggerDelaySpin->setValue(options.triggerDelay);
    strobeDelaySpin->setValue(options.strobeDelay);
    strobeDurationSpin->setValue(options.strobeDuration);
    userValueSpin->setValue(options.userValue);
    counterValueSpin->setValue(options.counterValue);
}

// Repeated calls with the same value do nothing, which keeps the page from being added twice.
// removeTab takes the page out without deleting it, so its widgets keep their values, onAccept can
// still read them, and the same page can be added again.
void ZtTriggerOptionDlg::setIoControlSupported(const bool& supported)
{
    if (ioTabShown == supported)
        return;
    if (ioTabShown)
        tabs->removeTab(tabs->indexOf(ioPage));
    else
        tabs->addTab(ioPage, lookupString("ids_ioctrl"));
    ioTabShown = supported;
}

void ZtTriggerOptionDlg::onTriggerModeClicked(int index)
{
    setShowMode(index);
}

// Adapts the page to the chosen line: which fields can be edited, the format text, the inverter
// choice and the debouncer time, which is taken from options through debouncerFor.
void ZtTriggerOptionDlg::onLsComboIndexChanged(int index)
{
    if (index == 0 || index == 1) {
        gpioModeCombo->setEnabled(false);
        // The isolated input is laid out like a GPIO input, the isolated output like an output.
        onGmComboIndexChanged(index);
        formatLabel->setText(lookupString("ids_ioctrloc"));
        inverterCombo->setCurrentIndex(0);
        debouncerSpin->setValue(debouncerFor(index));
    } else if (index == 2) {
        // This is the branch that makes the direction selectable; for indexes 0 and 1 the line
        // itself fixes it.
        gpioModeCombo->setEnabled(true);
        enable({debouncerSpin, activationCombo, triggerDelaySpin}, true);
        enable({inverterCombo, outputModeCombo, strobeTypeCombo, strobeDelaySpin, strobeDurationSpin,
                userValueSpin},
               false);
        formatLabel->setText(QStringLiteral("TTL"));
        inverterCombo->setCurrentIndex(1);
        debouncerSpin->setValue(debouncerFor(index));
    } else if (index == 3) {
        // GPIO1 has no layout of its own, so the page stays as it is; its debouncer time
        // is the one every line but GPIO0 shares, shown here rather than the last line's.
        debouncerSpin->setValue(debouncerFor(index));
    }
}

// Index 0 enables the input fields and index 1 the output fields. It is also called directly for
// the isolated lines, whose line indexes 0 and 1 happen to fit the same two cases.
void ZtTriggerOptionDlg::onGmComboIndexChanged(int index)
{
    if (index == 0 || index == 1) {
        const bool input = index == 0;
        enable({debouncerSpin, activationCombo, triggerDelaySpin}, input);
        enable({inverterCombo, outputModeCombo}, !input);
    }
    // The fields that depend on the output mode are switched off first, then the output mode
    // handler turns back on what its mode needs. For index 1 with output mode 2, all four go off
    // and the three strobe fields come on again; for index 0 the output mode combo is disabled and
    // they stay off.
    enable({strobeTypeCombo, strobeDelaySpin, strobeDurationSpin, userValueSpin}, false);
    if (outputModeCombo->isEnabled())
        onOmComboIndexChanged(outputModeCombo->currentIndex());
}

void ZtTriggerOptionDlg::onOmComboIndexChanged(int index)
{
    switch (index) {
    case 0:
    case 1:
        enable({strobeTypeCombo, strobeDelaySpin, strobeDurationSpin, userValueSpin}, false);
        break;
    // Modes 2 and 5 use the strobe fields and mode 3 the user value, so each case also disables
    // the other side.
    case 2:
    case 5:
        enable({strobeTypeCombo, strobeDelaySpin, strobeDurationSpin}, true);
        userValueSpin->setEnabled(false);
        break;
    case 3:
        enable({strobeTypeCombo, strobeDelaySpin, strobeDurationSpin}, false);
        userValueSpin->setEnabled(true);
        break;
    default:
        break;
    }
}

// Copies all the widgets into options, including disabled ones, so a field that does not apply to
// the chosen line still carries its shown value into the record. The debouncer box is the
// exception, as it serves several lines: with line index 3 and 100 in the box, debouncerIso
// becomes 100 and debouncerGpio0 stays as it was.
void ZtTriggerOptionDlg::onAccept()
{
    options.lineSelector = lineCombo->currentIndex();
    options.gpioMode = gpioModeCombo->currentIndex();
    options.outputInverter = inverterCombo->currentIndex();
    options.triggerActivation = activationCombo->currentIndex();
    // The isolated output has no debouncer: the 0 its box shows must not overwrite the
    // time the other lines share.
    if (options.lineSelector == 2)
        options.debouncerGpio0 = debouncerSpin->value();
    else if (options.lineSelector != 1)
        options.debouncerIso = debouncerSpin->value();
    options.triggerDelay = triggerDelaySpin->value();
    options.outputMode = outputModeCombo->currentIndex();
    options.strobeDelayType = strobeTypeCombo->currentIndex();
    options.strobeDelay = strobeDelaySpin->value();
    options.strobeDuration = strobeDurationSpin->value();
    options.counterSource = counterSourceCombo->currentIndex();
    options.counterValue = counterValueSpin->value();
    options.userValue = userValueSpin->value();
    options.auxSource = auxSourceCombo->currentIndex();
    // Comes last because accept ends exec, and the caller then reads options.
    accept();
}
