// The input/output line settings of cameras with trigger lines: sixteen signed 32-bit
// fields, copied whole between the main window, the option dialog and the camera.
#pragma once

#include <QMetaType>

#include <cstdint>

struct IoOptions {
    int32_t lineSelector = 0;
    int32_t gpioMode = 0;
    int32_t reserved = 0;
    int32_t outputInverter = 0;
    int32_t triggerActivation = 0;
    int32_t debouncerIso = 0;
    int32_t debouncerGpio0 = 0;
    int32_t triggerDelay = 0;
    int32_t outputMode = 0;
    int32_t strobeDelayType = 0;
    int32_t strobeDelay = 0;
    int32_t strobeDuration = 0;
    int32_t userValue = 0;
    int32_t counterSource = 0;
    int32_t counterValue = 0;
    int32_t auxSource = 0;

    bool operator==(const IoOptions& o) const;
    bool operator!=(const IoOptions& o) const { return !(*this == o); }
};

static_assert(sizeof(IoOptions) == 16 * sizeof(int32_t), "sixteen 32-bit fields");

Q_DECLARE_METATYPE(IoOptions)
