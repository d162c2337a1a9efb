/*
 * Keeps the interface's virtual destructor out of line, in one place.
 */
#include "ztscmosxu.h"

ZTSCMOSXU::~ZTSCMOSXU() = default;
