// Text keys of the camera error codes and of the region rectangles' labels.
#include "cameraevents.h"

// Opening, restart and SDK failures share one key, as do both recording failures, so the text
// alone does not tell them apart. Callers must handle nullptr.
const char* errorTextKey(int error)
{
    switch (error) {
    case ERROR_OPEN_FAILED:
    case ERROR_RESTART_FAILED:
    case ERROR_SDK_EVENT:
        return "ids_previewfail";
    case ERROR_DEVICE_REMOVED:
        return "ids_surpriseremoval";
    case ERROR_SNAPSHOT_FAILED:
        return "ids_captureerror";
    case ERROR_RECORD_START_FAILED:
    case ERROR_RECORD_FAILED:
        return "ids_recordfail1";
    default:
        return nullptr;
    }
}

// Takes a plain int, so values outside eAuxRectType, such as 0, can arrive; they give nullptr.
const char* auxRectLabelKey(int type)
{
    switch (type) {
    case AUX_RECT_WB:
        return "ids_whitebalance";
    case AUX_RECT_BB:
        return "ids_blackbalance";
    case AUX_RECT_AE:
        return "ids_autoe";
    default:
        return nullptr;
    }
}
