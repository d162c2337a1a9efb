// The OEM edition test.
#include "ztoemcapturepanel.h"

#include "appidentity.h"

#include <cstring>

bool isOemEdition()
{
    return std::strcmp(makerName(), "Morav") == 0;
}
