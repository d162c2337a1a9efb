// The simulated specimen both stand-in libraries photograph: a field of view of a given
// size, taken at a stage position, focus and exposure, rendered into a 24-bit bottom-up
// BGR frame with rows padded to 4 bytes. The specimen is a stained tissue section on a
// slide, unbounded in x and y, whose surface lies at a known depth everywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace standin {

struct FrameRequest {
    int width = 0; // frame size in pixels
    int height = 0;
    double centreX = 0; // stage: field centre on the specimen, in specimen pixels
    double centreY = 0;
    double scale = 1.0;      // specimen pixels per frame pixel (resolution, binning)
    double focus = 0;        // focus position; 0 is the specimen's mid depth
    double brightness = 1.0; // exposure and gain relative to a well-exposed frame
    double red = 1.0;        // channel gains (white balance)
    double green = 1.0;
    double blue = 1.0;
    int blackLevel = 0; // added to every channel, 0..255
    bool mono = false;
    bool hflip = false;
    bool vflip = false;
    uint64_t noiseSeed = 0; // 0: no noise

    // Sensor model. The defaults give a clean, slightly noisy picture.
    double readNoise = 0.8;    // temporal noise in output levels where the signal is 0
    double photonNoise = 0.04; // noise variance added per output level of signal
    int offsetRed = 0;         // per-channel dark offsets, added after blackLevel
    int offsetGreen = 0;
    int offsetBlue = 0;
    bool skipping = false;   // lower resolutions pick pixels instead of averaging them
    bool covered = false;    // lens cap on: no light reaches the sensor
    double vignetting = 0;   // light lost in the frame corners, 0..0.9
    uint64_t sensorSeed = 0; // identity of the sensor: fixed pattern and hot pixels
    double fixedPattern = 0; // fixed offset noise of the sensor, in output levels
    int hotPixels = 0;       // number of hot pixels
    double hotLevel = 0;     // their extra output, in output levels
    int sensorX = 0;         // frame origin on the sensor (region of interest), in frame
    int sensorY = 0;         // pixels; the fixed pattern and hot pixels stay on the sensor
    int sensorWidth = 0;     // the whole sensor in frame pixels; 0: the frame's size
    int sensorHeight = 0;

    // Test hooks for focus stacking: every area rendered sharp whatever the focus (the
    // all-in-focus truth), and folds of the section on every other band of 256 specimen
    // columns (x from 256 to 511, 768 to 1023 ...), raised by depthStep (lowered when it is
    // negative), giving straight depth edges. A fold is twice as thick, so its stain is
    // twice as dense. Each band is blurred by its own defocus, and the nearer one's blurred
    // edge spreads its light over the band behind it, as a lens shows a step.
    bool allInFocus = false;
    double depthStep = 0;
};

// The specimen as the last frame rendered with it saw it, before the sensor: a camera whose
// field, focus and size stay the same from frame to frame draws only the sensor's part of
// the next one (its gains, shading, fresh noise, fixed pattern and hot pixels) over the
// kept scene, which gives the same bytes as drawing it all again. One per camera, used by
// one renderer at a time; a copy shares the scene and keeps it as it is (the original
// draws the next field into other memory), so a frame can be drawn from it later.
class SceneCache
{
public:
    // The memory a kept scene may take; larger frames are always drawn whole.
    static constexpr int64_t kMostBytes = int64_t(96) << 20;

    void clear() { m_valid = false; }
    // Whether frames of this request draw only the sensor.
    bool holds(const FrameRequest& request) const;
    // Whether a frame of this request can keep its scene (covered frames have none).
    static bool keeps(const FrameRequest& request);

private:
    friend class SceneAccess;
    FrameRequest m_key;
    bool m_valid = false;
    std::shared_ptr<std::vector<uint8_t>> m_rows;  // 3 * width bytes per row, top row first
    std::shared_ptr<std::vector<uint8_t>> m_spare; // the previous field's, while a copy holds it
};

// Renders the field of view into frame (stride bytes per row, bottom row first). Writes
// exactly 3 * width bytes of each of the height rows; the row padding is left alone.
// Requests without a frame, with a stride below 3 * width or with a size above
// 16384 x 16384 render nothing. With a scene cache, a frame of the same field as the
// cache's last reuses its scene, and any other frame leaves its own there. With `rows`
// (one flag per row of the request, top first), only the flagged rows are written; the
// scene is kept whole all the same.
void renderFrame(const FrameRequest& request, uint8_t* frame, int64_t stride, SceneCache* scene = nullptr,
                 const std::vector<uint8_t>* rows = nullptr);

// Renders a frame whose field `scene` already holds, split into `bands` bands of rows drawn
// at once: the calling thread draws the first, helper threads the others, each from its own
// copy of the scene, which stays as it is. The bytes are those of renderFrame.
void renderHeldScene(const FrameRequest& request, uint8_t* frame, int64_t stride, const SceneCache& scene,
                     int bands);

// Depth of the specimen's surface at a specimen position, in the units of
// FrameRequest::focus (micrometres). A region is sharp when focus equals its depth.
double specimenDepth(double x, double y);

// Blur radius (a Gaussian's sigma, in specimen pixels) of a region whose depth is
// `defocus` away from the focus.
double defocusBlur(double defocus);

// Mean transmission (0..255 per channel, B, G, R) of clear glass, the brightest a field
// of view gets at brightness 1 and unit gains.
void glassLevel(double bgr[3]);

// Memory the rendered specimen may keep between frames; older parts are dropped first. Past
// the limit the cache still keeps the parts of the largest frame rendered since the limit was
// set, and a quarter more, up to kSpecimenCacheMost, so a camera's next frame never draws its
// field again.
constexpr int64_t kSpecimenCacheDefault = int64_t(64) << 20;
constexpr int64_t kSpecimenCacheMost = int64_t(512) << 20;
void setSpecimenCacheLimit(int64_t bytes);
int64_t specimenCacheBytes();

} // namespace standin
