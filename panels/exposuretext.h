// The text an exposure panel shows for an exposure time: milliseconds with two decimals
// below a minute ("1500.00ms"), then minutes and seconds ("01m01s0.00ms"), then hours
// ("01h02m03s4.00ms"; the microseconds are dropped in the last two forms).
#pragma once

#include <QString>

QString exposureTimeText(quint64 microseconds);
