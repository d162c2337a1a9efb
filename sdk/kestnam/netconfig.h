// What the simulated network holds: the cameras (identity, capability flags,
// resolutions, parameter ranges) and the injected faults. A built-in set of three
// cameras is used unless the file named by KESTNAM_SIM_CONFIG says otherwise.
//
// The file is read when the library starts. Plain text, '#' starts a comment:
//   [sdk]
//   discovery_ms = 150         delay of the first device-list event
//   stepped = 0                1: frames only through KsnSim_Step
//   [camera]                   one section per camera
//   kind = colour              first: colour (white-balance rectangle, temperature and
//                              tint), rgb (red, green, blue gains) or mono
//   id = lab-1                 up to 127 bytes
//   name = Bench camera        up to 127 bytes of UTF-8
//   resolutions = 1920x1080, 1280x720
//   frame_rate = 30            most frames per second
//   flags = 0x820              record flag word (kind sets it)
//   mono = 0
//   centre = 0, 0              where on the specimen the camera looks
//   missing = 19 20 21         parameter ids the camera lacks
//   param.1 = 100 1000000 20000   range and default of a parameter id (1..63)
//   copies = 1                 that many cameras, ids and names numbered
//   [fault]                    the first count calls of an entry fail with status
//   entry = _Open
//   status = 0x80004005
//   count = 1
// Lines that are not understood are reported on standard error and skipped.
#pragma once

#include "faultmap.h"
#include "sdkapi.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestnam {

constexpr const char* kConfigVariable = "KESTNAM_SIM_CONFIG";

// Parameter ids with a meaning inside the camera (the descriptors cover 1..63).
constexpr int kParamCount = 131; // ids 0..130
enum ParamId {
    ExposureTime = 1,
    Gain = 2,
    AeTarget = 3,
    WbTemperature = 4,
    WbTint = 5,
    Contrast = 6,
    Hue = 7,
    Saturation = 8,
    Brightness = 9,
    Gamma = 10,
    AutoExposure = 11,
    AutoWhiteBalance = 12,
    BinSkip = 13, // read only: 0 binning, 1 skipping
    PowerFrequency = 14,
    LowLight = 17,
    Sharpness = 18,
    WbRed = 19,
    WbGreen = 20,
    WbBlue = 21,
    Denoise = 22,
    WbRectLeft = 32,
    WbRectTop = 33,
    WbRectWidth = 34,
    WbRectHeight = 35,
    VFlip = 36,
    HFlip = 37,
    Resolution = 39,
    Monochrome = 128,
    VFlipAlt = 129,
    HFlipAlt = 130,
};

// Record flag bits the program reads.
constexpr uint32_t kFlagColourByAwb = 0x20;
constexpr uint32_t kFlagColourByGains = 0x40;
constexpr uint32_t kFlagWbRect = 0x800;
constexpr uint32_t kFlagAeAfterFrequency = 0x4000;

struct ParamRange {
    bool present = false;
    int minimum = 0;
    int maximum = 0;
    int defaultValue = 0;
};

struct NetCameraProfile {
    std::string id;
    std::string name;
    uint32_t flags = 0;
    std::vector<SdkResolution> resolutions;
    double frameRate = 30.0; // most frames per second the camera sends
    bool mono = false;
    double centreX = 0; // where the camera looks at the specimen
    double centreY = 0;
    std::array<ParamRange, 64> params{}; // by descriptor id 1..63
};

struct SimConfig {
    int discoveryMs = 150; // delay of the device-list event after start
    bool stepped = false;  // frames only on KsnSim_Step
    std::vector<NetCameraProfile> cameras;
    std::vector<standin::FaultPlan> faults;
    std::vector<std::string> warnings; // lines of the file that were not understood
};

SimConfig defaultConfig();
// Parses a configuration text; what is not understood is skipped with a warning.
SimConfig parseConfig(const std::string& text);
// The built-in set, or the file the environment names (a missing file: warning and
// the built-in set).
SimConfig loadConfig();

// A camera of one of the built-in kinds: "colour", "rgb" or "mono".
NetCameraProfile cameraTemplate(const std::string& kind);

} // namespace kestnam
