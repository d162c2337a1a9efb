// Depth edges of the specimen's stepped test surface, drawn as a lens shows them: each
// side's surface blurred by its own defocus and the nearer laid "over" the farther, so the
// light of a blurred near edge spreads over the surface behind it, and a blurred far
// surface stays hidden behind a sharp near one.
#pragma once

#include <cstdint>
#include <vector>

namespace standin {

class DepthEdges
{
public:
    // The farthest a pixel of a row changes from its edge, for blurs of at most maxSigma.
    static int reach(double maxSigma);

    // The blurs (Gaussian sigma, in pixels of the rows) the surfaces may have, by number.
    void setBlurs(const std::vector<double>& sigma);

    // Redraws the pixels of a row of B, G, R pixels within reach of the edge between
    // pixels edge - 1 and edge. The row holds each side's surface blurred by its own
    // defocus (blurs by number); the near side is the right one when nearRight. Pixels
    // whose mirror pixel across the edge lies outside the row are left alone.
    void composite(uint8_t* row, int64_t count, int64_t edge, bool nearRight, int nearBlur, int farBlur);

private:
    static constexpr int kMostReach = 32;
    struct Weights {
        int reach = -1; // -1: not made yet
        // The near surface's share (256 = all) in each byte of the pixels 0.5, 1.5 ... px
        // from the edge.
        uint16_t nearSide[3 * kMostReach], farSide[3 * kMostReach];
    };
    const Weights& weights(int nearBlur, int farBlur);

    std::vector<double> m_sigma;
    std::vector<Weights> m_weights; // per pair of blurs, made when first met
};

} // namespace standin
