// The values that travel from the cameras to the control panel and the main window: the
// camera events sent with sendEvent, the error and warning codes, the region rectangle
// kinds and the trigger actions.
#pragma once

#include <QMetaType>

// Sent with an int value by a camera's sendEvent; the control panel ignores values above
// EVENT_WAIT, 10 and 13.
enum eEvent {
    EVENT_ERROR = 0,     // value: an eErrors code
    EVENT_WARNING = 1,   // value: an eWarnings code
    EVENT_DFC_RESET = 2, // dark-field correction off; the camera's corrector may keep its dark frame
    EVENT_FFC_RESET = 3,
    EVENT_FPNC_RESET = 4,
    EVENT_AUTO_EXPOSURE = 5, // 0 or 1
    EVENT_EXPOSURE_TARGET = 6,
    EVENT_LOW_LIGHT = 7,
    EVENT_EXPOSURE_TIME = 8,       // microseconds set by the user
    EVENT_EXPOSURE_GAIN = 9,       // percent set by the user
    EVENT_AUTO_GAIN = 11,          // gain reported by the camera
    EVENT_AUTO_EXPOSURE_TIME = 12, // microseconds reported by the camera
    EVENT_AUTO_WB = 14,
    EVENT_WB_MODE = 15,
    EVENT_WB_TINT = 16,
    EVENT_WB_TEMP = 17,
    EVENT_WB_RED = 18,
    EVENT_WB_GREEN = 19,
    EVENT_WB_BLUE = 20,
    EVENT_HUE = 21,
    EVENT_SATURATION = 22,
    EVENT_GAMMA = 23,
    EVENT_CONTRAST = 24,
    EVENT_BRIGHTNESS = 25,
    EVENT_COLOR_MODE = 26,
    EVENT_HIST_CHANNEL = 27, // 4 for monochrome
    EVENT_RESOLUTION_CHANGED = 28,
    EVENT_POWER_FREQUENCY = 29,
    EVENT_BIN_SKIP = 30,
    EVENT_SHARPNESS = 31, // packed as CameraParam entry 16
    EVENT_DENOISE = 32,
    EVENT_DEBAYER = 33,
    EVENT_TONE_MAPPING = 34,
    EVENT_SHUTTER_MODE = 35,
    EVENT_TRIGGER_DONE = 36,
    EVENT_DEFAULTS_APPLIED = 37, // 0 capture, 1 exposure, 2 white balance, 3 colour, 4 misc
    EVENT_WAIT = 38,             // seconds
};

// Camera failures, sent with EVENT_ERROR and shown by the main window.
enum eErrors {
    ERROR_OPEN_FAILED = 0,    // the camera could not be opened or its preview started
    ERROR_RESTART_FAILED = 1, // no restart after a resolution change
    ERROR_DEVICE_REMOVED = 2,
    ERROR_SDK_EVENT = 3,
    ERROR_SNAPSHOT_FAILED = 4,
    ERROR_RECORD_START_FAILED = 5,
    ERROR_RECORD_FAILED = 6,
};

// Camera warnings, sent with EVENT_WARNING.
enum eWarnings {
    WARNING_EXPOSURE_OUT_OF_RANGE = 0, // exposure or trigger time outside the camera's range
    WARNING_NO_VIDEO_PATH = 1,         // no file path could be made for a recording
};

// Which region rectangle.
enum eAuxRectType {
    AUX_RECT_WB = 1,
    AUX_RECT_BB = 2,
    AUX_RECT_AE = 3,
};

// The capture panel's trigger action.
enum eTriggerType {
    TRIGGER_STOP = 0,
    TRIGGER_SINGLE = 1,
    TRIGGER_SEQUENCE = 2, // TriggerNumber frames
    TRIGGER_LOOP = 3,
};

// The text key of an error code ("ids_previewfail" ...), or nullptr for values without
// a text.
const char* errorTextKey(int error);
// The text key of a region rectangle's label, or nullptr for other values.
const char* auxRectLabelKey(int type);

Q_DECLARE_METATYPE(eEvent)
Q_DECLARE_METATYPE(eAuxRectType)
Q_DECLARE_METATYPE(eErrors)
Q_DECLARE_METATYPE(eWarnings)
