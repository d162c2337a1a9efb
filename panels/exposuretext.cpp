// Exposure-time texts.
#include "exposuretext.h"

#include "timeutils.h"

QString exposureTimeText(quint64 microseconds)
{
    quint64 h = 0;
    int m = 0, s = 0, ms = 0, us = 0;
    splitDuration(microseconds, h, m, s, ms, us);
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // ms is a whole number here, so its two decimals are always 00. Hours are padded to two digits
    // but may run longer.
    if (h > 0)
        return two(qint64(h)) + 'h' + two(m) + 'm' + two(s) + 's' + QString::number(double(ms), 'f', 2) +
               "ms";
    if (m > 0)
        return two(m) + 'm' + two(s) + 's' + QString::number(double(ms), 'f', 2) + "ms";
    // 1500000 microseconds split into 1 s and 500 ms, giving "1500.00ms".
    return QString::number(s * 1000.0 + ms + us / 1000.0, 'f', 2) + "ms";
}
