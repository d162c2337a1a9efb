// The held modifier keys.
#include "keymodifierflags.h"

unsigned int keyModifierFlags = 0;

void setKeyModifierFlags(unsigned int flags)
{
    keyModifierFlags = flags;
}
