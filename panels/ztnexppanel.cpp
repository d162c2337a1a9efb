// The standard exposure panel.
#include "ztnexppanel.h"

#include "sliderrow.h"

// Shows gain as value / 100 and gives exposure times in microseconds.
ZtNExpPanel::ZtNExpPanel(QWidget* owner) : ZtExpPanel(owner, true, false)
{
    init();
}

void ZtNExpPanel::setGainText(int value)
{
    gainRow()->setValueText(QString::number(value / 100.0, 'f', 2));
}

quint64 ZtNExpPanel::exposureMicroseconds(qint64 value) const
{
    const quint64 plain = ZtExpPanel::exposureMicroseconds(value);
    // In milliseconds mode a base result of 20 becomes 20000.
    return exposureInMs ? plain * 1000 : plain;
}
