// The 64-bit mixing step the stand-ins draw their deterministic randomness from
// (SplitMix64's finaliser): every bit of the input affects every bit of the output.
#pragma once

#include <cstdint>

namespace standin {

inline uint64_t hashMix(uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace standin
