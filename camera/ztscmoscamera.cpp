/*
 * Ignores hot-plug lists by default; a subclass may override the slot.
 */
#include "ztscmoscamera.h"

void ZTSCMOSCAMERA::onUVCCamHotplug(QVector<QString>, QVector<QString>) {}
