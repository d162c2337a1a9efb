// Two layers at an edge: the near surface covers alpha_n = Phi(t / sigma_near) of a point t
// px into its side (its mask blurred), the far one alpha_f = Phi(-t / sigma_far), and a
// pixel shows (alpha_n * near + (1 - alpha_n) * alpha_f * far) / (alpha_n + (1 - alpha_n) *
// alpha_f), as when the layers of a relief are laid over each other far to near. Both sides
// are the same tissue, so the part of a surface that lies across the edge is taken as its
// mirror image: a pixel needs its own value and that of its mirror pixel across the edge,
// which the row already holds blurred as that side's surface.
#include "specimenedges.h"

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

// Share of a Gaussian of sigma (0: a step) below t.
double below(double t, double sigma)
{
    if (sigma < 1e-3)
        return t > 0 ? 1.0 : 0.0;
    return 0.5 * std::erfc(-t / (sigma * std::sqrt(2.0)));
}

} // namespace

int DepthEdges::reach(double maxSigma)
{
    // Past 3 sigma the near surface's light is below 0.2 % of its own.
    return std::clamp(int(std::ceil(3 * maxSigma)), 0, kMostReach);
}

void DepthEdges::setBlurs(const std::vector<double>& sigma)
{
    m_sigma = sigma;
    m_weights.assign(sigma.size() * sigma.size(), Weights());
}

const DepthEdges::Weights& DepthEdges::weights(int nearBlur, int farBlur)
{
    Weights& w = m_weights[size_t(nearBlur) * m_sigma.size() + size_t(farBlur)];
    if (w.reach >= 0)
        return w;
    const double sigmaNear = m_sigma[size_t(nearBlur)], sigmaFar = m_sigma[size_t(farBlur)];
    w.reach = reach(sigmaNear);
    auto share = [&](double t) {
        const double near = below(t, sigmaNear), far = below(-t, sigmaFar);
        const double total = near + (1 - near) * far;
        return total > 1e-9 ? near / total : (t > 0 ? 1.0 : 0.0);
    };
    for (int i = 0; i < w.reach; ++i) {
        const auto nearSide = uint16_t(std::lround(256 * share(i + 0.5)));
        const auto farSide = uint16_t(std::lround(256 * share(-(i + 0.5))));
        for (int c = 0; c < 3; ++c) {
            w.nearSide[3 * i + c] = nearSide;
            w.farSide[3 * i + c] = farSide;
        }
    }
    while (w.reach > 0 && w.nearSide[3 * w.reach - 1] == 256 && w.farSide[3 * w.reach - 1] == 0)
        --w.reach; // rounded away
    return w;
}

void DepthEdges::composite(uint8_t* row, int64_t count, int64_t edge, bool nearRight, int nearBlur,
                           int farBlur)
{
    const Weights& w = weights(nearBlur, farBlur);
    // Pixel i of each side lies i + 0.5 px from the edge; the near one's mirror pixel is the
    // far one's pixel i.
    const int reach = int(std::clamp<int64_t>(std::min<int64_t>(edge, count - edge), 0, w.reach));
    uint8_t* const nearFirst = row + 3 * (nearRight ? edge : edge - 1);
    uint8_t* const farFirst = row + 3 * (nearRight ? edge - 1 : edge);
    const int nearStep = nearRight ? 3 : -3, farStep = -nearStep;
    uint8_t nearPixels[3 * kMostReach], farPixels[3 * kMostReach];
    for (int i = 0; i < reach; ++i)
        for (int c = 0; c < 3; ++c) {
            nearPixels[3 * i + c] = nearFirst[nearStep * i + c];
            farPixels[3 * i + c] = farFirst[farStep * i + c];
        }
    uint8_t nearOut[3 * kMostReach], farOut[3 * kMostReach];
    for (int k = 0; k < 3 * reach; ++k) {
        const int n = nearPixels[k], f = farPixels[k];
        nearOut[k] = uint8_t((w.nearSide[k] * (n - f) + (f << 8) + 128) >> 8);
        farOut[k] = uint8_t((w.farSide[k] * (n - f) + (f << 8) + 128) >> 8);
    }
    for (int i = 0; i < reach; ++i)
        for (int c = 0; c < 3; ++c) {
            nearFirst[nearStep * i + c] = nearOut[3 * i + c];
            farFirst[farStep * i + c] = farOut[3 * i + c];
        }
}

} // namespace standin
