// Duration split, exposure exponents and sleep.
#include "timeutils.h"

#include <QThread>

#include <climits>
#include <cmath>

// Each unit is taken from the rest of the larger one: 3723004005 gives 1 h, 2 min, 3 s, 4 ms and 5
// us. The rests fit an int; hours can exceed one and stay 64-bit.
void splitDuration(quint64 microseconds, quint64& hours, int& minutes, int& seconds, int& milliseconds,
                   int& micros)
{
    constexpr quint64 usPerHour = 3600000000ULL;
    constexpr quint64 usPerMinute = 60000000ULL;
    constexpr quint64 usPerSecond = 1000000ULL;
    hours = microseconds / usPerHour;
    quint64 rest = microseconds % usPerHour;
    minutes = int(rest / usPerMinute);
    rest %= usPerMinute;
    seconds = int(rest / usPerSecond);
    rest %= usPerSecond;
    milliseconds = int(rest / 1000);
    micros = int(rest % 1000);
}

namespace {

int exponentOf(int microseconds)
{
    // Single precision, as the devices' own tables are; log2 is exact at powers of two.
    return int(std::log2(float(microseconds) / 1000000.0f));
}

} // namespace

void exposureToExponent(int* value)
{
    if (!value)
        return;
    *value = *value > 0 ? exponentOf(*value) : minExposureExponent;
}

// Not an exact inverse of exposureToExponent: 100000 gives -3, which comes back as 125000.
// Exponent 11 still fits an int, 12 saturates.
void exponentToExposure(int* value)
{
    if (!value)
        return;
    const double us = std::ldexp(1000000.0, *value);
    *value = us >= double(INT_MAX) ? INT_MAX : int(us);
}

void sleepMs(int milliseconds)
{
    // A negative count would turn into a huge unsigned wait.
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}
