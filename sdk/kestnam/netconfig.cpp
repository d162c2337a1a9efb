// Built-in cameras and the configuration file parser. The file is plain text:
// "[sdk]", "[camera]" and "[fault]" sections of "key = value" lines, '#' comments.
#include "netconfig.h"

#include "configtext.h"

#include <algorithm>
#include <cstdint>

namespace kestnam {

namespace {

// Giving an id a range also marks it present, so a later call brings back an id that was dropped
// before. The id indexes a 64-entry array unchecked; callers keep it within 1..63.
void setRange(NetCameraProfile& profile, int id, int minimum, int maximum, int defaultValue)
{
    profile.params[size_t(id)] = ParamRange{true, minimum, maximum, defaultValue};
}

// Replaces the resolution list and rebuilds what depends on it: the four rectangle ranges and the
// resolution index. Earlier settings of ids 32 to 35 and 39 are lost, so a file's "param." or
// "missing" lines for them must follow its "resolutions" and "flags" lines. The list is taken by
// value, which lets a caller pass the profile's own list.
void setResolutions(NetCameraProfile& profile, std::vector<SdkResolution> sizes)
{
    profile.resolutions = std::move(sizes);
    // The first entry stands for the full frame, and the rectangle is laid out on it. An empty
    // list gives 0 by 0, which the max and clamp calls below turn into valid ranges.
    const SdkResolution largest = profile.resolutions.empty() ? SdkResolution{0, 0} : profile.resolutions.front();
    const int w = int(largest.width);
    const int h = int(largest.height);
    // By default a centred box of 320 by 240, or the whole of a smaller sensor.
    const int boxWidth = std::clamp(w, 1, 320);
    const int boxHeight = std::clamp(h, 1, 240);
    // For 1920x1080 the box is 320 by 240, so left defaults to (1920 - 320) / 2 = 800 and top to
    // (1080 - 240) / 2 = 420. A 200x100 sensor gets a 200 by 100 box at 0, 0.
    setRange(profile, WbRectLeft, 0, std::max(0, w - 1), std::max(0, (w - boxWidth) / 2));
    setRange(profile, WbRectTop, 0, std::max(0, h - 1), std::max(0, (h - boxHeight) / 2));
    setRange(profile, WbRectWidth, 1, std::max(1, w), boxWidth);
    setRange(profile, WbRectHeight, 1, std::max(1, h), boxHeight);
    setRange(profile, Resolution, 0, std::max(0, int(profile.resolutions.size()) - 1), 0);
    // The setRange calls above marked the rectangle present, so it is hidden again here when the
    // flag is clear. The flags must therefore be set before this function runs.
    if (!(profile.flags & kFlagWbRect))
        for (int id = WbRectLeft; id <= WbRectHeight; ++id)
            profile.params[size_t(id)].present = false;
}

// The resolution index can only name an entry of the resolution list, whatever range
// the file gave it.
void fitResolutionRange(NetCameraProfile& profile)
{
    ParamRange& range = profile.params[size_t(Resolution)];
    const int last = std::max(0, int(profile.resolutions.size()) - 1);
    // Each clamp uses the result of the one before, which keeps minimum <= default <= maximum.
    // With three resolutions, a range of 0 to 10 with default 5 becomes 0 to 2 with default 2.
    range.minimum = std::clamp(range.minimum, 0, last);
    range.maximum = std::clamp(range.maximum, range.minimum, last);
    range.defaultValue = std::clamp(range.defaultValue, range.minimum, range.maximum);
}

using standin::splitList;
using standin::trim;

bool parseInt(const std::string& text, long long* value)
{
    return standin::readLong(text, *value);
}

bool parseNumber(const std::string& text, double* value)
{
    return standin::readDouble(text, *value);
}

// A UTF-8 string cut to fit a zero-terminated field, never inside a character.
std::string fitField(const std::string& text, size_t field)
{
    // Strictly less, because one byte of the field is kept for the terminating zero.
    if (text.size() < field)
        return text;
    // text[cut] is the first byte left out. While it is a continuation byte the cut would split a
    // character, so it moves back to the lead byte. With a field of 4, "abéx" starts at cut 3,
    // inside the two-byte é, and ends as "ab".
    size_t cut = field - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

// Applies one line of a camera section and returns false when the key or its value is not
// accepted, which the caller turns into a warning. The value checks sit in the conditions, so a
// known key with a bad number falls through the chain to the final false. The copy count goes
// through a pointer because it is not part of the profile.
bool applyCameraKey(NetCameraProfile& profile, const std::string& key, const std::string& value, int* copies)
{
    long long number = 0;
    double real = 0;
    if (key == "id") {
        profile.id = fitField(value, sizeof(SdkNetDeviceRecord::id));
    } else if (key == "name") {
        profile.name = fitField(value, sizeof(SdkNetDeviceRecord::name));
    } else if (key == "flags" && parseInt(value, &number) && number >= 0 && number <= 0xFFFFFFFFLL) {
        profile.flags = uint32_t(number);
        // The rectangle's presence follows the flag word, so the dependent ranges are rebuilt with
        // the same list.
        setResolutions(profile, profile.resolutions);
    } else if (key == "frame_rate" && parseNumber(value, &real) && real > 0 && real <= 1000) {
        profile.frameRate = real;
    } else if (key == "mono" && parseInt(value, &number)) {
        profile.mono = number != 0;
    } else if (key == "centre" || key == "center") {
        // Both numbers are read into locals first, so a half-valid pair leaves the old centre in
        // place.
        const auto items = splitList(value);
        double x = 0;
        double y = 0;
        if (items.size() != 2 || !parseNumber(items[0], &x) || !parseNumber(items[1], &y))
            return false;
        profile.centreX = x;
        profile.centreY = y;
    } else if (key == "copies" && parseInt(value, &number) && number >= 1 && number <= 1000) {
        *copies = int(number);
    } else if (key == "resolutions") {
        // Sizes are gathered aside and handed over only when the whole list is valid; one bad item
        // keeps the previous list.
        std::vector<SdkResolution> sizes;
        for (const std::string& item : splitList(value)) {
            const size_t x = item.find('x');
            long long w = 0;
            long long h = 0;
            // "1920x1080" splits at position 4 into 1920 and 1080. The npos test has to come
            // first, since the substr calls rely on a found 'x'.
            if (x == std::string::npos || !parseInt(item.substr(0, x), &w) ||
                !parseInt(item.substr(x + 1), &h) || w < 2 || h < 2 || w > 16384 || h > 16384)
                return false;
            sizes.push_back(SdkResolution{uint32_t(w), uint32_t(h)});
        }
        if (sizes.empty() || sizes.size() > size_t(SDK_MAX_NET_RESOLUTIONS))
            return false;
        setResolutions(profile, sizes);
    } else if (key == "missing") {
        for (const std::string& item : splitList(value)) {
            if (!parseInt(item, &number) || number < 1 || number > 63)
                return false;
            // Only the presence is cleared; range and default stay, and a later "param." line for
            // the id makes it present again.
            profile.params[size_t(number)].present = false;
        }
    } else if (key.rfind("param.", 0) == 0) {
        long long id = 0;
        const auto items = splitList(value);
        long long lo = 0;
        long long hi = 0;
        long long def = 0;
        // Only lo and hi are compared with the 32-bit limits: lo <= def <= hi is also required, so
        // all three fit an int. Ids stop at 63, the last slot of params.
        if (!parseInt(key.substr(6), &id) || id < 1 || id > 63 || items.size() != 3 ||
            !parseInt(items[0], &lo) || !parseInt(items[1], &hi) || !parseInt(items[2], &def) || lo > hi ||
            def < lo || def > hi || lo < INT32_MIN || hi > INT32_MAX)
            return false;
        setRange(profile, int(id), int(lo), int(hi), int(def));
    } else {
        return false;
    }
    return true;
}

} // namespace

// Starts from one full set of ranges, then removes what the kind lacks. Any name other than "rgb"
// and "mono" gives the colour camera. Id and name stay empty for the caller to fill in.
NetCameraProfile cameraTemplate(const std::string& kind)
{
    NetCameraProfile profile;
    setRange(profile, ExposureTime, 100, 1000000, 20000);
    setRange(profile, Gain, 100, 1600, 100);
    setRange(profile, AeTarget, 16, 235, 120);
    setRange(profile, WbTemperature, 2000, 15000, 6503);
    setRange(profile, WbTint, 200, 2500, 1000);
    setRange(profile, Contrast, -100, 100, 0);
    setRange(profile, Hue, -180, 180, 0);
    setRange(profile, Saturation, 0, 255, 128);
    setRange(profile, Brightness, -64, 64, 0);
    setRange(profile, Gamma, 20, 180, 100);
    setRange(profile, AutoExposure, 0, 1, 1);
    setRange(profile, AutoWhiteBalance, 0, 2, 0);
    setRange(profile, BinSkip, 0, 1, 0); // 0 binning, 1 skipping
    setRange(profile, PowerFrequency, 0, 2, 0);
    setRange(profile, LowLight, 0, 1, 0);
    setRange(profile, Sharpness, 0, 100, 0);
    setRange(profile, WbRed, 1, 255, 128);
    setRange(profile, WbGreen, 1, 255, 128);
    setRange(profile, WbBlue, 1, 255, 128);
    setRange(profile, Denoise, 0, 100, 0);
    setRange(profile, VFlip, 0, 1, 0);
    setRange(profile, HFlip, 0, 1, 0);
    // Dropped ids keep their range and default, and NetDevice still loads those defaults as its
    // starting values.
    auto drop = [&profile](std::initializer_list<int> ids) {
        for (int id : ids)
            profile.params[size_t(id)].present = false;
    };
    if (kind == "rgb") {
        // Colour told by its red, green and blue gains; no temperature and tint; the
        // horizontal flip answers to its second id.
        profile.flags = kFlagColourByGains | kFlagAeAfterFrequency;
        drop({WbTemperature, WbTint, HFlip});
        profile.centreX = 2400;
        profile.centreY = -900;
    } else if (kind == "mono") {
        profile.flags = 0;
        profile.mono = true;
        drop({WbTemperature, WbTint, AutoWhiteBalance, WbRed, WbGreen, WbBlue, Hue, Saturation});
        profile.centreX = -1800;
        profile.centreY = 1500;
    } else {
        // Colour told by automatic white balance, with a white-balance rectangle; the
        // vertical flip answers to its second id.
        profile.flags = kFlagWbRect | kFlagColourByAwb;
        drop({WbRed, WbGreen, WbBlue, VFlip});
    }
    // Comes after the flags are chosen, because they decide whether the rectangle stays; of the
    // three kinds only colour keeps it.
    setResolutions(profile, {{1920, 1080}, {1280, 720}, {640, 360}});
    return profile;
}

SimConfig defaultConfig()
{
    SimConfig config;
    NetCameraProfile colour = cameraTemplate("colour");
    colour.id = "ksn://lab-1/cam0";
    colour.name = "Network Colour 2M";
    NetCameraProfile rgb = cameraTemplate("rgb");
    rgb.id = "ksn://lab-2/cam0";
    rgb.name = "Network RGB 2M";
    NetCameraProfile mono = cameraTemplate("mono");
    mono.id = "ksn://lab-3/cam0";
    mono.name = "Network Mono 2M";
    config.cameras = {colour, rgb, mono};
    return config;
}

// Collects each section in local variables and stores it when the next header or the end of the
// text is reached. Nothing is merged in from the built-in set: a text without a usable camera
// section yields no cameras.
SimConfig parseConfig(const std::string& text)
{
    SimConfig config;
    enum class Section { None, Sdk, Camera, Fault } section = Section::None;
    NetCameraProfile camera;
    int copies = 1;
    standin::FaultPlan fault;
    bool haveCamera = false;
    bool haveFault = false;

    // Stores the section just ended, if it was a camera or a fault, and clears both marks so that
    // it cannot be stored twice.
    auto finishSection = [&]() {
        if (haveCamera) {
            // The template sets no id, so the section must supply one. A resolution is required
            // because NetDevice takes the first entry without checking.
            if (camera.id.empty() || camera.resolutions.empty()) {
                config.warnings.push_back("camera without id or resolutions skipped");
            } else {
                // Done at the end of the section, when the list and any "param.39" line are both
                // final.
                fitResolutionRange(camera);
                for (int i = 0; i < copies; ++i) {
                    NetCameraProfile copy = camera;
                    if (copies > 1) {
                        // Numbers start at 1: id "lab" with three copies gives "lab-1", "lab-2"
                        // and "lab-3". A single camera keeps its id and name unchanged.
                        copy.id =
                            fitField(camera.id + "-" + std::to_string(i + 1), sizeof(SdkNetDeviceRecord::id));
                        copy.name = fitField(camera.name + " " + std::to_string(i + 1),
                                             sizeof(SdkNetDeviceRecord::name));
                    }
                    config.cameras.push_back(copy);
                }
            }
        }
        if (haveFault) {
            if (fault.entry.empty())
                config.warnings.push_back("fault without entry skipped");
            else
                config.faults.push_back(fault);
        }
        haveCamera = haveFault = false;
    };

    standin::forEachStatement(text, [&](int number, const std::string& line) {
        auto warn = [&]() {
            config.warnings.push_back("line " + std::to_string(number) + " not understood: " + line);
        };
        if (line.front() == '[') {
            finishSection();
            if (line == "[sdk]") {
                section = Section::Sdk;
            } else if (line == "[camera]") {
                section = Section::Camera;
                // Every camera section starts as a complete colour camera, so a file needs to give
                // only an id and what differs.
                camera = cameraTemplate("colour");
                copies = 1;
                haveCamera = true;
            } else if (line == "[fault]") {
                section = Section::Fault;
                fault = standin::FaultPlan();
                haveFault = true;
            } else {
                // Lines under an unknown header are not applied to the section before it; each
                // gets its own warning.
                section = Section::None;
                warn();
            }
            return;
        }
        std::string key, value;
        if (!standin::splitKey(line, key, value)) {
            warn();
            return;
        }
        long long n = 0;
        bool understood = false;
        switch (section) {
        case Section::Sdk:
            if (key == "discovery_ms" && parseInt(value, &n) && n >= 0 && n <= 60000) {
                config.discoveryMs = int(n);
                understood = true;
            } else if (key == "stepped" && parseInt(value, &n)) {
                config.stepped = n != 0;
                understood = true;
            }
            break;
        case Section::Camera:
            if (key == "kind" && (value == "colour" || value == "rgb" || value == "mono")) {
                // A new kind replaces the whole profile except id and name, so lines above it,
                // such as "resolutions" or "param.", are undone. The copy count survives, being
                // kept outside the profile.
                NetCameraProfile fresh = cameraTemplate(value);
                fresh.id = camera.id;
                fresh.name = camera.name;
                camera = fresh;
                understood = true;
            } else {
                understood = applyCameraKey(camera, key, value, &copies);
            }
            break;
        case Section::Fault:
            if (key == "entry") {
                fault.entry = value;
                understood = !value.empty();
            } else if (key == "status") {
                understood = standin::readStatus(value, fault.status);
            } else if (key == "count" && parseInt(value, &n) && n >= 0 && n <= 1000000) {
                fault.times = int(n);
                understood = true;
            }
            break;
        case Section::None:
            break;
        }
        if (!understood)
            warn();
    });
    // No header follows the last section, so it has to be stored here.
    finishSection();
    return config;
}

SimConfig loadConfig()
{
    std::string text, error;
    // A false result means the built-in set without a warning; a true result with an error text
    // means the same set plus a warning.
    if (!standin::readConfigFile(kConfigVariable, text, error))
        return defaultConfig();
    if (!error.empty()) {
        SimConfig config = defaultConfig();
        config.warnings.push_back(error + "; built-in cameras used");
        return config;
    }
    return parseConfig(text);
}

} // namespace kestnam
