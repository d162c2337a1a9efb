// The simulated camera models: capability bits, resolutions, exposure and gain ranges,
// pixel formats, option codes and the optics each one looks through.
#pragma once

#include "sdkapi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace raverad {

// Capability bits of a model record.
enum ModelFlag : uint64_t {
    FlagMono = 1ull << 4,
    FlagBinSkip = 1ull << 5,
    FlagCooler = 1ull << 7,
    FlagFan = 1ull << 16,
    FlagCoolerSwitch = 1ull << 17,
    FlagTriggerSoftware = 1ull << 19,
    FlagTriggerExternal = 1ull << 20,
    FlagNoTriggerCount = 1ull << 21,
    FlagBlackLevel = 1ull << 22,
    FlagAutoFocus = 1ull << 23,
    FlagConversionGain = 1ull << 26,
    FlagConversionGainAlt = 1ull << 35,
    FlagGlobalShutter = 1ull << 36,
    FlagFocusMotor = 1ull << 37,
    FlagPreciseFrameRate = 1ull << 38,
    FlagHeater = 1ull << 39,
    FlagLowNoise = 1ull << 40,
    FlagLight = 1ull << 43,
};

// Option codes of "_put_Option" and "_get_Option".
enum Option : uint32_t {
    OptHistogram = 5,
    OptBitDepth = 6,
    OptFan = 7,
    OptCooler = 8,
    OptToneMapping = 10,
    OptTriggerMode = 11,
    OptCoolerTarget = 15,
    OptPixelCount = 17,
    OptDebayer = 18,
    OptBlackLevel = 21,
    OptConversionGain = 25,
    OptPixelFormat = 26,
    OptFlatField = 27,
    OptSharpening = 30,
    OptFocus = 36,
    OptFrameRateMax = 44,
    OptFrameRate = 45,
    OptBandwidth = 46,
    OptFrameRateMin = 50,
    OptDenoise = 53,
    OptHeatMax = 54,
    OptHeat = 55,
    OptLowNoise = 56,
    OptShutterMode = 58,
    OptLightMax = 66,
    OptLight = 67,
    OptAntiShutter = 75,
    OptFixedPattern = 103,
    OptCoolerRange = 109,
};

// Pixel format codes and their names.
enum PixelFormat : int { FormatRaw8 = 0, FormatRaw10 = 1, FormatRaw12 = 2, FormatRaw14 = 3, FormatRaw16 = 4 };
const char* pixelFormatName(int code); // "" for an unknown code
int pixelFormatDepth(int code);        // bits, 8 for an unknown code

struct ModelProfile {
    std::string key;  // the model's name in the configuration file
    std::string name; // default display name
    uint64_t flags = 0;
    uint32_t maxSpeed = 0;
    std::vector<SdkResolution> resolutions; // preview resolutions; stills use the first stillCount
    uint32_t stillCount = 0;
    uint32_t ioLines = 0;
    uint32_t exposureMin = 100, exposureMax = 1000000, exposureDefault = 20000; // microseconds
    uint16_t gainMin = 100, gainMax = 1600, gainDefault = 100;                  // percent
    int maxBitDepth = 8;
    bool bitDepthOption = false;         // option 6 switches between 8 bits and maxBitDepth
    std::vector<int> pixelFormats;       // empty: no pixel-format choice
    std::vector<uint32_t> options;       // option codes the model answers
    double fullFrameRate = 30;           // frames per second at full resolution, top speed, 8 bits
    double nominalExposure = 20000;      // microseconds that expose the glass well at 100 % gain
    double pixelScale = 1;               // specimen pixels per sensor pixel at full resolution
    double light[3] = {1.0, 0.86, 0.62}; // the lamp seen through the optics, red, green, blue
    int fanMax = 0, heatMax = 0, lightMax = 0;
    int coolerMin = 0, coolerMax = 0; // tenths of a degree
    int focusMax = 0;                 // focus motor steps; 0 = no motor

    bool mono() const { return flags & FlagMono; }
    int triggerKind() const { return int((flags >> 19) & 3); }
    bool hasOption(uint32_t code) const;
    uint32_t previewCount() const { return uint32_t(resolutions.size()); }
};

// Every model, in the order of the built-in camera set.
const std::vector<ModelProfile>& modelCatalog();
// The model with a configuration name, or null.
const ModelProfile* findModel(const std::string& key);

// The record the SDK hands out for a model.
SdkModelRecord modelRecord(const ModelProfile& profile, const char* name);

} // namespace raverad
