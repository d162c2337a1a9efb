// Writes an image as a FITS file through CFITSIO: one primary image with one plane per
// colour channel, planes in channel order, rows from the image's top row down.
#pragma once

#include <cstddef>
#include <functional>

// Sample types by BITPIX: 8 unsigned 8-bit (also any value not listed), 16 signed
// 16-bit, 32 signed 32-bit, 64 signed 64-bit, -32 and -64 floating point; CFITSIO's
// unsigned codes 20 (16-bit) and 40 (32-bit) and signed-byte code 10 store the samples
// with the offset CFITSIO writes for them.
// Pixel rows start at multiples of 4 bytes; each holds width pixels of `channels`
// interleaved samples. The path is UTF-8 and taken literally (no CFITSIO name syntax).
// An existing file is never replaced. True when the file was written completely; on any
// failure no file of ours is left behind.
bool writeFits(const char* path, int width, int height, const void* pixels, int channels, int bitpix);
// The same file made in memory and handed whole to sink, which returns whether it took
// it. False when the file could not be made (too large for the memory, or arguments
// writeFits refuses) or sink failed.
bool writeFitsThrough(const std::function<bool(const unsigned char*, std::size_t)>& sink, int width, int height,
                      const void* pixels, int channels, int bitpix);
