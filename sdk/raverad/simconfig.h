// The simulator's configuration: which cameras exist, injected faults, the stage and its
// motion, read from the file named by RAVERAD_SIM_CONFIG (read by this library alone).
//
// One statement per line; '#' starts a comment; values with blanks go in double quotes.
//   camera <model> [name="Display name"] [id=text] [count=N] [fps=F] [light=r,g,b]
//          [exposure=us] [resolution=WxH,WxH,...] [cover=1] [unplugged=1] [pulse=ms]
//          [triggerlimit=N] [keepmode=1]
//          (keepmode: the camera keeps its trigger mode across a close, as a device
//          does until it loses power; without it every open starts in video mode)
//          (resolution lists up to SDK_MODEL_RESOLUTIONS sizes, each 8 to 16384 a side)
//   fail <entry> <status> [times=N]        e.g.  fail _Snap 0x80004005 times=2
//   stage [x=px] [y=px] [focus=um]
//   motion serpentine [speed=px/s] [width=px] [step=px]
//   motion focus [amplitude=um] [period=s]
//   stepped 1        frames only on demand (test hook)
//   stamp 1          the frame number in the first pixels of the top row
//   cache <MB>       memory for the drawn specimen, 64 unless set; the parts a frame
//                    reads (up to 512 MB) are kept whatever the limit
// Models: color, mono, cooled, trigger, softtrigger, external, accessory. Without camera
// lines one camera of each model is simulated.
#pragma once

#include "faultmap.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace raverad {

struct CameraConfig {
    std::string model;
    std::string name; // empty: the model's name
    std::string id;   // empty: made from the position in the list
    int count = 1;
    double frameRate = 0;                         // full-resolution frames per second; 0: the model's
    double light[3] = {0, 0, 0};                  // lamp colour, red, green, blue; 0: the model's
    uint32_t exposure = 0;                        // starting exposure; 0: the model's
    std::vector<std::pair<int, int>> resolutions; // empty: the model's
    bool covered = false;
    bool unplugged = false;
    int pulseMs = 0;       // external trigger pulses every so many milliseconds
    int triggerLimit = -1; // software triggers accepted before refusing; -1: no limit
    bool keepsTriggerMode = false;
};

struct MotionConfig {
    enum Kind { None, Serpentine, FocusSweep } kind = None;
    double speed = 200;    // specimen pixels per second
    double width = 8000;   // serpentine row length
    double step = 1000;    // serpentine row spacing
    double amplitude = 15; // focus sweep, micrometres either side
    double period = 20;    // focus sweep, seconds
};

struct SimConfig {
    std::vector<CameraConfig> cameras; // empty: the built-in set
    std::vector<standin::FaultPlan> faults;
    double stageX = 0, stageY = 0, focus = 0;
    MotionConfig motion;
    bool stepped = false;
    bool stamp = false;
    int cacheMegabytes = 0;          // 0: the default
    std::vector<std::string> errors; // lines that could not be used, with their reason
};

constexpr int kMaxConfiguredCameras = 4096;

SimConfig parseConfig(const std::string& text);
// The configuration named by the environment, or the defaults when none is named. A file
// that cannot be read is reported in `errors`.
SimConfig loadConfig();
// The built-in set when the configuration names no camera.
std::vector<CameraConfig> camerasOf(const SimConfig& config);

extern const char* const kConfigVariable;

} // namespace raverad
