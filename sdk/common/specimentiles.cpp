// Tile cache of the drawn specimen. A tile is drawn with a margin wide enough for the
// strongest blur, blurred with OpenCV's Gaussian filter and cropped, so neighbouring tiles
// join without seams.
#include "specimentiles.h"

#include "specimenpattern.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

namespace standin {

// Serves specimen tiles from a shared cache and draws those it lacks. A fetch looks tiles up under
// the mutex, draws the missing ones with it released, so other frames aren't held up, then locks
// again to insert them and trim. The map finds a tile by key, and the list orders the same keys by
// last use; both change together under the lock. Callers share ownership, so a dropped tile lives
// on while a frame still holds it.
double levelBlur(int level)
{
    static constexpr double sigma[kBlurLevels] = {0, 2.5, 8};
    return sigma[std::clamp(level, 0, kBlurLevels - 1)];
}

TileCache& TileCache::instance()
{
    // Never destroyed: a camera thread may still draw while the process ends.
    static TileCache& cache = *new TileCache;
    return cache;
}

size_t TileCache::KeyHash::operator()(const Key& k) const
{
    uint64_t h = uint64_t(k.tx) * 0x9E3779B97F4A7C15ull ^
                 (uint64_t(k.ty) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    // Mip and fold go into high bits, so the shift below must bring them down to the low bits too.
    h ^= uint64_t(k.mip) << 58 ^ uint64_t(k.fold) << 57;
    return size_t(h ^ (h >> 29));
}

TileRef TileCache::draw(int mip, int64_t tx, int64_t ty, bool fold)
{
    const double pixel = double(int64_t(1) << mip);
    // Three sigmas of the widest blur plus one: at mip 0, ceil(24) + 1 = 25. The extra pixel is
    // for the blurred levels' last row, which lies one past the tile and needs its full
    // neighbourhood too.
    const int margin = int(std::ceil(3 * levelBlur(kBlurLevels - 1) / pixel)) + 1;
    const int side = kTileSize + 2 * margin;
    cv::Mat region(side, side, CV_8UC3);
    drawSpecimenRegion(tx * kTileSize - margin, ty * kTileSize - margin, side, side, mip, region.data,
                       int64_t(region.step));
    if (fold) {
        // Twice the stain in the light's way: the square of the section's transmission,
        // relative to the glass's.
        static const cv::Mat squared = [] {
            cv::Mat table(1, 256, CV_8U);
            // Glass stays at 242, 121 becomes 61 (60.5 rounded), and values brighter than glass
            // are capped at 255.
            for (int v = 0; v < 256; ++v)
                table.at<uint8_t>(v) = uint8_t(std::min(255L, std::lround(double(v) * v / kGlassLevel)));
            return table;
        }();
        cv::LUT(region, squared, region);
    }

    auto tile = std::make_shared<Tile>();
    tile->pixels.reset(new uint8_t[size_t(Tile::kBytes)]);
    cv::Mat blurred;
    for (int level = 0; level < kBlurLevels; ++level) {
        const double sigma = levelBlur(level) / pixel;
        const cv::Mat* source = &region;
        // A blur under a quarter pixel is skipped: level 1 at mip 4 has sigma 2.5 / 16 = 0.16, so
        // it copies the sharp region.
        if (sigma >= 0.25) {
            cv::GaussianBlur(region, blurred, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
            source = &blurred;
        }
        if (level == 0) {
            for (int y = 0; y < kTileSize; ++y)
                std::memcpy(tile->pixels.get() + Tile::offset(0, y),
                            source->ptr<uint8_t>(margin + y) + 3 * margin, Tile::kRowBytes);
        } else {
            // The last h, 128, reads row 256, the first row of the tile below.
            for (int h = 0; h < Tile::kHalfRows; ++h)
                std::memcpy(tile->pixels.get() + Tile::offset(level, h),
                            source->ptr<uint8_t>(margin + 2 * h) + 3 * margin, Tile::kRowBytes);
        }
    }
    return tile;
}

std::vector<TileRef> TileCache::fetch(int mip, int64_t tx0, int64_t ty0, int cols, int rows, bool withFolds)
{
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    const size_t layer = size_t(cols) * size_t(rows);
    std::vector<TileRef> tiles(layer * (withFolds ? 2 : 1));
    // Tile i of the list: its place and layer.
    auto keyOf = [&](size_t i) {
        const size_t at = i % layer;
        return Key{mip, tx0 + int64_t(at % size_t(cols)), ty0 + int64_t(at / size_t(cols)), i >= layer};
    };
    std::vector<size_t> missing;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < tiles.size(); ++i) {
            auto it = m_tiles.find(keyOf(i));
            if (it == m_tiles.end()) {
                missing.push_back(i);
                continue;
            }
            // Splicing moves the node without invalidating the iterator stored in the entry.
            m_uses.splice(m_uses.begin(), m_uses, it->second.use);
            tiles[i] = it->second.tile;
        }
    }
    if (missing.empty())
        return tiles;

    // Draw what is missing, on a few threads when there is much of it.
    std::atomic<size_t> next{0};
    auto work = [&] {
        // Each index is handed out once, so threads write separate elements of tiles and need no
        // lock.
        for (size_t k = next++; k < missing.size(); k = next++) {
            const size_t i = missing[k];
            const Key key = keyOf(i);
            tiles[i] = draw(key.mip, key.tx, key.ty, key.fold);
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // One helper per four missing tiles, at most half the cores and never over four; 8 missing on
    // 8 cores give 2 helpers beside the calling thread.
    const size_t helpers = std::min<size_t>({missing.size() / 4, size_t(std::min(4u, cores / 2)), 4});
    std::vector<std::thread> threads;
    for (size_t h = 0; h < helpers; ++h)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();

    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i : missing)
        insertLocked(keyOf(i), tiles[i]);
    return tiles;
}

std::vector<TileRef> TileCache::fetchFrame(int mip, int64_t tx0, int64_t ty0, int cols, int rows,
                                           bool withFolds)
{
    const int64_t count = int64_t(std::max(cols, 0)) * std::max(rows, 0) * (withFolds ? 2 : 1);
    if (count * Tile::kBytes > kSpecimenCacheMost)
        return {};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Raised before fetching, so inserting this frame's tiles doesn't push out its own; 100
        // tiles reserve 125. The lock must end before fetch, which takes the same mutex.
        m_frameTiles = std::max(m_frameTiles, count + count / 4);
    }
    return fetch(mip, tx0, ty0, cols, rows, withFolds);
}

void TileCache::insertLocked(const Key& key, const TileRef& tile)
{
    auto it = m_tiles.find(key);
    if (it != m_tiles.end()) { // drawn meanwhile by another frame: keep one
        m_uses.splice(m_uses.begin(), m_uses, it->second.use);
        return;
    }
    m_uses.push_front(key);
    // The key is listed first because the entry stores its list position.
    m_tiles.emplace(key, Entry{tile, m_uses.begin()});
    trimLocked();
}

void TileCache::trimLocked()
{
    const int64_t room = std::max(m_limit, m_frameTiles * Tile::kBytes);
    // The newest tile stays whatever the limit.
    while (int64_t(m_tiles.size()) * Tile::kBytes > room && m_uses.size() > 1) {
        // Erase before popping: the key passed here lives in the list node.
        m_tiles.erase(m_uses.back());
        m_uses.pop_back();
    }
}

void TileCache::setLimit(int64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_limit = std::max<int64_t>(bytes, Tile::kBytes);
    // Cleared before trimming, or the old frame's room would still hold tiles above the new limit.
    m_frameTiles = 0;
    trimLocked();
}

int64_t TileCache::bytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int64_t(m_tiles.size()) * Tile::kBytes;
}

} // namespace standin
