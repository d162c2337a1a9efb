// Row ranges of the selection message.
#include "measuremessages.h"

#include <algorithm>

int packRowRange(int first, int last)
{
    const unsigned low = unsigned(std::clamp(first, 0, 0xFFFF));
    const unsigned high = unsigned(std::clamp(last, 0, 0xFFFF));
    // Rows 3 to 5 pack to 0x50003. A last row from 32768 up makes the int negative, which the
    // unsigned shift in unpackRowRange undoes.
    return int((high << 16) | low);
}

bool unpackRowRange(int value, int& first, int& last)
{
    if (value == -1)
        return false;
    first = int(unsigned(value) & 0xFFFFu);
    last = int(unsigned(value) >> 16);
    return true;
}
