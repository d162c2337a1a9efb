/*
 * Supplies the default device listing, an empty list that subclasses can override.
 */
#include "uvcenumerator.h"

QList<UvcDevice> UvcEnumerator::devices() { return {}; }
