// For tests that link the network-camera library directly: its entry points, and the
// extra exports that steer the simulation (never resolved by the program).
#pragma once

#include "sdkapi.h"

#define KESTNAM_DECLARE_ENTRY(slot, kind, name, fail)                                                        \
    SDK_EXPORT SDK_FN_TYPE(Net, kind, name) SDK_EXPORT_NAME(Ksn, kind, name);
SDK_NETWORK_ENTRIES(KESTNAM_DECLARE_ENTRY)
#undef KESTNAM_DECLARE_ENTRY

SDK_EXPORT const char* DllPrefix();

// Every hook returns a status of the SDK (0 success, negative failure), as the hooks of
// the camera library do; Step returns the number of frames made instead of success.

// Frames only on KsnSim_Step for cameras started from now on (on: 1).
SDK_EXPORT int KsnSim_SetStepped(int on);
// Makes frames of a camera started in stepped mode; returns after the image event of
// each has been delivered: the number made (fewer when the stream ends meanwhile), or
// SDK_E_INVALIDARG for a handle that is no open camera or a negative count,
// SDK_E_UNEXPECTED when the camera is not streaming in stepped mode, SDK_E_WRONG_THREAD
// from the library's event callback (it would wait for itself).
SDK_EXPORT int KsnSim_Step(SdkHandle h, int frames);
// Makes the frames of an open camera from the next one on at another size, as a camera
// that changes its resolution by itself would: "_get_Size" reports it and "_PullImage"
// delivers it. SDK_E_INVALIDARG for a handle that is no open camera or a size outside
// 1..8192.
SDK_EXPORT int KsnSim_SetFrameSize(SdkHandle h, int width, int height);
// The same, but only when the next "_PullImage" comes: it switches to the size and makes a
// frame at it (no image event of its own), then delivers that frame, as a camera that
// changes its size between the program's size query and its pull would.
SDK_EXPORT int KsnSim_SetFrameSizeBeforePull(SdkHandle h, int width, int height);
// Takes a camera off the network (0) or puts it back (1); sends the device-list event.
SDK_EXPORT int KsnSim_SetVisible(const char* id, int visible);
// Sends an event through the callback as the library would.
SDK_EXPORT int KsnSim_RaiseEvent(int event, int parameter);
// The next count calls of an entry ("_Open", "Ksn_Open", "_PullImage", "MJPGDecoderOpen"
// ...) fail with status (for entries that return a pointer: null). count 0 clears.
SDK_EXPORT int KsnSim_FailNext(const char* entry, int status, int count);
// Video files opened from now on behave as on a disk that is full at this size
// (< 0: no limit).
SDK_EXPORT int KsnSim_SetFileSizeLimit(int64_t bytes);
// Every "_WriteVideo" from now on takes at least this many milliseconds before it
// returns, as a writer on a disk that cannot keep up (0: none).
SDK_EXPORT int KsnSim_SetWriteDelay(int milliseconds);
// The encoder for ".mp4" files opened from now on ("libx264", "mpeg4"; null or empty:
// the best available).
SDK_EXPORT int KsnSim_SetVideoEncoder(const char* name);
