// Frame rendering: the field of view is sampled from the tile cache row by row, blending
// per block of 16 x 16 pixels the two blur levels that match the block's defocus, and the
// sensor is applied with 16-bit SIMD: exposure and white-balance gains, shading, dark
// offsets, signal-dependent temporal noise and a fixed pattern taken from shifted Gaussian
// tables, hot pixels, then the flips into the bottom-up frame. A section with folds (depth
// steps) is sampled in rows of specimen pixels reaching past the frame, each band from its
// own tiles at its own defocus, and its edges are redrawn as a lens shows them
// (specimenedges.h) before the frame's pixels are taken from the row.
#include "specimen.h"

#include "hashmix.h"
#include "sensorkernel.h"
#include "specimenedges.h"
#include "specimenpattern.h"
#include "specimentiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace standin {

// What a frame needs of a scene cache: whether it holds this frame's field, its rows, and
// filling it anew.
class SceneAccess
{
public:
    static bool sameField(const FrameRequest& a, const FrameRequest& b)
    {
        return a.width == b.width && a.height == b.height && a.centreX == b.centreX &&
               a.centreY == b.centreY && a.scale == b.scale && a.focus == b.focus && a.mono == b.mono &&
               a.skipping == b.skipping && a.allInFocus == b.allInFocus &&
               (a.depthStep == b.depthStep || (std::isnan(a.depthStep) && std::isnan(b.depthStep)));
    }
    static const uint8_t* rows(const SceneCache& cache) { return cache.m_rows->data(); }
    // The rows to fill, or null when the frame is too large to keep. Rows a copy still
    // shares are left to it.
    static uint8_t* start(SceneCache& cache, const FrameRequest& r)
    {
        cache.m_valid = false;
        const int64_t bytes = int64_t(r.width) * r.height * 3;
        if (bytes > SceneCache::kMostBytes) {
            cache.m_rows.reset();
            cache.m_spare.reset();
            return nullptr;
        }
        if (cache.m_rows && cache.m_rows.use_count() > 1) {
            std::swap(cache.m_rows, cache.m_spare);
            if (cache.m_rows && cache.m_rows.use_count() > 1)
                cache.m_rows.reset();
        }
        if (!cache.m_rows)
            cache.m_rows = std::make_shared<std::vector<uint8_t>>();
        cache.m_rows->resize(size_t(bytes));
        cache.m_key = r;
        return cache.m_rows->data();
    }
    static void finish(SceneCache& cache) { cache.m_valid = true; }
};

bool SceneCache::holds(const FrameRequest& request) const
{
    return m_valid && m_rows && SceneAccess::sameField(m_key, request);
}

bool SceneCache::keeps(const FrameRequest& request)
{
    return !request.covered && request.width > 0 && request.height > 0 &&
           int64_t(request.width) * request.height * 3 <= kMostBytes;
}

namespace {

constexpr int kMaxSide = 16384;
// Defocus is taken per area of this many pixels: the depth changes slowly, and each area
// costs a blend run per row.
constexpr int kDefocusWidth = 64;
constexpr int kDefocusHeight = 16;
constexpr double kMinScale = 1.0 / 16, kMaxScale = 4096;
// Specimen columns per band of the stepped test surface.
constexpr int kStepBand = 256;

// Gaussian tables of sigma 32, clipped to +-127, periodic with kSpan so that a row read
// from any offset below kSpan equals the same row read modulo kSpan.
constexpr size_t kSpan = size_t(3) << 15;
constexpr size_t kTableSize = kSpan + 3 * size_t(kMaxSide) + 2 * kBlockBytes;
constexpr int kNoiseSigma = 32;

struct NoiseTables {
    std::vector<int8_t> colour, mono, patternColour, patternMono;
    NoiseTables()
    {
        fill(colour, 1, false);
        fill(mono, 2, true);
        fill(patternColour, 3, false);
        fill(patternMono, 4, true);
    }
    static void fill(std::vector<int8_t>& table, uint64_t seed, bool triples)
    {
        table.resize(kTableSize);
        uint64_t state = seed;
        auto uniform = [&] {
            state = hashMix(state);
            return (double(state >> 11) + 0.5) * 0x1.0p-53;
        };
        for (size_t i = 0; i < kSpan; i += triples ? 3 : 1) {
            // Box-Muller, one value per draw
            const double g = std::sqrt(-2 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
            const auto v = int8_t(std::clamp(std::lround(g * kNoiseSigma), -127L, 127L));
            for (size_t k = 0; k < (triples ? 3u : 1u); ++k)
                table[i + k] = v;
        }
        for (size_t i = kSpan; i < kTableSize; ++i)
            table[i] = table[i - kSpan];
    }
};

const NoiseTables& noiseTables()
{
    static const NoiseTables& tables = *new NoiseTables; // kept to the end: workers may outlive statics
    return tables;
}

size_t rowOffset(uint64_t seed, int64_t row)
{
    return 3 * size_t(hashMix(seed ^ (uint64_t(row) * 0xD6E8FEB86659FD93ull)) % (kSpan / 3));
}

int64_t floorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return q - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Blur level and blend weight (0..128, toward the next level) of a block.
struct Defocus {
    uint8_t level = 0;
    uint8_t weight = 0;
    bool operator==(const Defocus& o) const { return level == o.level && weight == o.weight; }
};

Defocus defocusFor(double sigma)
{
    const double s1 = levelBlur(1), s2 = levelBlur(2);
    double w;
    int level;
    if (sigma >= s2) {
        return Defocus{2, 0};
    } else if (sigma >= s1) {
        level = 1;
        w = (sigma - s1) / (s2 - s1);
    } else {
        level = 0;
        w = sigma / s1;
    }
    // Steps of 1/32 keep neighbouring areas equal more often, so their runs join.
    const int q = 4 * int(std::lround(w * 32));
    if (q >= 128)
        return Defocus{uint8_t(level + 1), 0};
    return Defocus{uint8_t(level), uint8_t(q)};
}

// Every defocus numbered, and the blur (sigma, specimen pixels) a block of it shows.
constexpr int kBlurCodes = (kBlurLevels - 1) * 32 + 1;
int blurCode(Defocus d)
{
    return d.level * 32 + d.weight / 4;
}
std::vector<double> codeBlurs()
{
    std::vector<double> sigma(kBlurCodes);
    for (int code = 0; code < kBlurCodes; ++code) {
        const int level = code / 32;
        const double a = levelBlur(level), b = levelBlur(std::min(level + 1, kBlurLevels - 1));
        sigma[size_t(code)] = a + (b - a) * (code % 32) / 32.0;
    }
    return sigma;
}

struct HotPixel {
    int x, y;
};

// Everything about one request that does not change from row to row.
class FrameJob
{
public:
    FrameJob(const FrameRequest& r, uint8_t* frame, int64_t stride, SceneCache* cache,
             const std::vector<uint8_t>* wanted);
    void run();

private:
    void prepareGeometry();
    void prepareDefocus();
    void prepareSensor();
    void prepareHotPixels();
    void tileColumns(int64_t& tx0, int64_t& tx1) const;
    void renderBand(int y0, int y1, int64_t tileRow);
    template <bool Stepped>
    void sampleRowFast(int64_t srcY, const std::vector<TileRef>& tiles, int64_t tx0, int64_t first, int count,
                       uint8_t* row);
    void sampleRowSlow(int64_t srcY, const std::vector<TileRef>& tiles, uint8_t* row);
    uint8_t* sampleRowStepped(int64_t srcY, const std::vector<TileRef>& tiles, int64_t tx0);
    template <bool Stepped> Defocus defocusAt(const Defocus* areas, int64_t column) const;
    void finishRow(int y, const uint8_t* scene);
    int64_t sourceRow(int y) const;

    const FrameRequest& r;
    uint8_t* frame;
    int64_t stride;
    int width, height;

    // Geometry: sensor pixel (x, y) samples mip pixel (ox + x, oy + y) when `fast`, else
    // floor(originX + (x + 0.5) * step).
    int mip = 0;
    double step = 1, originX = 0, originY = 0;
    bool fast = true;
    int64_t ox = 0, oy = 0;
    std::vector<int64_t> srcX; // slow path: mip column of every frame column

    int blockCols = 0;
    int64_t areaCol0 = 0, areaRow0 = 0; // the first area, in areas of the mip
    std::vector<Defocus> defocus;       // blockCols per row of defocus areas; two with steps
    // Depth steps (folds on the odd bands): the bands' width in mip pixels, whether the odd
    // bands are the near ones, and the mip columns sampled either side of the frame for the
    // edges' light.
    bool steps = false, nearOdd = false;
    int64_t bandWidth = 0;
    int margin = 0;
    std::vector<uint8_t> wide; // a row of mip pixels from the first column - margin
    DepthEdges edges;
    std::vector<uint16_t> shadeCols;
    std::vector<int> shadeBase; // shading of each column block on the middle row, 1024 = 1

    SensorPattern pattern;
    bool noise = false, fixedPattern = false, shade = false;
    const int8_t* noiseTable = nullptr;
    const int8_t* patternTable = nullptr;
    uint8_t hotValue[3] = {0, 0, 0};
    std::vector<HotPixel> hot; // sorted by row
    size_t hotNext = 0;
    bool stream = false;

    std::vector<TileRef> frameTiles; // every tile the frame reads, row by row; empty: too many
    int64_t frameRow0 = 0;
    std::vector<uint8_t> scene, sensed;
    std::vector<BlendRun> runs;
    SceneCache* cache;
    uint8_t* keep = nullptr;            // the cache's rows while this frame fills them
    const std::vector<uint8_t>* wanted; // rows to write; null: all
    bool wants(int y) const { return !wanted || (*wanted)[size_t(y)] != 0; }
};

FrameJob::FrameJob(const FrameRequest& request, uint8_t* f, int64_t s, SceneCache* c,
                   const std::vector<uint8_t>* w)
    : r(request), frame(f), stride(s), width(request.width), height(request.height), cache(c), wanted(w)
{}

void FrameJob::prepareGeometry()
{
    const double scale = std::isfinite(r.scale) ? std::clamp(r.scale, kMinScale, kMaxScale) : 1.0;
    const double cx = std::isfinite(r.centreX) ? std::clamp(r.centreX, -1e12, 1e12) : 0.0;
    const double cy = std::isfinite(r.centreY) ? std::clamp(r.centreY, -1e12, 1e12) : 0.0;
    int level = int(std::floor(std::log2(scale) + 1e-9));
    if (r.skipping)
        level -= 3; // sample finer pixels without averaging them: aliasing as on a sensor
    mip = std::clamp(level, 0, kMaxMip);
    const double pixel = double(int64_t(1) << mip);
    step = scale / pixel;
    originX = (cx - width / 2.0 * scale) / pixel;
    originY = (cy - height / 2.0 * scale) / pixel;
    fast = std::abs(step - 1) < 1e-9;
    if (fast) {
        ox = std::llround(originX);
        oy = std::llround(originY);
    } else {
        srcX.resize(size_t(width));
        for (int x = 0; x < width; ++x)
            srcX[size_t(x)] = int64_t(std::floor(originX + (x + 0.5) * step));
    }
}

int64_t FrameJob::sourceRow(int y) const
{
    return fast ? oy + y : int64_t(std::floor(originY + (y + 0.5) * step));
}

void FrameJob::prepareDefocus()
{
    // Areas are fixed on the specimen (in mip pixels), so overlapping frames blur a place
    // alike.
    const double pixel = double(int64_t(1) << mip);
    const double depthStep = std::isfinite(r.depthStep) ? r.depthStep : 0.0;
    // Bands narrower than 2 mip pixels keep a depth per area and show no folds.
    bandWidth = mip <= 7 ? int64_t(kStepBand >> mip) : 0;
    steps = depthStep != 0 && bandWidth >= 2;
    nearOdd = depthStep > 0;
    // A pixel's mirror pixel across an edge lies up to twice the reach away.
    margin = steps ? 2 * DepthEdges::reach(levelBlur(kBlurLevels - 1) / pixel) : 0;
    if (steps) {
        std::vector<double> sigma = codeBlurs();
        for (double& v : sigma)
            v /= pixel;
        edges.setBlurs(sigma);
    }
    const int64_t firstX = (fast ? ox : std::min(srcX.front(), srcX.back())) - margin;
    const int64_t lastX = (fast ? ox + width - 1 : std::max(srcX.front(), srcX.back())) + margin;
    const int64_t firstY = std::min(sourceRow(0), sourceRow(height - 1));
    const int64_t lastY = std::max(sourceRow(0), sourceRow(height - 1));
    areaCol0 = floorDiv(firstX, kDefocusWidth);
    areaRow0 = floorDiv(firstY, kDefocusHeight);
    blockCols = int(floorDiv(lastX, kDefocusWidth) - areaCol0 + 1);
    const int blockRows = int(floorDiv(lastY, kDefocusHeight) - areaRow0 + 1);
    std::vector<double> fx(size_t(blockCols) * kDepthTerms), fy(size_t(blockRows) * kDepthTerms);
    for (int b = 0; b < blockCols; ++b) {
        const double x = (double(areaCol0 + b) * kDefocusWidth + kDefocusWidth / 2.0) * pixel;
        for (int k = 0; k < kDepthTerms; ++k)
            fx[size_t(b) * kDepthTerms + k] = depthX(k, x);
    }
    for (int b = 0; b < blockRows; ++b) {
        const double y = (double(areaRow0 + b) * kDefocusHeight + kDefocusHeight / 2.0) * pixel;
        for (int k = 0; k < kDepthTerms; ++k)
            fy[size_t(b) * kDepthTerms + k] = depthY(k, y);
    }
    const double focus = std::isfinite(r.focus) ? r.focus : 0.0;
    defocus.resize(size_t(blockCols) * blockRows * (steps ? 2 : 1));
    for (int by = 0; by < blockRows; ++by)
        for (int bx = 0; bx < blockCols; ++bx) {
            double depth = 0;
            for (int k = 0; k < kDepthTerms; ++k)
                depth += fx[size_t(bx) * kDepthTerms + k] * fy[size_t(by) * kDepthTerms + k];
            const size_t at = size_t(by) * blockCols + bx;
            if (steps) { // both bands' surfaces, the even one first
                if (!r.allInFocus) {
                    defocus[2 * at] = defocusFor(defocusBlur(focus - depth));
                    defocus[2 * at + 1] = defocusFor(defocusBlur(focus - depth - depthStep));
                }
                continue;
            }
            if (floorDiv(int64_t((areaCol0 + bx) * kDefocusWidth * pixel), kStepBand) & 1)
                depth += depthStep;
            defocus[at] = r.allInFocus ? Defocus{} : defocusFor(defocusBlur(focus - depth));
        }
}

template <bool Stepped> Defocus FrameJob::defocusAt(const Defocus* areas, int64_t column) const
{
    const int64_t area = floorDiv(column, kDefocusWidth) - areaCol0;
    if constexpr (!Stepped)
        return areas[size_t(area)];
    return areas[2 * size_t(area) + size_t(floorDiv(column, bandWidth) & 1)];
}

void FrameJob::prepareSensor()
{
    auto finite = [](double v, double lo, double hi, double fallback) {
        return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
    };
    const double brightness = finite(r.brightness, 0, 128, 1);
    double gains[3] = {finite(r.blue, 0, 128, 1), finite(r.green, 0, 128, 1), finite(r.red, 0, 128, 1)};
    int offsets[3] = {r.offsetBlue, r.offsetGreen, r.offsetRed};
    if (r.mono) {
        const double g = (gains[0] + gains[1] + gains[2]) / 3;
        const int o = (offsets[0] + offsets[1] + offsets[2]) / 3;
        for (int c = 0; c < 3; ++c) {
            gains[c] = g;
            offsets[c] = o;
        }
    }
    const double read = finite(r.readNoise, 0, 64, 0), photon = finite(r.photonNoise, 0, 64, 0);
    noise = r.noiseSeed != 0 && (read > 0 || photon > 0);
    // amplitude = 4 sigma: the tables' sigma is 32 and the kernel shifts by 7
    const double base = std::min(255.0, 4 * read);
    const double at128 = std::min(255.0, 4 * std::sqrt(read * read + 128 * photon));
    const double slope = std::clamp(2 * (at128 - base), 0.0, std::min(128.0, 255.0 - base));
    for (int k = 0; k < kBlockBytes; ++k) {
        const int c = k % 3;
        pattern.gain[k] = uint16_t(std::clamp(std::lround(brightness * gains[c] * 256), 0L, 32767L));
        pattern.offset[k] = int16_t(std::clamp(long(r.blackLevel) + offsets[c], -1024L, 1024L));
        pattern.noiseBase[k] = int16_t(std::lround(base));
        pattern.noiseSlope[k] = int16_t(std::lround(slope));
    }
    const double fpn = finite(r.fixedPattern, 0, 63, 0);
    fixedPattern = fpn > 0 && r.sensorSeed != 0;
    pattern.patternAmp = int16_t(std::lround(4 * fpn));
    const NoiseTables& tables = noiseTables();
    noiseTable = (r.mono ? tables.mono : tables.colour).data();
    patternTable = (r.mono ? tables.patternMono : tables.patternColour).data();

    const double vignetting = finite(r.vignetting, 0, 0.9, 0);
    shade = vignetting > 0;
    if (shade) {
        const int sw = r.sensorWidth > 0 ? r.sensorWidth : width;
        const int cols = (width + kBlock - 1) / kBlock;
        shadeBase.resize(size_t(cols));
        for (int b = 0; b < cols; ++b) {
            const double x = (r.sensorX + b * kBlock + kBlock / 2.0) / (sw / 2.0) - 1;
            shadeBase[size_t(b)] = int(1024 * (1 - vignetting * x * x / 2) + 0.5);
        }
        shadeCols.resize(size_t(cols));
    }
    stream = reinterpret_cast<uintptr_t>(frame) % 16 == 0 && stride % 16 == 0;
}

void FrameJob::prepareHotPixels()
{
    if (r.hotPixels <= 0 || r.sensorSeed == 0)
        return;
    const int sw = r.sensorWidth > 0 ? r.sensorWidth : width;
    const int sh = r.sensorHeight > 0 ? r.sensorHeight : height;
    if (sw <= 16 || sh <= 16)
        return;
    const int count = std::min(r.hotPixels, 100000);
    for (int i = 0; i < count; ++i) {
        const uint64_t h = hashMix(r.sensorSeed * 0x9E3779B97F4A7C15ull + uint64_t(i));
        const int x = 8 + int(uint32_t(h) % uint32_t(sw - 16)) - r.sensorX;
        const int y = 8 + int(uint32_t(h >> 32) % uint32_t(sh - 16)) - r.sensorY;
        if (x >= 0 && x < width && y >= 0 && y < height)
            hot.push_back(HotPixel{x, y});
    }
    std::sort(hot.begin(), hot.end(), [](const HotPixel& a, const HotPixel& b) { return a.y < b.y; });
    const double level = std::isfinite(r.hotLevel) ? std::max(0.0, r.hotLevel) : 0.0;
    for (int c = 0; c < 3; ++c) {
        const double gain = std::max<double>(pattern.gain[c], 1);
        hotValue[c] = uint8_t(std::clamp(level * 256 / gain, 0.0, 255.0));
    }
}

void FrameJob::run()
{
    prepareGeometry();
    prepareDefocus();
    prepareSensor();
    prepareHotPixels();
    const size_t rowBytes = size_t(width) * 3;
    // Room for a whole block past the end, so partial blocks are read as whole ones.
    scene.assign(rowBytes + 2 * kBlockBytes, 0);
    sensed.assign(rowBytes + 2 * kBlockBytes, 0);
    if (r.covered) {
        for (int y = 0; y < height; ++y)
            if (wants(y))
                finishRow(y, scene.data());
    } else if (cache && cache->holds(r)) {
        const uint8_t* rows = SceneAccess::rows(*cache);
        for (int y = 0; y < height; ++y)
            if (wants(y))
                finishRow(y, rows + size_t(y) * rowBytes);
    } else {
        if (cache)
            keep = SceneAccess::start(*cache, r);
        // Every tile of the frame at once: drawn in parallel when missing, and kept for the
        // frames that follow.
        int64_t tx0, tx1;
        tileColumns(tx0, tx1);
        frameRow0 = floorDiv(sourceRow(0), kTileSize); // rows run down the specimen
        const int64_t rows = floorDiv(sourceRow(height - 1), kTileSize) - frameRow0 + 1;
        frameTiles =
            TileCache::instance().fetchFrame(mip, tx0, frameRow0, int(tx1 - tx0 + 1), int(rows), steps);
        int y = 0;
        while (y < height) {
            const int64_t tileRow = floorDiv(sourceRow(y), kTileSize);
            int end = y + 1;
            while (end < height && floorDiv(sourceRow(end), kTileSize) == tileRow)
                ++end;
            renderBand(y, end, tileRow);
            y = end;
        }
        if (keep)
            SceneAccess::finish(*cache);
    }
    if (stream)
        finishStreaming();
}

void FrameJob::tileColumns(int64_t& tx0, int64_t& tx1) const
{
    const int64_t first = fast ? ox : srcX.front();
    const int64_t last = fast ? ox + width - 1 : srcX.back();
    tx0 = floorDiv(std::min(first, last) - margin, kTileSize);
    tx1 = floorDiv(std::max(first, last) + margin, kTileSize);
}

void FrameJob::renderBand(int y0, int y1, int64_t tileRow)
{
    int64_t tx0, tx1;
    tileColumns(tx0, tx1);
    const size_t cols = size_t(tx1 - tx0 + 1);
    std::vector<TileRef> tiles; // the row of tiles, and with steps the folds' after it
    if (frameTiles.empty()) {   // a frame too large to keep whole
        tiles = TileCache::instance().fetch(mip, tx0, tileRow, int(cols), 1, steps);
    } else {
        const size_t layer = frameTiles.size() / (steps ? 2 : 1);
        for (size_t at = 0; at < frameTiles.size(); at += layer) {
            const auto row = frameTiles.begin() + long(at + size_t(tileRow - frameRow0) * cols);
            tiles.insert(tiles.end(), row, row + long(cols));
        }
    }
    for (int y = y0; y < y1; ++y) {
        const int64_t srcY = sourceRow(y);
        uint8_t* row = scene.data();
        if (steps)
            row = sampleRowStepped(srcY, tiles, tx0);
        else if (fast)
            sampleRowFast<false>(srcY, tiles, tx0, ox, width, row);
        else
            sampleRowSlow(srcY, tiles, row);
        if (r.mono) {
            uint8_t* p = row;
            for (int x = 0; x < width; ++x, p += 3) {
                const auto grey = uint8_t((p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8);
                p[0] = p[1] = p[2] = grey;
            }
        }
        if (keep)
            std::memcpy(keep + size_t(y) * size_t(width) * 3, row, size_t(width) * 3);
        if (wants(y))
            finishRow(y, row);
    }
}

template <bool Stepped>
void FrameJob::sampleRowFast(int64_t srcY, const std::vector<TileRef>& tiles, int64_t tx0, int64_t first,
                             int count, uint8_t* row)
{
    const int yIn = int(srcY - floorDiv(srcY, kTileSize) * kTileSize);
    const Defocus* areas =
        defocus.data() + size_t(floorDiv(srcY, kDefocusHeight) - areaRow0) * blockCols * (Stepped ? 2 : 1);
    runs.clear();
    int x = 0;
    int64_t src = first;
    while (x < count) {
        const int64_t tileCol = floorDiv(src, kTileSize);
        const int xIn = int(src - tileCol * kTileSize);
        int tileEnd = std::min(count, x + (kTileSize - xIn));
        bool fold = false;
        if constexpr (Stepped) { // a band of the stepped surface: the section or a fold
            const int64_t band = floorDiv(src, bandWidth);
            tileEnd = int(std::min<int64_t>(tileEnd, x + (band + 1) * bandWidth - src));
            fold = band & 1;
        }
        // One run through the areas of equal defocus within this tile (a tile holds whole
        // areas).
        const int64_t area = floorDiv(src, kDefocusWidth);
        const Defocus d = defocusAt<Stepped>(areas, src);
        int end = int(std::min<int64_t>(tileEnd, x + (area + 1) * kDefocusWidth - src));
        while (end < tileEnd && defocusAt<Stepped>(areas, src + (end - x)) == d)
            end = std::min(tileEnd, end + kDefocusWidth);
        const int n = end - x;
        const Tile& tile = *tiles[(fold ? tiles.size() / 2 : 0) + size_t(tileCol - tx0)];
        BlendRun run{nullptr, nullptr, nullptr, nullptr, d.weight, 3 * x, 3 * n};
        tile.rows(d.level, yIn, run.a0, run.a1);
        run.a0 += 3 * xIn;
        run.a1 += 3 * xIn;
        if (d.weight != 0) {
            tile.rows(d.level + 1, yIn, run.b0, run.b1);
            run.b0 += 3 * xIn;
            run.b1 += 3 * xIn;
        }
        // The same columns a few rows down are read soon: ask for them now.
        constexpr int kAhead = 4 * Tile::kRowBytes;
        if (yIn + 8 < kTileSize)
            for (int k = 0; k < 3 * n; k += 64) {
                __builtin_prefetch(run.a1 + kAhead + k);
                if (run.b1)
                    __builtin_prefetch(run.b1 + kAhead + k);
            }
        runs.push_back(run);
        x = end;
        src += n;
    }
    blendRuns(runs.data(), int(runs.size()), row);
}

void FrameJob::sampleRowSlow(int64_t srcY, const std::vector<TileRef>& tiles, uint8_t* row)
{
    const int yIn = int(srcY - floorDiv(srcY, kTileSize) * kTileSize);
    const int64_t tx0 = floorDiv(std::min(srcX.front(), srcX.back()), kTileSize);
    const Defocus* areas = defocus.data() + size_t(floorDiv(srcY, kDefocusHeight) - areaRow0) * blockCols;
    for (int x = 0; x < width; ++x) {
        const int64_t s = srcX[size_t(x)];
        const int64_t tileCol = floorDiv(s, kTileSize);
        const int xIn = int(s - tileCol * kTileSize);
        const Tile& tile = *tiles[size_t(tileCol - tx0)];
        const Defocus d = areas[size_t(floorDiv(s, kDefocusWidth) - areaCol0)];
        const uint8_t *a0, *a1;
        tile.rows(d.level, yIn, a0, a1);
        a0 += 3 * xIn;
        a1 += 3 * xIn;
        uint8_t* out = row + 3 * x;
        if (d.weight == 0) {
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t((a0[c] + a1[c] + 1) >> 1);
        } else {
            const uint8_t *b0, *b1;
            tile.rows(d.level + 1, yIn, b0, b1);
            b0 += 3 * xIn;
            b1 += 3 * xIn;
            for (int c = 0; c < 3; ++c) {
                const int a = (a0[c] + a1[c] + 1) >> 1, b = (b0[c] + b1[c] + 1) >> 1;
                out[c] = uint8_t(a + (((b - a) * d.weight) >> 7));
            }
        }
    }
}

// The frame's row of the stepped surface: a row of mip pixels reaching `margin` past the
// frame's columns, each band at its own defocus, its edges redrawn, the frame's pixels taken
// from it.
uint8_t* FrameJob::sampleRowStepped(int64_t srcY, const std::vector<TileRef>& tiles, int64_t tx0)
{
    const int64_t first = (fast ? ox : srcX.front()) - margin;
    const int count = int((fast ? ox + width - 1 : srcX.back()) + margin - first + 1);
    wide.resize(3 * size_t(count) + 2 * kBlockBytes);
    sampleRowFast<true>(srcY, tiles, tx0, first, count, wide.data());
    const Defocus* areas = defocus.data() + size_t(floorDiv(srcY, kDefocusHeight) - areaRow0) * blockCols * 2;
    for (int64_t e = (floorDiv(first, bandWidth) + 1) * bandWidth; e < first + count; e += bandWidth) {
        const bool nearRight = (floorDiv(e, bandWidth) & 1) == int64_t(nearOdd);
        const int64_t nearColumn = nearRight ? e : e - 1, farColumn = nearRight ? e - 1 : e;
        edges.composite(wide.data(), count, e - first, nearRight,
                        blurCode(defocusAt<true>(areas, nearColumn)),
                        blurCode(defocusAt<true>(areas, farColumn)));
    }
    if (fast)
        return wide.data() + 3 * size_t(margin);
    for (int x = 0; x < width; ++x)
        std::memcpy(scene.data() + 3 * x, wide.data() + 3 * size_t(srcX[size_t(x)] - first), 3);
    return scene.data();
}

void FrameJob::finishRow(int y, const uint8_t* sceneRow)
{
    // Hot pixels glow whatever the light. They go into the scratch row, so a kept scene
    // stays as the specimen gave it.
    while (hotNext < hot.size() && hot[hotNext].y < y)
        ++hotNext;
    const bool hotRow = hotNext < hot.size() && hot[hotNext].y == y;
    if (hotRow) {
        if (sceneRow != scene.data())
            std::memcpy(scene.data(), sceneRow, size_t(width) * 3);
        uint8_t* row = scene.data();
        for (size_t h = hotNext; h < hot.size() && hot[h].y == y; ++h)
            for (int c = 0; c < 3; ++c)
                row[3 * hot[h].x + c] = std::max(row[3 * hot[h].x + c], hotValue[c]);
        sceneRow = row;
    }

    const int memoryRow = r.vflip ? y : height - 1 - y;
    uint8_t* dest = frame + int64_t(memoryRow) * stride;
    uint8_t* target = r.hflip ? sensed.data() : dest;
    const int bytes = width * 3;
    const int8_t* noiseRow = noise ? noiseTable + rowOffset(r.noiseSeed, y) : nullptr;
    const int8_t* patternRow = nullptr;
    if (fixedPattern) {
        const size_t start = (rowOffset(r.sensorSeed, int64_t(y) + r.sensorY) +
                              3 * size_t(std::max(0, r.sensorX) % (kSpan / 3))) %
                             kSpan;
        patternRow = patternTable + start;
    }
    const uint16_t* shadeRow = nullptr;
    if (shade) {
        // Light falls off with the square of the distance from the middle, row and column
        // terms added: only the row's share is new on each row.
        const double vignetting = std::clamp(r.vignetting, 0.0, 0.9);
        const int sh = r.sensorHeight > 0 ? r.sensorHeight : height;
        const double ry = (r.sensorY + y + 0.5) / (sh / 2.0) - 1;
        const int rowLoss = int(1024 * vignetting * ry * ry / 2 + 0.5);
        for (size_t b = 0; b < shadeCols.size(); ++b)
            shadeCols[b] = uint16_t(std::max(0, shadeBase[b] - rowLoss));
        shadeRow = shadeCols.data();
    }
    const int whole = bytes / kBlockBytes;
    sensorBlocks(sceneRow, target, whole, pattern, noiseRow, patternRow, shadeRow, stream && !r.hflip);
    if (whole * kBlockBytes < bytes) {
        const int at = whole * kBlockBytes;
        sensorBytes(sceneRow + at, target + at, bytes - at, pattern, noiseRow ? noiseRow + at : nullptr,
                    patternRow ? patternRow + at : nullptr, shade ? shadeRow[whole] : 1024);
    }
    if (r.covered && hotRow) // the dark scene row is reused: take this row's hot pixels out again
        for (size_t h = hotNext; h < hot.size() && hot[h].y == y; ++h)
            std::memset(scene.data() + 3 * hot[h].x, 0, 3);
    if (r.hflip) {
        const uint8_t* s = sensed.data() + bytes - 3;
        for (int x = 0; x < width; ++x, s -= 3) {
            dest[3 * x] = s[0];
            dest[3 * x + 1] = s[1];
            dest[3 * x + 2] = s[2];
        }
    }
}

} // namespace

void renderFrame(const FrameRequest& request, uint8_t* frame, int64_t stride, SceneCache* scene,
                 const std::vector<uint8_t>* rows)
{
    if (!frame || request.width <= 0 || request.height <= 0 || request.width > kMaxSide ||
        request.height > kMaxSide || stride < int64_t(request.width) * 3)
        return;
    if (rows && rows->size() < size_t(request.height))
        rows = nullptr;
    FrameJob job(request, frame, stride, scene, rows);
    job.run();
}

void renderHeldScene(const FrameRequest& request, uint8_t* frame, int64_t stride, const SceneCache& scene,
                     int bands)
{
    bands = std::clamp(bands, 1, std::max(1, request.height));
    auto drawBand = [&](int band) {
        SceneCache own = scene;
        if (bands == 1) {
            renderFrame(request, frame, stride, &own);
            return;
        }
        const int64_t height = std::max(0, request.height);
        std::vector<uint8_t> rows(size_t(height), 0);
        std::fill(rows.begin() + height * band / bands, rows.begin() + height * (band + 1) / bands,
                  uint8_t(1));
        renderFrame(request, frame, stride, &own, &rows);
    };
    std::vector<std::thread> helpers;
    for (int band = 1; band < bands; ++band) {
        try {
            helpers.emplace_back(drawBand, band);
        } catch (const std::system_error&) { // no thread to be had: this one draws the band
            drawBand(band);
        }
    }
    drawBand(0);
    for (std::thread& t : helpers)
        t.join();
}

double specimenDepth(double x, double y)
{
    return sectionDepth(x, y);
}

double defocusBlur(double defocus)
{
    return std::isfinite(defocus) ? 0.55 * std::abs(defocus) : levelBlur(kBlurLevels - 1);
}

void glassLevel(double bgr[3])
{
    bgr[0] = bgr[1] = bgr[2] = kGlassLevel;
}

void setSpecimenCacheLimit(int64_t bytes)
{
    TileCache::instance().setLimit(bytes);
}

int64_t specimenCacheBytes()
{
    return TileCache::instance().bytes();
}

} // namespace standin
