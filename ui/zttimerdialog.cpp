// The countdown dialog.
#include "zttimerdialog.h"

#include "startup.h"
#include "textdictionary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

// Runs a countdown on one repeating QTimer: startCountdown sets and shows the count and starts the
// timer, and each timeout calls tick, which lowers the count, shows it and finally closes the
// dialog as accepted.
ZtTimerDialog::ZtTimerDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(lookupString("IDD_WAIT.t"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMaximizeButtonHint);
    auto* prompt = new QLabel(lookupString("IDD_WAIT.p") + QLatin1Char(':'), this);
    numberLabel = new QLabel(this);
    numberLabel->setFixedSize(dpiScaled(120), dpiScaled(40));
    numberLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(numberLabel);
    setFixedSize(sizeHint());
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { tick(); });
}

void ZtTimerDialog::startCountdown(int seconds)
{
    count = seconds;
    numberLabel->setNum(count);
    timer->start(1000);
}

QString ZtTimerDialog::shownText() const
{
    return numberLabel->text();
}

void ZtTimerDialog::tick()
{
    --count;
    numberLabel->setNum(count);
    // Starting from 3 the label shows 3, 2, 1, 0 and the dialog accepts with the 0; a start of 0
    // or less ends at the first tick.
    if (count <= 0) {
        timer->stop();
        accept();
    }
}
