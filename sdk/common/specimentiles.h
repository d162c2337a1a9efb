// The specimen drawn once and kept: square tiles at a ladder of pixel sizes (mip levels,
// 1 << mip specimen pixels per tile pixel), each tile in three blur levels for defocus, of
// the section as it lies or folded (twice as thick).
// Tiles are drawn on first use, in parallel when a frame needs many, and the least
// recently used ones are dropped when the cache grows past its limit (which always leaves
// room for the tiles of the largest frame).
#pragma once

#include "specimen.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace standin {

constexpr int kTileSize = 256;
constexpr int kBlurLevels = 3;
constexpr int kMaxMip = 12;

// Blur of a level, as a Gaussian's sigma in specimen pixels.
double levelBlur(int level);

// Rows of B, G, R, level after level, so successive frame rows read successive memory.
// The sharp level keeps every row; the blurred levels, smooth vertically, keep every
// other row (and the first row of the tile below), a row between two being their mean.
struct Tile {
    static constexpr int kRowBytes = kTileSize * 3;
    static constexpr int kHalfRows = kTileSize / 2 + 1;
    static constexpr int64_t kBytes = int64_t(kTileSize + (kBlurLevels - 1) * kHalfRows) * kRowBytes;

    std::unique_ptr<uint8_t[]> pixels;

    // Stored row `index` of a level: 0 .. kTileSize - 1 for level 0, 0 .. kHalfRows - 1 else.
    static size_t offset(int level, int index)
    {
        const size_t rows = level == 0 ? size_t(index) : size_t(kTileSize + (level - 1) * kHalfRows + index);
        return rows * kRowBytes;
    }
    // The two stored rows whose mean is row y of a level (one row twice where it is stored).
    void rows(int level, int y, const uint8_t*& first, const uint8_t*& second) const
    {
        if (level == 0) {
            first = second = pixels.get() + offset(0, y);
        } else {
            first = pixels.get() + offset(level, y / 2);
            second = (y & 1) ? first + kRowBytes : first;
        }
    }
};

using TileRef = std::shared_ptr<const Tile>;

class TileCache
{
public:
    static TileCache& instance();

    // The tiles of columns tx0 .. tx0 + cols - 1 and rows ty0 .. ty0 + rows - 1 of a mip,
    // row by row, and withFolds the folded section's tiles of the same place after them.
    // Missing tiles are drawn first.
    std::vector<TileRef> fetch(int mip, int64_t tx0, int64_t ty0, int cols, int rows, bool withFolds = false);
    // The same for every tile a frame reads, with room kept for them (and a quarter more)
    // past the limit; empty when they would take more than kSpecimenCacheMost, and the
    // frame then fetches a row of tiles at a time.
    std::vector<TileRef> fetchFrame(int mip, int64_t tx0, int64_t ty0, int cols, int rows,
                                    bool withFolds = false);

    // A new limit also forgets the room kept for frames.
    void setLimit(int64_t bytes);
    int64_t bytes() const;

    // Draws one tile (what fetch does for a missing one).
    static TileRef draw(int mip, int64_t tx, int64_t ty, bool fold = false);

private:
    struct Key {
        int mip;
        int64_t tx, ty;
        bool fold;
        bool operator==(const Key& o) const
        {
            return mip == o.mip && tx == o.tx && ty == o.ty && fold == o.fold;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Entry {
        TileRef tile;
        std::list<Key>::iterator use;
    };

    void insertLocked(const Key& key, const TileRef& tile);
    void trimLocked();

    mutable std::mutex m_mutex;
    std::unordered_map<Key, Entry, KeyHash> m_tiles;
    std::list<Key> m_uses; // most recent first
    int64_t m_limit = kSpecimenCacheDefault;
    int64_t m_frameTiles = 0; // room kept for the largest frame
};

} // namespace standin
