// Test hooks of the simulated camera library: exports beside the SDK entries that the
// program never looks up. A test loads the library as the program does and resolves them
// by name ("RvdSim_" followed by the hook's name), sharing the state the entries see.
// Statuses are those of the SDK: 0 success, negative failure.
#pragma once

#include "sdkapi.h"

#include <cstdint>

// Closes every handle, drops faults, log and hot-plug callback, and starts over from the
// file named by RAVERAD_SIM_CONFIG (or the built-in cameras). Negative when the file has
// lines that could not be used; they are then skipped.
typedef int RvdSimResetFn();
// The same from a configuration given as text, in the file's format.
typedef int RvdSimConfigureFn(const char* text);
// 1: frames only on demand through Step; 0: cameras run freely.
typedef int RvdSimSetSteppedFn(int on);
// In stepped mode, makes up to `frames` frames of a streaming camera and returns once all
// their callbacks have returned: the number made (fewer when the trigger mode allows
// fewer), or a negative status. A pending snapshot is served first. Not from a callback.
typedef int RvdSimStepFn(SdkHandle h, int frames);
// The stage: field centre in specimen pixels, focus in micrometres.
typedef int RvdSimMoveStageFn(double x, double y, double focus);
typedef int RvdSimStageFn(double* x, double* y, double* focus);
// Specimen coordinates of the current frame's top-left pixel before flips, and specimen
// pixels per frame pixel: where a camera looks.
typedef int RvdSimFieldOfViewFn(SdkHandle h, double* left, double* top, double* pixel);
// The specimen's depth at a specimen position, in focus units: the truth for depth tests.
typedef double RvdSimDepthFn(double x, double y);
// Unplugs (0) or plugs back (1) the configured camera at `index` (in configuration order,
// whether listed or not). An open camera then reports event 129 and fails every call but
// close. Returns after the hot-plug callback has run.
typedef int RvdSimSetPluggedFn(int index, int plugged);
// Puts the lens cap on (1) or takes it off (0).
typedef int RvdSimSetCoveredFn(int index, int covered);
// Calls the pull callback of a streaming camera with an event; returns after it ran.
typedef int RvdSimRaiseEventFn(SdkHandle h, uint32_t event);
// Pulses on the external trigger input of a camera in external trigger mode.
typedef int RvdSimExternalPulseFn(SdkHandle h, int pulses);
// The next `times` calls of an entry ("_Snap", "Rvd_Snap" or "DllEnumCamera") return
// `status` (null handles and records for entries that return them); 0 times clears it.
typedef int RvdSimFailNextFn(const char* entry, int32_t status, int times);
// The log of entry calls, one line each ("Rvd_put_Option(#2, 17, 35) = 0"), oldest first:
// copies the whole lines that fit with a terminating zero and returns the log's length.
typedef int RvdSimCallLogFn(char* buffer, int capacity);
typedef int RvdSimClearLogFn();
// The value last set on an input/output line with a control code; negative if never set.
typedef int RvdSimIoValueFn(SdkHandle h, uint32_t line, uint32_t code, int* value);
// 1: every frame carries its number in the first four pixels of the picture's top row.
typedef int RvdSimSetStampFn(int on);
// Moves the simulated clock on (sensor temperatures, stage motion).
typedef int RvdSimAdvanceClockFn(double seconds);
// Number of configured cameras, listed or not.
typedef int RvdSimDeviceCountFn();
// What "_get_FrameRate" of an open camera reports as its frames and milliseconds from now
// on (the frame total stays its own count); negative frames: its own measure again.
typedef int RvdSimReportFrameRateFn(SdkHandle h, int frames, int milliseconds);

#define RAVERAD_SIM_HOOKS(X)                                                                                 \
    X(Reset)                                                                                                 \
    X(Configure)                                                                                             \
    X(SetStepped)                                                                                            \
    X(Step)                                                                                                  \
    X(MoveStage)                                                                                             \
    X(Stage)                                                                                                 \
    X(FieldOfView)                                                                                           \
    X(Depth)                                                                                                 \
    X(SetPlugged)                                                                                            \
    X(SetCovered)                                                                                            \
    X(RaiseEvent)                                                                                            \
    X(ExternalPulse)                                                                                         \
    X(FailNext)                                                                                              \
    X(CallLog)                                                                                               \
    X(ClearLog)                                                                                              \
    X(IoValue)                                                                                               \
    X(SetStamp)                                                                                              \
    X(AdvanceClock)                                                                                          \
    X(DeviceCount)                                                                                           \
    X(ReportFrameRate)

// Name of the environment variable naming the configuration file.
#define RAVERAD_SIM_CONFIG_VARIABLE "RAVERAD_SIM_CONFIG"
