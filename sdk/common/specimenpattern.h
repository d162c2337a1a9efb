// The specimen's content: a stained tissue section drawn procedurally from hashed
// positions, so any region at any pixel size can be drawn alone and always looks the
// same. Stain densities are turned into colour by light absorption (Beer-Lambert).
#pragma once

#include <cstdint>

namespace standin {

// Transmission of clear glass, 0..255, the same for all three channels.
constexpr int kGlassLevel = 242;

// Draws the region whose top-left pixel is (x0, y0), in pixels of (1 << mip) specimen
// pixels each, as 8-bit B, G, R transmission (bgr holds stride bytes per row, top row
// first). The result depends on the region alone.
void drawSpecimenRegion(int64_t x0, int64_t y0, int width, int height, int mip, uint8_t* bgr, int64_t stride);

// Depth of the section's surface at a specimen position (micrometres).
double sectionDepth(double x, double y);

// The depth as a sum of products f(x) * g(y), so a grid of depths costs a few
// evaluations per column and per row: depth = sum over k of depthX(k, x) * depthY(k, y).
constexpr int kDepthTerms = 4;
double depthX(int term, double x);
double depthY(int term, double y);

} // namespace standin
