// Reading the simulator's configuration. Every statement is checked; a bad one is skipped
// and reported, and the rest of the file still applies.
#include "simconfig.h"

#include "configtext.h"
#include "simmodels.h"

#include <cmath>
#include <sstream>

namespace raverad {

// Turns configuration text into a SimConfig and supplies the camera list that follows from it.
// loadConfig fetches the text and hands it to parseConfig, which feeds the statements in file
// order to one Parser. The Parser picks a handler by the first word; a handler either stores
// values in the shared SimConfig or appends a message to its error list. Callers pass the result
// to camerasOf, because the parsed camera list may be empty.
const char* const kConfigVariable = "RAVERAD_SIM_CONFIG";

namespace {

using standin::readDouble;
using standin::readInt;
using standin::readLong;
using standin::readStatus;
using standin::splitKey;

class Parser
{
public:
    explicit Parser(SimConfig& config) : m_config(config) {}

    // The number is stored before anything can fail, since fail() reads it for its message. A line
    // without words returns silently and is not an error.
    void line(int number, const std::string& text)
    {
        m_number = number;
        std::vector<std::string> words;
        if (!standin::splitWords(text, words))
            return fail("unclosed quote");
        if (words.empty())
            return;
        const std::string& what = words[0];
        if (what == "camera")
            camera(words);
        else if (what == "fail")
            fault(words);
        else if (what == "stage")
            stage(words);
        else if (what == "motion")
            motion(words);
        else if (what == "stepped" || what == "stamp")
            flag(words, what == "stepped" ? m_config.stepped : m_config.stamp);
        else if (what == "cache")
            cache(words);
        else
            fail("unknown statement \"" + what + "\"");
    }

private:
    void fail(const std::string& why)
    {
        m_config.errors.push_back("line " + std::to_string(m_number) + ": " + why);
    }

    // Settings gather in a local CameraConfig that joins the list only at the very end, so one bad
    // word drops the whole camera. Settings not given keep the 0, -1 or empty defaults, which mean
    // the model's own value or no limit.
    void camera(const std::vector<std::string>& words)
    {
        if (words.size() < 2 || !findModel(words[1]))
            return fail(words.size() < 2 ? "camera without a model" : "unknown model \"" + words[1] + "\"");
        CameraConfig c;
        c.model = words[1];
        for (size_t i = 2; i < words.size(); ++i) {
            std::string key, value;
            bool ok = splitKey(words[i], key, value);
            // Empty on purpose: a word that cannot be split skips the key tests and reaches the
            // shared failure check below the chain.
            if (!ok) {
            } else if (key == "name") {
                ok = !value.empty() && value.size() < 64;
                c.name = value;
            } else if (key == "id") {
                ok = !value.empty() && value.size() < 64;
                c.id = value;
            } else if (key == "count") {
                ok = readInt(value, 1, kMaxConfiguredCameras, c.count);
            } else if (key == "fps") {
                // Zero is refused because a frameRate of 0 already means the model's own rate.
                ok = readDouble(value, c.frameRate) && c.frameRate > 0 && c.frameRate <= 10000;
            } else if (key == "exposure") {
                long long v;
                ok = readLong(value, v) && v > 0 && v <= int64_t(UINT32_MAX);
                // v has no dependable value when the read fails, so it is used only if ok holds.
                c.exposure = uint32_t(ok ? v : 0);
            } else if (key == "resolution") {
                std::stringstream parts(value);
                std::string part;
                // For "2048x1536,1024x768" the first part splits at index 4 into 2048 and 1536.
                // The count is tested before the append, so the list cannot outgrow
                // SDK_MODEL_RESOLUTIONS. A failed part is appended too, but the camera is then
                // discarded.
                while (ok && std::getline(parts, part, ',')) {
                    const size_t x = part.find('x');
                    int w = 0, h = 0;
                    ok = x != std::string::npos && readInt(part.substr(0, x), 8, 16384, w) &&
                         readInt(part.substr(x + 1), 8, 16384, h) &&
                         c.resolutions.size() < size_t(SDK_MODEL_RESOLUTIONS);
                    c.resolutions.emplace_back(w, h);
                }
                // An empty value never enters the loop, so this check is what refuses
                // "resolution=".
                ok = ok && !c.resolutions.empty();
            } else if (key == "light") {
                std::stringstream parts(value);
                std::string part;
                int n = 0;
                while (ok && std::getline(parts, part, ',')) {
                    // The n < 3 test must come first: it stops a fourth value from being written
                    // past the end of light.
                    ok = n < 3 && readDouble(part, c.light[n]) && c.light[n] > 0 && c.light[n] <= 16;
                    ++n;
                }
                // Exactly three values are needed: "1,0.9" leaves n at 2 and is refused.
                ok = ok && n == 3;
            } else if (key == "cover" || key == "unplugged" || key == "keepmode") {
                int v = 0;
                ok = readInt(value, 0, 1, v);
                (key == "cover" ? c.covered : key == "unplugged" ? c.unplugged : c.keepsTriggerMode) = v == 1;
            } else if (key == "pulse") {
                ok = readInt(value, 1, 3600000, c.pulseMs);
            } else if (key == "triggerlimit") {
                // 0 is a real limit here, distinct from the default -1, which cannot be written in
                // the file.
                ok = readInt(value, 0, 1000000000, c.triggerLimit);
            } else {
                ok = false;
            }
            if (!ok)
                return fail("bad camera setting \"" + words[i] + "\"");
        }
        // The limit applies to the sum of counts, not to the number of camera lines. With 4000
        // already configured, count=100 makes 4100, above 4096, and the whole line is refused
        // rather than trimmed.
        int total = 0;
        for (const CameraConfig& other : m_config.cameras)
            total += other.count;
        if (total + c.count > kMaxConfiguredCameras)
            return fail("more than " + std::to_string(kMaxConfiguredCameras) + " cameras");
        m_config.cameras.push_back(c);
    }

    // The entry name is stored as written, without a check that such an entry exists. Repeated
    // statements add further plans instead of replacing earlier ones.
    void fault(const std::vector<std::string>& words)
    {
        standin::FaultPlan f;
        if (words.size() < 3 || words[1].empty() || !readStatus(words[2], f.status))
            return fail("fail needs an entry and a status");
        f.entry = words[1];
        for (size_t i = 3; i < words.size(); ++i) {
            std::string key, value;
            if (!splitKey(words[i], key, value) || key != "times" || !readInt(value, 1, 1000000000, f.times))
                return fail("bad fail setting \"" + words[i] + "\"");
        }
        m_config.faults.push_back(f);
    }

    // Coordinates not named keep their value, so "stage x=100" leaves y and focus alone. Negative
    // values are accepted.
    void stage(const std::vector<std::string>& words)
    {
        for (size_t i = 1; i < words.size(); ++i) {
            std::string key, value;
            double v;
            if (!splitKey(words[i], key, value) || !readDouble(value, v) || std::abs(v) > 1e9)
                return fail("bad stage setting \"" + words[i] + "\"");
            if (key == "x")
                m_config.stageX = v;
            else if (key == "y")
                m_config.stageY = v;
            else if (key == "focus")
                m_config.focus = v;
            else
                return fail("bad stage setting \"" + words[i] + "\"");
        }
    }

    // Starts from a default MotionConfig and replaces the stored one whole, so a second motion
    // statement inherits nothing from the first. "motion focus period=10" keeps the amplitude of
    // 15. Keys are not matched against the kind.
    void motion(const std::vector<std::string>& words)
    {
        MotionConfig m;
        if (words.size() < 2 || (words[1] != "serpentine" && words[1] != "focus"))
            return fail("motion is serpentine or focus");
        m.kind = words[1] == "serpentine" ? MotionConfig::Serpentine : MotionConfig::FocusSweep;
        for (size_t i = 2; i < words.size(); ++i) {
            std::string key, value;
            double v;
            if (!splitKey(words[i], key, value) || !readDouble(value, v) || v <= 0 || v > 1e9)
                return fail("bad motion setting \"" + words[i] + "\"");
            if (key == "speed")
                m.speed = v;
            else if (key == "width")
                m.width = v;
            else if (key == "step")
                m.step = v;
            else if (key == "amplitude")
                m.amplitude = v;
            else if (key == "period")
                m.period = v;
            else
                return fail("bad motion setting \"" + words[i] + "\"");
        }
        m_config.motion = m;
    }

    // The target is written only after the check, so a bad line leaves the earlier value standing.
    void flag(const std::vector<std::string>& words, bool& target)
    {
        int v;
        if (words.size() != 2 || !readInt(words[1], 0, 1, v))
            return fail(words[0] + " takes 0 or 1");
        target = v == 1;
    }

    void cache(const std::vector<std::string>& words)
    {
        if (words.size() != 2 || !readInt(words[1], 16, 65536, m_config.cacheMegabytes))
            return fail("cache takes megabytes, 16 to 65536");
    }

    SimConfig& m_config;
    int m_number = 0;
};

} // namespace

// The Parser holds a reference to config, so config must outlive it. Cameras and faults accumulate
// over the text, while for the other settings the last valid statement wins.
SimConfig parseConfig(const std::string& text)
{
    SimConfig config;
    Parser parser(config);
    standin::forEachStatement(text, [&](int number, const std::string& line) { parser.line(number, line); });
    return config;
}

SimConfig loadConfig()
{
    std::string text, error;
    if (!standin::readConfigFile(kConfigVariable, text, error))
        return SimConfig{};
    // The result holds only the error and otherwise defaults, so camerasOf still yields the
    // built-in set.
    if (!error.empty()) {
        SimConfig config;
        config.errors.push_back(error);
        return config;
    }
    return parseConfig(text);
}

// Entries are returned with their count unexpanded: a line with count=3 is one element. The
// built-in set also applies when every camera line was refused.
std::vector<CameraConfig> camerasOf(const SimConfig& config)
{
    if (!config.cameras.empty())
        return config.cameras;
    std::vector<CameraConfig> cameras;
    for (const ModelProfile& m : modelCatalog()) {
        CameraConfig c;
        c.model = m.key;
        cameras.push_back(c);
    }
    return cameras;
}

} // namespace raverad
