// Time helpers shared by the cameras and panels: the split of a duration into display
// units, the exposure exponent of standard video-capture cameras, and a plain sleep.
#pragma once

#include <QtGlobal>

// Splits a number of microseconds into hours, minutes, seconds, milliseconds and the
// remaining microseconds.
void splitDuration(quint64 microseconds, quint64& hours, int& minutes, int& seconds, int& milliseconds,
                   int& micros);

// The exponent of the shortest time a time in microseconds can stand for: exposure
// exponents run from here up (1 microsecond gives -19).
constexpr int minExposureExponent = -19;

// Replaces a time in microseconds by the exponent e with 2^e seconds = the time,
// truncated toward zero (500000 gives -1, 100000 gives -3). A time of 0 or below has
// no exponent and gives minExposureExponent.
void exposureToExponent(int* value);
// Replaces an exponent e by 2^e seconds in whole microseconds, truncated; a result
// beyond the int range saturates at its largest value.
void exponentToExposure(int* value);

// Blocks the calling thread for the given number of milliseconds.
void sleepMs(int milliseconds);
