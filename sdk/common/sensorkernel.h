// The inner loops of frame rendering: the sensor applied to the scene one row at a time
// (gain, shading, offset, temporal noise, fixed pattern) and the blend of two blur levels.
// Each has a portable form and SIMD forms chosen at run time (SSE2, AVX2 or AVX-512 where
// present).
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {

constexpr int kBlock = 16; // pixels per block of constant defocus and shading
constexpr int kBlockBytes = 3 * kBlock;

// The sensor per byte of a block (B, G, R repeating). out = clamp(s + offset + noise *
// amplitude(s) / 128 + pattern * patternAmp / 128) with s = min(in * gain / 256, 511) *
// shade / 1024 and amplitude(s) = noiseBase + noiseSlope * min(s, 255) / 256.
struct SensorPattern {
    alignas(32) uint16_t gain[kBlockBytes];      // Q8 multiplier, at most 32767
    alignas(32) int16_t offset[kBlockBytes];     // -1024 .. 1024
    alignas(32) int16_t noiseBase[kBlockBytes];  // 0 .. 255, with noiseBase + noiseSlope <= 255
    alignas(32) int16_t noiseSlope[kBlockBytes]; // 0 .. 128
    int16_t patternAmp = 0;                      // 0 .. 255
};

// Applies the sensor to `blocks` whole blocks. noise and pattern (null when off) hold as
// many signed values as there are bytes; shade (null when off) one factor per block, 1024
// meaning 1. With `stream`, out is 16-byte aligned and written around the caches.
void sensorBlocks(const uint8_t* in, uint8_t* out, int blocks, const SensorPattern& p, const int8_t* noise,
                  const int8_t* pattern, const uint16_t* shade, bool stream);

// The same for `bytes` bytes (fewer than a block) with one shade factor.
void sensorBytes(const uint8_t* in, uint8_t* out, int bytes, const SensorPattern& p, const int8_t* noise,
                 const int8_t* pattern, int shade);

// A run of bytes of a frame row: with a the mean of a0 and a1 and b that of b0 and b1
// (rounded up), out = a + (b - a) * weight / 128, weight 0..128 (b unused at 0).
struct BlendRun {
    const uint8_t *a0, *a1, *b0, *b1;
    int weight;
    int start; // first byte in the row
    int bytes;
};

// Fills a row from its runs.
void blendRuns(const BlendRun* runs, int count, uint8_t* row);

// Makes streamed writes visible before the frame is handed on.
void finishStreaming();

// Copies a frame out of the library into the caller's buffer. Frames larger than the
// second-level cache are written around the caches, so the destination is not read
// before it is written.
void copyFrame(void* destination, const void* source, size_t bytes);

} // namespace standin
