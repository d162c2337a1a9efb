// The built-in models. Together they offer every capability the program can use: colour
// and monochrome sensors, bit-depth modes and pixel formats, cooling with fan and heater,
// conversion gain, precise frame rate and bandwidth, software and external triggers with
// and without input/output lines, a focus motor and a light source.
#include "simmodels.h"

#include <algorithm>

namespace raverad {

// Describes the simulated cameras as plain data and answers lookups on it. buildCatalog fills one
// profile per model, and a field it does not assign keeps the default from ModelProfile.
// modelCatalog keeps the finished list for the life of the program, so the pointers findModel
// returns stay valid. The option and streaming code reads its limits and timing from these
// profiles, and modelRecord condenses one into the SDK's own record.
const char* pixelFormatName(int code)
{
    switch (code) {
    case FormatRaw8:
        return "RAW8";
    case FormatRaw10:
        return "RAW10";
    case FormatRaw12:
        return "RAW12";
    case FormatRaw14:
        return "RAW14";
    case FormatRaw16:
        return "RAW16";
    default:
        return "";
    }
}

// putOption derives the bit-depth option from this result: a format deeper than 8 bits sets the
// option to 1, so an unknown code would count as the low depth.
int pixelFormatDepth(int code)
{
    switch (code) {
    case FormatRaw10:
        return 10;
    case FormatRaw12:
        return 12;
    case FormatRaw14:
        return 14;
    case FormatRaw16:
        return 16;
    default:
        return 8;
    }
}

// This is the gate for putOption and getOption: a code outside the model's list is answered with
// SDK_E_NOTIMPL. The frame code asks it too before it reads options that a model may lack.
bool ModelProfile::hasOption(uint32_t code) const
{
    return std::find(options.begin(), options.end(), code) != options.end();
}

namespace {

std::vector<ModelProfile> buildCatalog()
{
    std::vector<ModelProfile> models;

    ModelProfile color;
    color.key = "color";
    color.name = "SimColor 5M";
    color.flags = FlagBinSkip | FlagBlackLevel;
    // Speeds run from 0 to this value, and readoutSeconds scales by (maxSpeed + 1) / (speed + 1),
    // so speed 0 reads three times slower than speed 2.
    color.maxSpeed = 2;
    color.resolutions = {{2592, 1944}, {1296, 972}, {640, 480}};
    color.stillCount = 3;
    color.exposureMin = 100;
    color.exposureMax = 15000000;
    color.exposureDefault = 20000;
    // Brightness is exposure over this value times gain and light, so 20000 microseconds at 100 %
    // gain give exactly 1.
    color.nominalExposure = 20000;
    color.gainMax = 1600;
    color.maxBitDepth = 12;
    color.bitDepthOption = true;
    // The order matters when there are two formats: putOption maps bit depth 0 to the first and 1
    // to the second, so the 8-bit format has to lead.
    color.pixelFormats = {FormatRaw8, FormatRaw12};
    color.options = {OptHistogram,  OptBitDepth,   OptToneMapping, OptPixelCount,
                     OptDebayer,    OptBlackLevel, OptPixelFormat, OptFlatField,
                     OptSharpening, OptDenoise,    OptFixedPattern};
    color.fullFrameRate = 30;
    models.push_back(color);

    ModelProfile mono;
    mono.key = "mono";
    mono.name = "SimMono 1.3M";
    mono.flags = FlagMono;
    mono.maxSpeed = 1;
    mono.resolutions = {{1280, 1024}, {640, 512}};
    mono.stillCount = 1;
    mono.exposureMin = 20;
    mono.exposureMax = 10000000;
    mono.exposureDefault = 10000;
    mono.nominalExposure = 10000;
    mono.gainMax = 2400;
    mono.maxBitDepth = 16;
    // Three formats and no bit-depth option: the coupling between the two options in putOption
    // does not apply to this model.
    mono.pixelFormats = {FormatRaw8, FormatRaw12, FormatRaw16};
    mono.options = {OptHistogram, OptPixelCount,  OptPixelFormat, OptFlatField,
                    OptDenoise,   OptShutterMode, OptAntiShutter, OptFixedPattern};
    mono.fullFrameRate = 60;
    // At 640 x 512 the binning of 2 multiplies this, so one picture pixel then spans 4 specimen
    // pixels.
    mono.pixelScale = 2;
    models.push_back(mono);

    ModelProfile cool;
    cool.key = "cooled";
    cool.name = "SimCool 20M";
    // FlagCooler makes setupLocked take the hot pixels' temperature from the simulated sensor;
    // models without it use a fixed 35 degrees.
    cool.flags = FlagBinSkip | FlagCooler | FlagFan | FlagCoolerSwitch | FlagConversionGain |
                 FlagConversionGainAlt | FlagGlobalShutter | FlagPreciseFrameRate | FlagHeater;
    cool.maxSpeed = 3;
    cool.resolutions = {{5496, 3672}, {2748, 1836}, {1832, 1224}};
    cool.stillCount = 3;
    cool.exposureMin = 100;
    // One hour. The value fits uint32_t but not a signed 32-bit integer.
    cool.exposureMax = 3600000000u;
    cool.exposureDefault = 100000;
    cool.nominalExposure = 100000;
    cool.gainMax = 5000;
    // With neither a bit-depth option nor pixel formats listed, readoutSeconds adds no extra time
    // for the higher depth.
    cool.maxBitDepth = 16;
    cool.options = {OptHistogram,      OptFan,       OptCooler,       OptCoolerTarget, OptPixelCount,
                    OptConversionGain, OptFlatField, OptFrameRateMax, OptFrameRate,    OptBandwidth,
                    OptFrameRateMin,   OptHeatMax,   OptHeat,         OptShutterMode,  OptFixedPattern,
                    OptCoolerRange};
    cool.fullFrameRate = 6;
    cool.fanMax = 3;
    cool.heatMax = 3;
    // From -50.0 to 30.0 degrees; getOption packs both limits into one value for OptCoolerRange.
    cool.coolerMin = -500;
    cool.coolerMax = 300;
    models.push_back(cool);

    ModelProfile trigger;
    trigger.key = "trigger";
    trigger.name = "SimTrig IO";
    // Both trigger bits make triggerKind 3, so putOption accepts modes 1 and 2 besides 0.
    trigger.flags = FlagTriggerSoftware | FlagTriggerExternal | FlagBlackLevel;
    trigger.maxSpeed = 2;
    trigger.resolutions = {{1920, 1080}, {960, 540}};
    trigger.stillCount = 2;
    trigger.ioLines = 4;
    trigger.exposureMin = 50;
    trigger.exposureMax = 15000000;
    trigger.exposureDefault = 10000;
    trigger.nominalExposure = 10000;
    trigger.gainMax = 2000;
    trigger.maxBitDepth = 10;
    trigger.bitDepthOption = true;
    trigger.pixelFormats = {FormatRaw8, FormatRaw10}; // two formats: the two bit depths
    trigger.options = {OptHistogram,   OptBitDepth,  OptTriggerMode, OptPixelCount,  OptBlackLevel,
                       OptPixelFormat, OptFlatField, OptAntiShutter, OptFixedPattern};
    trigger.fullFrameRate = 60;
    models.push_back(trigger);

    ModelProfile soft;
    soft.key = "softtrigger";
    soft.name = "SimTrig Soft";
    // triggerKind is 1 here, so mode 2 is refused. FlagNoTriggerCount limits a trigger call to
    // count 1, or 0 to cancel.
    soft.flags = FlagTriggerSoftware | FlagNoTriggerCount;
    soft.maxSpeed = 1;
    soft.resolutions = {{1440, 1080}, {720, 540}};
    soft.stillCount = 2;
    soft.exposureMin = 100;
    soft.exposureMax = 5000000;
    soft.exposureDefault = 15000;
    soft.nominalExposure = 15000;
    soft.options = {OptHistogram, OptTriggerMode, OptPixelCount, OptFlatField, OptFixedPattern};
    soft.fullFrameRate = 40;
    models.push_back(soft);

    ModelProfile external;
    external.key = "external";
    external.name = "SimTrig Ext";
    external.flags = FlagMono | FlagTriggerExternal;
    external.maxSpeed = 1;
    external.resolutions = {{1280, 960}, {640, 480}};
    external.stillCount = 1;
    external.ioLines = 2;
    external.exposureMin = 50;
    external.exposureMax = 2000000;
    external.exposureDefault = 8000;
    external.nominalExposure = 8000;
    external.options = {OptHistogram, OptTriggerMode, OptPixelCount, OptFlatField, OptFixedPattern};
    external.fullFrameRate = 50;
    external.pixelScale = 2;
    models.push_back(external);

    ModelProfile focus;
    focus.key = "accessory";
    focus.name = "SimFocus 3M";
    focus.flags = FlagBinSkip | FlagAutoFocus | FlagFocusMotor | FlagLowNoise | FlagLight;
    focus.maxSpeed = 2;
    focus.resolutions = {{2048, 1536}, {1024, 768}};
    focus.stillCount = 2;
    focus.exposureMin = 100;
    focus.exposureMax = 10000000;
    focus.exposureDefault = 12000;
    focus.nominalExposure = 12000;
    focus.maxBitDepth = 10;
    focus.bitDepthOption = true;
    focus.pixelFormats = {FormatRaw8, FormatRaw10};
    focus.options = {OptHistogram, OptBitDepth, OptPixelCount, OptPixelFormat, OptFlatField,
                     OptFocus,     OptLowNoise, OptLightMax,   OptLight,       OptFixedPattern};
    focus.fullFrameRate = 35;
    // Half of this is neutral light: setting 50 gives a factor of 1, and 100 gives 2.
    focus.lightMax = 100;
    // Step 5000 leaves the stage focus alone; the ends shift it by 50 micrometres either way.
    focus.focusMax = 10000;
    focus.light[0] = 0.9; // a white LED: a little blue, a little green
    focus.light[1] = 1.0;
    focus.light[2] = 0.97;
    models.push_back(focus);

    return models;
}

} // namespace

const std::vector<ModelProfile>& modelCatalog()
{
    // A function-local static is initialised once even if several threads arrive together, and it
    // is const afterwards, so reading needs no lock.
    static const std::vector<ModelProfile> catalog = buildCatalog();
    return catalog;
}

// The match is exact, including upper and lower case. The result points into the catalogue and
// must not be freed.
const ModelProfile* findModel(const std::string& key)
{
    for (const ModelProfile& m : modelCatalog())
        if (m.key == key)
            return &m;
    return nullptr;
}

SdkModelRecord modelRecord(const ModelProfile& profile, const char* name)
{
    // The braces clear the record, so resolution entries past previewCount hold no leftover
    // values.
    SdkModelRecord record{};
    record.name = name;
    record.flags = profile.flags;
    record.maxSpeed = profile.maxSpeed;
    // The record has a fixed number of resolution slots, so extra ones are cut. stillCount is
    // capped after that, which keeps each still index within the resolutions copied.
    record.previewCount = std::min<uint32_t>(profile.previewCount(), SDK_MODEL_RESOLUTIONS);
    record.stillCount = std::min(profile.stillCount, record.previewCount);
    record.ioLineCount = profile.ioLines;
    for (uint32_t i = 0; i < record.previewCount; ++i)
        record.resolutions[i] = profile.resolutions[i];
    return record;
}

} // namespace raverad
