// The exposure-time entry dialog: field layout by the maximum, initial fields by the
// value, the range check.
#include "ztexptimeeditdialog.h"

#include "exposuretext.h"
#include "textdictionary.h"
#include "textformat.h"
#include "timeutils.h"
#include "ztmessagebox.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A duration taken apart for the entry fields. Hours are 64 bits wide because they take whatever
// the smaller units leave over.
struct Split {
    quint64 h = 0;
    int m = 0, s = 0, ms = 0, us = 0;
};

Split split(quint64 microseconds)
{
    Split t;
    splitDuration(microseconds, t.h, t.m, t.s, t.ms, t.us);
    return t;
}

} // namespace

// value, minimum and maximum share one unit, milliseconds if msFlag is set and microseconds
// otherwise. The fields are laid out once, from the maximum, and are not rearranged later.
ZtExpTimeEditDialog::ZtExpTimeEditDialog(qint64 value, qint64 minimum, qint64 maximum, bool msFlag,
                                         QWidget* parent)
    : QDialog(parent), currentValue(value), minimum(minimum), maximum(maximum), msFlag(msFlag)
{
    setWindowTitle(lookupString("ids_expti"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMaximizeButtonHint) |
                   Qt::WindowStaysOnTopHint);
    // Both texts must be ready before rangeText joins them for the label; checkAndAccept uses them
    // again in its message.
    minText = formatTime(minimum);
    maxText = formatTime(maximum);

    auto* layout = new QVBoxLayout(this);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(new QLabel(lookupString("ids_range") + QLatin1Char(':'), this));
    rangeRow->addStretch();
    rangeLabel = new QLabel(rangeText(), this);
    rangeRow->addWidget(rangeLabel);
    layout->addLayout(rangeRow);

    hours = new QSpinBox(this);
    hours->setRange(0, 24);
    minutes = new QSpinBox(this);
    minutes->setRange(0, 59);
    seconds = new QSpinBox(this);
    seconds->setRange(0, 59);
    milliseconds = new QDoubleSpinBox(this);
    milliseconds->setRange(0, 1000);
    milliseconds->setSingleStep(0.01);
    milliseconds->setDecimals(2);
    for (QWidget* field : {static_cast<QWidget*>(hours), static_cast<QWidget*>(minutes),
                           static_cast<QWidget*>(seconds), static_cast<QWidget*>(milliseconds)})
        field->setFixedWidth(100);

    // The largest unit of the maximum decides which fields there are.
    const Split top = split(microsecondsOf(maximum));
    auto* fieldRow = new QHBoxLayout;
    fieldRow->addStretch();
    auto* grid = new QGridLayout;
    fieldRow->addLayout(grid);
    const QList<QPair<QWidget*, const char*>> all{
        {hours, "(h)"}, {minutes, "(min)"}, {seconds, "(s)"}, {milliseconds, "(ms)"}};
    // Index into the list above; 3 means that only milliseconds are shown, for a maximum below one
    // second.
    int first = 3;
    if (top.h > 0)
        first = 0;
    else if (top.m > 0)
        first = 1;
    else if (top.s > 0)
        first = 2;
    for (int i = 0; i < all.size(); ++i) {
        QWidget* field = all.at(i).first;
        // A hidden field still exists and is still read by checkAndAccept, where an untouched one
        // adds 0.
        if (i < first) {
            field->hide();
            continue;
        }
        auto* unit = new QLabel(QString::fromLatin1(all.at(i).second), this);
        // A maximum of 2.5 s gives first = 2: seconds go to column 0 and milliseconds to column 1.
        // A maximum of one hour gives first = 0 and four rows.
        if (first == 0 || first == 3) { // rows, unit to the right
            grid->addWidget(field, i - first, 0);
            grid->addWidget(unit, i - first, 1);
        } else { // columns, unit below
            grid->addWidget(field, 0, i - first);
            grid->addWidget(unit, 1, i - first, Qt::AlignHCenter);
        }
    }
    layout->addLayout(fieldRow);
    layout->addSpacing(20);

    const Split now = split(microsecondsOf(value));
    if (now.h > 0) {
        // Limited before the cast, so that a very large hour count cannot be cut to a wrong int.
        hours->setValue(int(qMin<quint64>(now.h, 24)));
        minutes->setValue(now.m);
        seconds->setValue(now.s);
        milliseconds->setValue(now.ms);
        hours->setFocus();
    } else if (now.m > 0) {
        minutes->setValue(now.m);
        seconds->setValue(now.s);
        milliseconds->setValue(now.ms);
        minutes->setFocus();
    } else if (now.s > 0) {
        seconds->setValue(now.s);
        milliseconds->setValue(now.ms);
        seconds->setFocus();
    } else {
        // Below one second the microseconds go in as a fraction: 290 gives 0 + 290 / 1000.0 =
        // 0.29. An integer divisor would give 0.
        milliseconds->setValue(now.ms + now.us / 1000.0);
        milliseconds->setFocus();
    }

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(lookupString("ids_cancel"), this);
    // Push buttons in a dialog are auto-default, so Enter could press Cancel; this leaves OK as
    // the one that takes it.
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(lookupString("ids_ok"), this);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::released, this, &QDialog::reject);
    connect(ok, &QPushButton::released, this, &ZtExpTimeEditDialog::checkAndAccept);
    resize(sizeHint());
}

quint64 ZtExpTimeEditDialog::microsecondsOf(qint64 value) const
{
    const quint64 plain = value > 0 ? quint64(value) : 0;
    // Values of 0 or less become 0 before the cast to unsigned. With msFlag, 250 becomes 250000.
    return msFlag ? plain * 1000 : plain;
}

QString ZtExpTimeEditDialog::rangeText() const
{
    return QLatin1Char('[') + minText + QLatin1Char(',') + maxText + QLatin1Char(']');
}

QString ZtExpTimeEditDialog::formatTime(qint64 value) const
{
    // The same text the exposure panel shows for the value, so that the range reads like it.
    return exposureTimeText(microsecondsOf(value));
}

void ZtExpTimeEditDialog::checkAndAccept()
{
    // The field holds hundredths of a millisecond; counting them as integers keeps
    // 0.29 ms from turning into 289 microseconds.
    const qint64 hundredths = qRound64(milliseconds->value() * 100.0);
    // The cast makes the whole sum 64 bits wide; one hour is already 3600000000 microseconds, too
    // much for an int. 1 min 2 s 3.45 ms gives 62 * 1000000 + 345 * 10 = 62003450.
    qint64 total = ((qint64(hours->value()) * 60 + minutes->value()) * 60 + seconds->value()) * 1000000LL +
                   hundredths * 10;
    // Back to the unit of the limits before comparing. The division drops the part below a
    // millisecond: 62003450 becomes 62003.
    if (msFlag)
        total /= 1000;
    // Both limits are allowed values.
    if (minimum <= total && total <= maximum) {
        currentValue = total; // a refused entry leaves the value as it came, for Cancel
        accept();
        return;
    }
    // The dialog stays open after the message with the fields as typed, so the entry can be
    // corrected.
    ZtMessageBox box(this, formatText(lookupString("ids_exptimeoutofrange"), minText, maxText),
                     ZtMessageBox::Ok, ZtMessageBox::Ok);
    box.execute();
}
