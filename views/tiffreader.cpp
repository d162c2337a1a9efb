// The TIFF strip reader. Each directory is read into memory in one piece and parsed from
// there; values stored outside an entry are fetched only when they lie inside the file.
// Offsets and sums use 64-bit arithmetic, so a crafted file cannot wrap them.
#include "tiffreader.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <functional>

namespace {

constexpr std::uint16_t tagBitsPerSample = 258;
constexpr std::uint16_t tagStripOffsets = 273;
constexpr std::uint16_t tagSamplesPerPixel = 277;
constexpr std::uint16_t tagStripByteCounts = 279;
constexpr std::uint16_t tagPlanarConfiguration = 284;

bool seekTo(std::FILE* file, std::uint64_t offset)
{
    return offset <= std::uint64_t(INT64_MAX) && fseeko(file, off_t(offset), SEEK_SET) == 0;
}

bool readBytes(std::FILE* file, void* out, std::size_t n)
{
    return n == 0 || std::fread(out, 1, n, file) == n;
}

std::uint16_t get16(const TiffReader* r, const unsigned char* p)
{
    return r->fileByteOrder == 2 ? std::uint16_t(p[0] | p[1] << 8) : std::uint16_t(p[1] | p[0] << 8);
}

std::uint32_t get32(const TiffReader* r, const unsigned char* p)
{
    if (r->fileByteOrder == 2)
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    return std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 |
           std::uint32_t(p[0]) << 24;
}

bool readU16(TiffReader* r, std::uint16_t* value)
{
    unsigned char b[2];
    if (!readBytes(r->file, b, 2))
        return false;
    *value = get16(r, b);
    return true;
}

bool readU32(TiffReader* r, std::uint32_t* value)
{
    unsigned char b[4];
    if (!readBytes(r->file, b, 4))
        return false;
    *value = get32(r, b);
    return true;
}

// Remembers the stream position and puts it back when the scope ends.
class PositionKeeper
{
public:
    explicit PositionKeeper(std::FILE* file) : m_file(file), m_position(ftello(file)) {}
    ~PositionKeeper()
    {
        if (m_position >= 0)
            fseeko(m_file, m_position, SEEK_SET);
    }
    PositionKeeper(const PositionKeeper&) = delete;
    PositionKeeper& operator=(const PositionKeeper&) = delete;

private:
    std::FILE* m_file;
    off_t m_position;
};

// Bytes a directory takes: the entry count, n entries of 12 bytes and the next offset.
std::uint64_t directoryBytes(std::uint16_t entries)
{
    return 2 + 12 * std::uint64_t(entries) + 4;
}

// The values of one directory entry (entry points at its 12 bytes). False when they lie
// outside the file or cannot be read.
bool entryValues(TiffReader* r, const unsigned char* entry, std::vector<std::uint32_t>* values)
{
    const std::uint16_t type = get16(r, entry + 2);
    const std::uint64_t count = get32(r, entry + 4);
    const unsigned char* field = entry + 8;
    unsigned size;
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
        size = 1;
        break;
    case 3: // SHORT
        size = 2;
        break;
    case 4: // LONG
        size = 4;
        break;
    case 5: // RATIONAL: numerator and denominator, always stored outside the entry
        size = 8;
        break;
    default: // one 32-bit value taken from the value field
        values->assign(1, get32(r, field));
        return true;
    }

    const std::uint64_t bytes = count * size;
    std::vector<unsigned char> raw;
    const unsigned char* data = field;
    if (bytes > 4 || type == 5) {
        const std::uint64_t offset = get32(r, field);
        if (bytes > r->fileSize || offset > r->fileSize - bytes)
            return false;
        raw.resize(std::size_t(bytes));
        if (!seekTo(r->file, offset) || !readBytes(r->file, raw.data(), raw.size()))
            return false;
        data = raw.data();
    }
    values->resize(std::size_t(count));
    for (std::size_t i = 0; i < values->size(); ++i) {
        const unsigned char* p = data + i * size;
        (*values)[i] = size == 1 ? p[0] : size == 2 ? get16(r, p) : get32(r, p);
    }
    return true;
}

void clearImage(TiffReader* r)
{
    r->stripCount = 0;
    r->stripOffsets.clear();
    r->stripByteCounts.clear();
    r->samplesPerPixel = 1;
    r->planarConfiguration = 1;
}

// Every strip inside the file, equal numbers of offsets and counts, a total the file can
// hold.
bool stripsFitFile(const TiffReader* r)
{
    if (r->stripOffsets.size() != r->stripByteCounts.size())
        return false;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < r->stripOffsets.size(); ++i) {
        const std::uint64_t offset = r->stripOffsets[i];
        const std::uint64_t count = r->stripByteCounts[i];
        if (offset + count > r->fileSize)
            return false;
        total += count;
        if (total > r->fileSize)
            return false;
    }
    return true;
}

} // namespace

TiffReader* tiffReaderOpenStream(std::FILE* file, std::uint64_t size)
{
    if (!file)
        return nullptr;
    auto* r = new TiffReader;
    r->file = file;
    r->fileSize = size;

    unsigned char order[2];
    std::uint16_t magic = 0;
    bool ok = size > 0 && seekTo(file, 0) && readBytes(file, order, 2) && order[0] == order[1] &&
              (order[0] == 'I' || order[0] == 'M');
    if (ok) {
        r->fileByteOrder = order[0] == 'I' ? 2 : 1;
        ok = readU16(r, &magic) && magic == 42 && readU32(r, &r->firstIfdOffset);
    }
    if (!ok) {
        tiffReaderClose(r);
        return nullptr;
    }
    r->nextIfdOffset = r->firstIfdOffset;
    tiffReaderReadFrame(r);
    return r;
}

TiffReader* tiffReaderOpen(const char* path)
{
    if (!path)
        return nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        std::fclose(file);
        return nullptr;
    }
    return tiffReaderOpenStream(file, std::uint64_t(info.st_size));
}

void tiffReaderClose(TiffReader* reader)
{
    if (!reader)
        return;
    if (reader->file)
        std::fclose(reader->file);
    delete reader;
}

bool tiffReaderWasError(const TiffReader* reader)
{
    return !reader || reader->failed;
}

void tiffReaderReadFrame(TiffReader* r)
{
    if (!r)
        return;
    clearImage(r);

    const std::uint64_t offset = r->nextIfdOffset;
    if (offset == 0 || offset + 2 >= r->fileSize ||
        std::find(r->readIfds.begin(), r->readIfds.end(), r->nextIfdOffset) != r->readIfds.end()) {
        r->failed = true;
        return;
    }
    r->readIfds.push_back(r->nextIfdOffset);

    std::uint16_t entries = 0;
    if (!seekTo(r->file, offset) || !readU16(r, &entries) || offset + directoryBytes(entries) > r->fileSize) {
        r->failed = true;
        return;
    }
    std::vector<unsigned char> directory(12 * std::size_t(entries) + 4);
    if (!readBytes(r->file, directory.data(), directory.size())) {
        r->failed = true;
        return;
    }

    bool bad = false;
    std::vector<std::uint32_t> values;
    for (std::uint16_t i = 0; i < entries; ++i) {
        const unsigned char* entry = directory.data() + 12 * std::size_t(i);
        const std::uint16_t tag = get16(r, entry);
        if (tag != tagStripOffsets && tag != tagStripByteCounts && tag != tagSamplesPerPixel &&
            tag != tagPlanarConfiguration && tag != tagBitsPerSample)
            continue;
        if (!entryValues(r, entry, &values)) {
            bad = true;
            continue;
        }
        switch (tag) {
        case tagStripOffsets:
            r->stripOffsets = values;
            break;
        case tagStripByteCounts:
            r->stripByteCounts = values;
            break;
        case tagSamplesPerPixel:
            r->samplesPerPixel =
                values.empty() ? 1 : std::uint16_t(std::min<std::uint32_t>(values[0], 0xffff));
            break;
        case tagPlanarConfiguration:
            r->planarConfiguration =
                values.empty() ? 1 : std::uint16_t(std::min<std::uint32_t>(values[0], 0xffff));
            break;
        case tagBitsPerSample:
            // Different sample sizes within one image are not supported.
            if (values.size() > 1 &&
                std::adjacent_find(values.begin(), values.end(), std::not_equal_to<>()) != values.end())
                bad = true;
            break;
        }
    }
    r->nextIfdOffset = get32(r, directory.data() + 12 * std::size_t(entries));

    if (bad || !stripsFitFile(r)) {
        r->failed = true;
        r->stripOffsets.clear();
        r->stripByteCounts.clear();
    }
    r->stripCount = std::uint32_t(r->stripOffsets.size());
}

int tiffReaderCountFrames(TiffReader* r)
{
    if (!r)
        return 0;
    PositionKeeper keep(r->file);
    // A loop is found without remembering every directory (Brent's method): one offset
    // is kept and compared with each next one; it moves on after 1, 2, 4 ... steps, so
    // a loop is met within a few rounds of it and a long chain costs one pass.
    std::uint32_t kept = r->firstIfdOffset;
    std::uint64_t stepsSinceKept = 0;
    std::uint64_t stepsUntilMove = 1;
    int count = 0;
    std::uint32_t o = r->firstIfdOffset;
    while (o != 0) {
        std::uint16_t entries = 0;
        std::uint32_t next = 0;
        if (std::uint64_t(o) + 2 > r->fileSize || !seekTo(r->file, o) || !readU16(r, &entries) ||
            o + directoryBytes(entries) > r->fileSize || !seekTo(r->file, o + directoryBytes(entries) - 4) ||
            !readU32(r, &next) || count == INT_MAX) {
            r->failed = true; // a directory outside the file, or more than an int counts
            break;
        }
        ++count;
        if (next != 0 && next == kept) {
            r->failed = true; // the chain loops back
            break;
        }
        if (++stepsSinceKept == stepsUntilMove) {
            kept = next;
            stepsSinceKept = 0;
            stepsUntilMove *= 2;
        }
        o = next;
    }
    return count;
}

std::uint64_t tiffReaderRawSize(const TiffReader* r)
{
    if (!r)
        return 0;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < r->stripCount && i < r->stripByteCounts.size(); ++i)
        total += r->stripByteCounts[i];
    return total;
}

bool tiffReaderReadRaw(TiffReader* r, void* buffer)
{
    if (!r)
        return false;
    PositionKeeper keep(r->file);
    r->failed = false;
    if (r->stripCount == 0 || r->stripOffsets.size() < r->stripCount ||
        r->stripByteCounts.size() < r->stripCount || !buffer) {
        r->failed = true;
    } else if (r->samplesPerPixel > 1 && r->planarConfiguration == 1) {
        auto* out = static_cast<unsigned char*>(buffer);
        for (std::uint32_t i = 0; i < r->stripCount; ++i) {
            const std::size_t n = r->stripByteCounts[i];
            if (!seekTo(r->file, r->stripOffsets[i]) || !readBytes(r->file, out, n)) {
                r->failed = true;
                break;
            }
            out += n;
        }
    } else {
        // One sample per pixel, or separate planes: nothing here to hand out.
        r->failed = true;
    }
    return !r->failed;
}
