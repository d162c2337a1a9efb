// A small reader of the baseline TIFF structure (header, image file directories, strips)
// that hands out the first image's strip data undecoded, for files whose strips hold a
// JPEG stream. Everything read from the file is bounds-checked against the file's size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

struct TiffReader {
    std::FILE* file = nullptr;
    std::uint64_t fileSize = 0;
    unsigned char fileByteOrder = 0; // 2 "II" little-endian, 1 "MM" big-endian
    std::uint32_t firstIfdOffset = 0;
    std::uint32_t nextIfdOffset = 0; // directory tiffReaderReadFrame reads next; 0: none
    bool failed = false;             // the last operation failed

    // The current image.
    std::uint32_t stripCount = 0;
    std::vector<std::uint32_t> stripOffsets;
    std::vector<std::uint32_t> stripByteCounts;
    std::uint16_t samplesPerPixel = 1;
    std::uint16_t planarConfiguration = 1; // 1 chunky, 2 separate planes

    std::vector<std::uint32_t> readIfds; // directories read so far, to stop loops
};

// Opens a file (UTF-8 path) and reads its first directory. Null when the file cannot be
// opened or is no TIFF file; otherwise check tiffReaderWasError before use.
TiffReader* tiffReaderOpen(const char* path);
// The same over an open stream of a known size; the reader takes the stream (it is
// closed on failure too).
TiffReader* tiffReaderOpenStream(std::FILE* file, std::uint64_t size);
// Closes the file and releases the reader; null is allowed.
void tiffReaderClose(TiffReader* reader);

struct TiffReaderCloser {
    void operator()(TiffReader* reader) const { tiffReaderClose(reader); }
};
using TiffReaderPtr = std::unique_ptr<TiffReader, TiffReaderCloser>;

// True when the last operation failed, and for a null reader.
bool tiffReaderWasError(const TiffReader* reader);
// Number of directories in the chain, walked in one pass; a chain that loops back or
// points outside the file sets the error. Leaves the stream where it was.
int tiffReaderCountFrames(TiffReader* reader);
// Sum of the current image's strip byte counts (never more than the file's size).
std::uint64_t tiffReaderRawSize(const TiffReader* reader);
// Copies the current image's strips one after the other into buffer, which holds
// tiffReaderRawSize bytes. Only images of several interleaved samples per pixel are
// taken; anything else fails. Leaves the stream where it was.
bool tiffReaderReadRaw(TiffReader* reader, void* buffer);
// Reads the directory at nextIfdOffset into the current image.
void tiffReaderReadFrame(TiffReader* reader);
