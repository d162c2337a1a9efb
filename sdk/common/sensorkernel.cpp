// Sensor and blend loops. The SIMD forms work on 16-bit lanes: a scene byte is widened,
// multiplied by its Q8 gain with an unsigned high multiply of (value << 8), and the noise
// and fixed-pattern bytes are widened with their sign, scaled and added with saturation.
#include "sensorkernel.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Gates the SSE2, AVX2 and AVX-512 code and its run-time selection. On other targets the public
// functions fall back to the portable loops and plain memcpy, so both sides of each conditional
// have to give the same bytes.
#define STANDIN_X86 1
#endif

namespace standin {
namespace {

// Reference arithmetic for one byte, which the vector versions reproduce step by step. With v 100,
// gain 512, shade 512, offset 5, noiseBase 10, noiseSlope 64, noise 64 and no pattern: s is 200,
// then 100 after shading; the amplitude is 10 + 25 = 35; the noise adds 2240 >> 7 = 17; the result
// is 122.
inline uint8_t sensorByte(int v, int k, const SensorPattern& p, int noise, int pattern, int shade)
{
    // The cap at 511 leaves headroom above 255, so shading or a negative offset can bring an
    // overexposed value back into range, while s * 64 still fits 16 bits (511 * 64 = 32704) as the
    // vector lanes need.
    int s = std::min((v * int(p.gain[k])) >> 8, 511);
    // Multiplying by 64 and shifting by 16 divides by 1024 in the form of a 16-bit high multiply.
    // A shade of 1024 returns s exactly, which is why the vector versions may leave the step out
    // when there is no shade array.
    s = (s * 64 * shade) >> 16;
    // Noise grows with the shaded signal, not the raw input. Since s can exceed 255, it is capped
    // here so the amplitude stays within noiseBase + noiseSlope.
    const int amp = p.noiseBase[k] + ((p.noiseSlope[k] * std::min(s, 255)) >> 8);
    // The shifts round towards minus infinity, so a small negative product gives -1 rather than 0.
    // The noise and pattern terms are shifted separately; adding them before one shift would
    // change results and break agreement with the vector code.
    const int out = s + p.offset[k] + ((noise * amp) >> 7) + ((pattern * p.patternAmp) >> 7);
    return uint8_t(std::clamp(out, 0, 255));
}

// Takes the same parameters as the vector versions but ignores the last one, since it has no
// streamed stores. The null checks happen per byte here, whereas the vector versions settle them
// once through template flags.
[[maybe_unused]] void sensorPortable(const uint8_t* in, uint8_t* out, int blocks, const SensorPattern& p,
                                     const int8_t* noise, const int8_t* pattern, const uint16_t* shade, bool)
{
    for (int b = 0; b < blocks; ++b) {
        const int at = b * kBlockBytes;
        for (int k = 0; k < kBlockBytes; ++k)
            out[at + k] = sensorByte(in[at + k], k, p, noise ? noise[at + k] : 0,
                                     pattern ? pattern[at + k] : 0, shade ? shade[b] : 1024);
    }
}

// Rounds halves up, so 3 and 4 give 4. This matches the byte average instructions, which keeps the
// tail of a run consistent with its vector part.
inline int mean(uint8_t x, uint8_t y)
{
    return (int(x) + int(y) + 1) >> 1;
}

// Handles whole runs on portable builds and the leftover bytes of the vector loops; n of 0 does
// nothing. Weight 0 yields a and weight 128 yields b exactly.
void blendPortable(const uint8_t* a0, const uint8_t* a1, const uint8_t* b0, const uint8_t* b1, int weight,
                   uint8_t* out, int n)
{
    for (int j = 0; j < n; ++j) {
        const int a = mean(a0[j], a1[j]), b = mean(b0[j], b1[j]);
        // The result lies between a and b, so no clamp is needed. The shift floors: a 10, b 9 and
        // weight 64 give -64 >> 7 = -1, hence 9. The largest product, 255 * 128 = 32640, also fits
        // the signed 16-bit lanes of the vector forms.
        out[j] = uint8_t(a + (((b - a) * weight) >> 7));
    }
}

#if defined(STANDIN_X86)

// ---- SSE2: 8 lanes per vector, a block is 6 vectors ----

template <bool Noise, bool Pattern, bool Shade>
inline __m128i lanesSse2(__m128i v, __m128i gain, __m128i offset, __m128i base, __m128i slope, __m128i noise,
                         __m128i pattern, __m128i patternAmp, __m128i shade)
{
    // The high half of (v << 8) * gain equals (v * gain) >> 8 without 32-bit lanes. The following
    // minimum is signed, so it relies on gain staying at or below 32767: 255 * 32767 >> 8 is
    // 32639, still positive.
    __m128i s = _mm_min_epi16(_mm_mulhi_epu16(_mm_slli_epi16(v, 8), gain), _mm_set1_epi16(511));
    if constexpr (Shade)
        s = _mm_mulhi_epu16(_mm_slli_epi16(s, 6), shade);
    __m128i out = _mm_adds_epi16(s, offset);
    if constexpr (Noise) {
        // The cap keeps slope * capped within 128 * 255 = 32640, so the low 16 bits of the
        // multiply hold the full product. The amplitude then stays at or below 255, and noise *
        // amp reaches at most 32640 in magnitude, again within a signed lane.
        const __m128i capped = _mm_min_epi16(s, _mm_set1_epi16(255));
        const __m128i amp = _mm_add_epi16(base, _mm_srli_epi16(_mm_mullo_epi16(slope, capped), 8));
        out = _mm_adds_epi16(out, _mm_srai_epi16(_mm_mullo_epi16(noise, amp), 7));
    }
    if constexpr (Pattern)
        out = _mm_adds_epi16(out, _mm_srai_epi16(_mm_mullo_epi16(pattern, patternAmp), 7));
    // Lanes are returned unclamped and may be negative or above 255; the caller's narrowing step
    // does the clamping.
    return out;
}

// Builds signed 16-bit values without a sign-extend instruction: the comparison gives 0xFF for
// negative bytes and 0 otherwise, and that mask becomes the upper byte. For example, -3 (0xFD)
// becomes 0xFFFD. `high` selects the upper eight bytes.
inline __m128i widenSse2(__m128i bytes, bool high)
{
    const __m128i sign = _mm_cmpgt_epi8(_mm_setzero_si128(), bytes);
    return high ? _mm_unpackhi_epi8(bytes, sign) : _mm_unpacklo_epi8(bytes, sign);
}

// The template flags remove disabled stages at compile time, so a pointer whose flag is false is
// not read and may be null. Each block goes through as three 16-byte groups, each widened into two
// 8-lane halves.
template <bool Noise, bool Pattern, bool Shade>
void sensorSse2(const uint8_t* in, uint8_t* out, int blocks, const SensorPattern& p, const int8_t* noise,
                const int8_t* pattern, const uint16_t* shade, bool stream)
{
    __m128i gain[6], offset[6], base[6], slope[6];
    for (int v = 0; v < 6; ++v) {
        // These aligned loads depend on the alignas of the SensorPattern arrays. Vector v holds
        // the settings for bytes 8v to 8v + 7 of a block.
        gain[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(p.gain + 8 * v));
        offset[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(p.offset + 8 * v));
        base[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(p.noiseBase + 8 * v));
        slope[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(p.noiseSlope + 8 * v));
    }
    const __m128i zero = _mm_setzero_si128(), patternAmp = _mm_set1_epi16(p.patternAmp);
    for (int b = 0; b < blocks; ++b) {
        // The cast to short only reinterprets the bits; the shade multiply is unsigned, so factors
        // above 32767 keep their value.
        const __m128i shadeVec = Shade ? _mm_set1_epi16(short(shade[b])) : zero;
        for (int k = 0; k < 3; ++k) {
            const int at = b * kBlockBytes + 16 * k;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
            __m128i nz = zero, pt = zero;
            if constexpr (Noise)
                nz = _mm_loadu_si128(reinterpret_cast<const __m128i*>(noise + at));
            if constexpr (Pattern)
                pt = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + at));
            // Byte group k uses setting vectors 2k and 2k + 1, low half first. For k = 1 these are
            // vectors 2 and 3, covering bytes 16 to 31 of the block.
            const __m128i lo = lanesSse2<Noise, Pattern, Shade>(
                _mm_unpacklo_epi8(v, zero), gain[2 * k], offset[2 * k], base[2 * k], slope[2 * k],
                widenSse2(nz, false), widenSse2(pt, false), patternAmp, shadeVec);
            const __m128i hi = lanesSse2<Noise, Pattern, Shade>(
                _mm_unpackhi_epi8(v, zero), gain[2 * k + 1], offset[2 * k + 1], base[2 * k + 1],
                slope[2 * k + 1], widenSse2(nz, true), widenSse2(pt, true), patternAmp, shadeVec);
            // Packing with unsigned saturation is the clamp to 0..255, and it restores the byte
            // order that the unpacking split.
            const __m128i packed = _mm_packus_epi16(lo, hi);
            // Streamed stores fault on an address that is not 16-byte aligned. A block is 48
            // bytes, so if out starts aligned, every group does too.
            if (stream)
                _mm_stream_si128(reinterpret_cast<__m128i*>(out + at), packed);
            else
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), packed);
        }
    }
}

// Blends 16 bytes with the arithmetic of blendPortable. w holds the weight in 16-bit lanes; the
// differences are signed, hence the arithmetic shift.
inline __m128i blend16(const uint8_t* a0, const uint8_t* a1, const uint8_t* b0, const uint8_t* b1, __m128i w)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i va = _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a0)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(a1)));
    const __m128i vb = _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b0)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(b1)));
    const __m128i al = _mm_unpacklo_epi8(va, zero), ah = _mm_unpackhi_epi8(va, zero);
    const __m128i bl = _mm_unpacklo_epi8(vb, zero), bh = _mm_unpackhi_epi8(vb, zero);
    const __m128i rl = _mm_add_epi16(al, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(bl, al), w), 7));
    const __m128i rh = _mm_add_epi16(ah, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(bh, ah), w), 7));
    return _mm_packus_epi16(rl, rh);
}

void blendRunsSse2(const BlendRun* runs, int count, uint8_t* row)
{
    for (int i = 0; i < count; ++i) {
        const BlendRun& r = runs[i];
        // At weight 0 the b pointers may not be usable, and the loops load from them regardless of
        // weight. Pointing them at the a rows makes the difference zero and the result the plain
        // mean.
        const uint8_t* b0 = r.weight ? r.b0 : r.a0;
        const uint8_t* b1 = r.weight ? r.b1 : r.a1;
        const __m128i w = _mm_set1_epi16(short(r.weight));
        uint8_t* out = row + r.start;
        int j = 0;
        for (; j + 16 <= r.bytes; j += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                             blend16(r.a0 + j, r.a1 + j, b0 + j, b1 + j, w));
        // Finishes the last 0 to 15 bytes one at a time, so nothing is read or written beyond the
        // run.
        blendPortable(r.a0 + j, r.a1 + j, b0 + j, b1 + j, r.weight, out + j, r.bytes - j);
    }
}

// ---- AVX2: 16 lanes per vector, a block is 3 vectors ----

#define STANDIN_AVX2 __attribute__((target("avx2")))

// Repeats lanesSse2 on 16 lanes, with the same range limits. A change to the formula has to be
// made in every width and in sensorByte, or the picture would depend on the processor.
template <bool Noise, bool Pattern, bool Shade>
STANDIN_AVX2 inline __m256i lanesAvx2(__m256i v, __m256i gain, __m256i offset, __m256i base, __m256i slope,
                                      __m256i noise, __m256i pattern, __m256i patternAmp, __m256i shade)
{
    __m256i s = _mm256_min_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(v, 8), gain), _mm256_set1_epi16(511));
    if constexpr (Shade)
        s = _mm256_mulhi_epu16(_mm256_slli_epi16(s, 6), shade);
    __m256i out = _mm256_adds_epi16(s, offset);
    if constexpr (Noise) {
        const __m256i capped = _mm256_min_epi16(s, _mm256_set1_epi16(255));
        const __m256i amp = _mm256_add_epi16(base, _mm256_srli_epi16(_mm256_mullo_epi16(slope, capped), 8));
        out = _mm256_adds_epi16(out, _mm256_srai_epi16(_mm256_mullo_epi16(noise, amp), 7));
    }
    if constexpr (Pattern)
        out = _mm256_adds_epi16(out, _mm256_srai_epi16(_mm256_mullo_epi16(pattern, patternAmp), 7));
    return out;
}

// Writes 16 bytes at a time even in the AVX2 path, because streamed output is only promised to be
// 16-byte aligned and a 32-byte streamed store would need more.
STANDIN_AVX2 inline void store16(uint8_t* out, __m128i v, bool stream)
{
    if (stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
}

template <bool Noise, bool Pattern, bool Shade>
STANDIN_AVX2 void sensorAvx2(const uint8_t* in, uint8_t* out, int blocks, const SensorPattern& p,
                             const int8_t* noise, const int8_t* pattern, const uint16_t* shade, bool stream)
{
    __m256i gain[3], offset[3], base[3], slope[3];
    for (int v = 0; v < 3; ++v) {
        // The 32-byte aligned loads need the full alignas(32) of SensorPattern; 16 settings take
        // exactly 32 bytes, so each later vector is aligned as well.
        gain[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(p.gain + 16 * v));
        offset[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(p.offset + 16 * v));
        base[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(p.noiseBase + 16 * v));
        slope[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(p.noiseSlope + 16 * v));
    }
    const __m256i zero = _mm256_setzero_si256(), patternAmp = _mm256_set1_epi16(p.patternAmp);
    for (int b = 0; b < blocks; ++b) {
        const __m256i shadeVec = Shade ? _mm256_set1_epi16(short(shade[b])) : zero;
        __m256i r[3];
        for (int k = 0; k < 3; ++k) {
            const int at = b * kBlockBytes + 16 * k;
            const __m256i v =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)));
            __m256i nz = zero, pt = zero;
            if constexpr (Noise)
                nz = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(noise + at)));
            if constexpr (Pattern)
                pt = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + at)));
            r[k] = lanesAvx2<Noise, Pattern, Shade>(v, gain[k], offset[k], base[k], slope[k], nz, pt,
                                                    patternAmp, shadeVec);
        }
        // The 256-bit pack works within each 128-bit half, leaving the quadwords as r0 low, r1
        // low, r0 high, r1 high. The selector 0xD8 takes quadwords 0, 2, 1, 3 and puts the bytes
        // back in order.
        const __m256i first = _mm256_permute4x64_epi64(_mm256_packus_epi16(r[0], r[1]), 0xD8);
        // Only 16 bytes remain for the third vector, so it is packed with itself and just the
        // lower half of the result is stored.
        const __m256i last = _mm256_permute4x64_epi64(_mm256_packus_epi16(r[2], r[2]), 0xD8);
        uint8_t* o = out + b * kBlockBytes;
        store16(o, _mm256_castsi256_si128(first), stream);
        store16(o + 16, _mm256_extracti128_si256(first, 1), stream);
        store16(o + 32, _mm256_castsi256_si128(last), stream);
    }
}

STANDIN_AVX2 void blendRunsAvx2(const BlendRun* runs, int count, uint8_t* row)
{
    const __m256i zero = _mm256_setzero_si256();
    for (int i = 0; i < count; ++i) {
        const BlendRun& r = runs[i];
        const uint8_t* b0 = r.weight ? r.b0 : r.a0;
        const uint8_t* b1 = r.weight ? r.b1 : r.a1;
        const __m256i w = _mm256_set1_epi16(short(r.weight));
        uint8_t* out = row + r.start;
        int j = 0;
        for (; j + 32 <= r.bytes; j += 32) {
            // The unpacks and the pack below both work within 128-bit halves, so their reorderings
            // cancel and, unlike in sensorAvx2, no permute is needed.
            const __m256i va =
                _mm256_avg_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.a0 + j)),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.a1 + j)));
            const __m256i vb = _mm256_avg_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b0 + j)),
                                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b1 + j)));
            const __m256i al = _mm256_unpacklo_epi8(va, zero), ah = _mm256_unpackhi_epi8(va, zero);
            const __m256i bl = _mm256_unpacklo_epi8(vb, zero), bh = _mm256_unpackhi_epi8(vb, zero);
            const __m256i rl =
                _mm256_add_epi16(al, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(bl, al), w), 7));
            const __m256i rh =
                _mm256_add_epi16(ah, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(bh, ah), w), 7));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_packus_epi16(rl, rh));
        }
        // Fewer than 32 bytes remain, so this runs at most once before the bytewise tail.
        for (; j + 16 <= r.bytes; j += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                             blend16(r.a0 + j, r.a1 + j, b0 + j, b1 + j, _mm256_castsi256_si128(w)));
        blendPortable(r.a0 + j, r.a1 + j, b0 + j, b1 + j, r.weight, out + j, r.bytes - j);
    }
}

// ---- AVX-512: 32 lanes per vector, two blocks are 3 vectors ----

#define STANDIN_AVX512 __attribute__((target("avx512f,avx512bw")))

template <bool Noise, bool Pattern, bool Shade>
STANDIN_AVX512 inline __m512i lanesAvx512(__m512i v, __m512i gain, __m512i offset, __m512i base,
                                          __m512i slope, __m512i noise, __m512i pattern, __m512i patternAmp,
                                          __m512i shade)
{
    __m512i s = _mm512_min_epi16(_mm512_mulhi_epu16(_mm512_slli_epi16(v, 8), gain), _mm512_set1_epi16(511));
    if constexpr (Shade)
        s = _mm512_mulhi_epu16(_mm512_slli_epi16(s, 6), shade);
    __m512i out = _mm512_adds_epi16(s, offset);
    if constexpr (Noise) {
        const __m512i capped = _mm512_min_epi16(s, _mm512_set1_epi16(255));
        const __m512i amp = _mm512_add_epi16(base, _mm512_srli_epi16(_mm512_mullo_epi16(slope, capped), 8));
        out = _mm512_adds_epi16(out, _mm512_srai_epi16(_mm512_mullo_epi16(noise, amp), 7));
    }
    if constexpr (Pattern)
        out = _mm512_adds_epi16(out, _mm512_srai_epi16(_mm512_mullo_epi16(pattern, patternAmp), 7));
    return out;
}

// Splits a streamed write into two 16-byte stores to suit the alignment promised for out; the
// ordinary store accepts any address.
STANDIN_AVX512 inline void store32(uint8_t* out, __m256i v, bool stream)
{
    if (stream) { // rows are 16-byte aligned when streamed
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(v));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(v, 1));
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
    }
}

template <bool Noise, bool Pattern, bool Shade>
STANDIN_AVX512 void sensorAvx512(const uint8_t* in, uint8_t* out, int blocks, const SensorPattern& p,
                                 const int8_t* noise, const int8_t* pattern, const uint16_t* shade,
                                 bool stream)
{
    // Lane j of vector k is byte 32 k + j of a pair of blocks, so its settings are those of
    // byte (32 k + j) % 48 of a block.
    alignas(64) uint16_t gain2[2 * kBlockBytes];
    // Doubling the 48 settings to 96 gives three full vectors and the 64-byte alignment their
    // loads need. Vector 1, for example, holds settings 32 to 47 followed by 0 to 15, because it
    // straddles two blocks.
    alignas(64) int16_t offset2[2 * kBlockBytes], base2[2 * kBlockBytes], slope2[2 * kBlockBytes];
    for (int j = 0; j < 2 * kBlockBytes; ++j) {
        gain2[j] = p.gain[j % kBlockBytes];
        offset2[j] = p.offset[j % kBlockBytes];
        base2[j] = p.noiseBase[j % kBlockBytes];
        slope2[j] = p.noiseSlope[j % kBlockBytes];
    }
    __m512i gain[3], offset[3], base[3], slope[3];
    for (int v = 0; v < 3; ++v) {
        gain[v] = _mm512_load_si512(gain2 + 32 * v);
        offset[v] = _mm512_load_si512(offset2 + 32 * v);
        base[v] = _mm512_load_si512(base2 + 32 * v);
        slope[v] = _mm512_load_si512(slope2 + 32 * v);
    }
    const __m512i zero = _mm512_setzero_si512(), patternAmp = _mm512_set1_epi16(p.patternAmp);
    int b = 0;
    for (; b + 2 <= blocks; b += 2) {
        __m512i shades[3] = {zero, zero, zero};
        if constexpr (Shade) {
            const __m512i first = _mm512_set1_epi16(short(shade[b])),
                          second = _mm512_set1_epi16(short(shade[b + 1]));
            shades[0] = first;
            // The middle vector covers bytes 32 to 63 of the pair. Its lower 16 lanes belong to
            // the first block and its upper 16 to the second, which is what the mask selects.
            shades[1] = _mm512_mask_blend_epi16(__mmask32(0xFFFF0000u), first,
                                                second); // bytes 48.. are the second block's
            shades[2] = second;
        }
        for (int k = 0; k < 3; ++k) {
            const int at = b * kBlockBytes + 32 * k;
            const __m512i v =
                _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at)));
            __m512i nz = zero, pt = zero;
            if constexpr (Noise)
                nz = _mm512_cvtepi8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(noise + at)));
            if constexpr (Pattern)
                pt = _mm512_cvtepi8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern + at)));
            const __m512i r = lanesAvx512<Noise, Pattern, Shade>(v, gain[k], offset[k], base[k], slope[k], nz,
                                                                 pt, patternAmp, shades[k]);
            // The narrowing treats lanes as unsigned, so a negative value such as -5 would read as
            // 65531 and become 255. Raising negatives to zero first gives the intended 0. This
            // conversion keeps lane order, so no permute follows.
            store32(out + at, _mm512_maskz_cvtusepi16_epi8(__mmask32(~0u), _mm512_max_epi16(r, zero)),
                    stream);
        }
    }
    if (b < blocks) { // an odd block at the end
        const int at = b * kBlockBytes;
        // All per-byte pointers advance by whole blocks and shade by one entry per block, while p
        // stays put because its settings repeat every block. Null pointers are passed on as null
        // instead of being offset.
        sensorAvx2<Noise, Pattern, Shade>(in + at, out + at, blocks - b, p, noise ? noise + at : nullptr,
                                          pattern ? pattern + at : nullptr, shade ? shade + b : nullptr,
                                          stream);
    }
}

STANDIN_AVX512 void blendRunsAvx512(const BlendRun* runs, int count, uint8_t* row)
{
    const __m512i zero = _mm512_setzero_si512();
    for (int i = 0; i < count; ++i) {
        const BlendRun& r = runs[i];
        // The substitution still matters here although weight 0 has its own 64-byte loop, since
        // the shorter loops below load from b0 and b1 at any weight.
        const uint8_t* b0 = r.weight ? r.b0 : r.a0;
        const uint8_t* b1 = r.weight ? r.b1 : r.a1;
        uint8_t* out = row + r.start;
        int j = 0;
        if (r.weight == 0) { // one level: only the mean of its two rows
            for (; j + 64 <= r.bytes; j += 64)
                _mm512_storeu_si512(
                    out + j, _mm512_avg_epu8(_mm512_loadu_si512(r.a0 + j), _mm512_loadu_si512(r.a1 + j)));
        } else {
            const __m512i w = _mm512_set1_epi16(short(r.weight));
            for (; j + 64 <= r.bytes; j += 64) {
                const __m512i va =
                    _mm512_avg_epu8(_mm512_loadu_si512(r.a0 + j), _mm512_loadu_si512(r.a1 + j));
                const __m512i vb = _mm512_avg_epu8(_mm512_loadu_si512(b0 + j), _mm512_loadu_si512(b1 + j));
                const __m512i al = _mm512_unpacklo_epi8(va, zero), ah = _mm512_unpackhi_epi8(va, zero);
                const __m512i bl = _mm512_unpacklo_epi8(vb, zero), bh = _mm512_unpackhi_epi8(vb, zero);
                const __m512i rl = _mm512_add_epi16(
                    al, _mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(bl, al), w), 7));
                const __m512i rh = _mm512_add_epi16(
                    ah, _mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(bh, ah), w), 7));
                _mm512_storeu_si512(out + j, _mm512_packus_epi16(rl, rh));
            }
        }
        // Takes up to three 16-byte steps after the 64-byte loop, leaving at most 15 bytes for the
        // bytewise tail.
        for (; j + 16 <= r.bytes; j += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                             blend16(r.a0 + j, r.a1 + j, b0 + j, b1 + j, _mm_set1_epi16(short(r.weight))));
        blendPortable(r.a0 + j, r.a1 + j, b0 + j, b1 + j, r.weight, out + j, r.bytes - j);
    }
}

// The processor is queried on the first call and the answer kept; initialisation of a local static
// is thread-safe. Both features are required because the 16-bit lane operations belong to
// avx512bw, not avx512f.
bool haveAvx512()
{
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
    }();
    return have;
}

bool haveAvx2()
{
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

#endif // STANDIN_X86

using SensorFn = void (*)(const uint8_t*, uint8_t*, int, const SensorPattern&, const int8_t*, const int8_t*,
                          const uint16_t*, bool);

// Returns the variant compiled for exactly the enabled stages. The table order must follow the
// index bits, noise 4, pattern 2 and shade 1: noise and shade without pattern give index 5, the
// <true, false, true> entry.
template <template <bool, bool, bool> class Pick> SensorFn choose(bool noise, bool pattern, bool shade)
{
    static const SensorFn table[8] = {
        Pick<false, false, false>::fn, Pick<false, false, true>::fn, Pick<false, true, false>::fn,
        Pick<false, true, true>::fn,   Pick<true, false, false>::fn, Pick<true, false, true>::fn,
        Pick<true, true, false>::fn,   Pick<true, true, true>::fn,
    };
    return table[(noise ? 4 : 0) | (pattern ? 2 : 0) | (shade ? 1 : 0)];
}

#if defined(STANDIN_X86)
// Function templates cannot be passed as template template arguments, so each instruction set gets
// a small struct that exposes its function to choose.
template <bool N, bool P, bool S> struct PickSse2 {
    static constexpr SensorFn fn = sensorSse2<N, P, S>;
};
template <bool N, bool P, bool S> struct PickAvx2 {
    static constexpr SensorFn fn = sensorAvx2<N, P, S>;
};
template <bool N, bool P, bool S> struct PickAvx512 {
    static constexpr SensorFn fn = sensorAvx512<N, P, S>;
};
#endif

} // namespace

// Picks the widest instruction set present, with non-null pointers turning their stages on. It
// issues no fence, so after streamed rows the caller has to run finishStreaming before another
// thread reads the frame.
void sensorBlocks(const uint8_t* in, uint8_t* out, int blocks, const SensorPattern& p, const int8_t* noise,
                  const int8_t* pattern, const uint16_t* shade, bool stream)
{
    if (blocks <= 0)
        return;
#if defined(STANDIN_X86)
    const SensorFn fn = haveAvx512() ? choose<PickAvx512>(noise, pattern, shade)
                        : haveAvx2() ? choose<PickAvx2>(noise, pattern, shade)
                                     : choose<PickSse2>(noise, pattern, shade);
    fn(in, out, blocks, p, noise, pattern, shade, stream);
#else
    sensorPortable(in, out, blocks, p, noise, pattern, shade, stream);
#endif
}

// Byte k uses setting k, so `in` must begin at a block boundary for the channels to line up.
// Anything past one block is ignored. Here shade is a plain value, and 1024 stands for no shading.
void sensorBytes(const uint8_t* in, uint8_t* out, int bytes, const SensorPattern& p, const int8_t* noise,
                 const int8_t* pattern, int shade)
{
    for (int k = 0; k < bytes && k < kBlockBytes; ++k)
        out[k] = sensorByte(in[k], k, p, noise ? noise[k] : 0, pattern ? pattern[k] : 0, shade);
}

// Each run writes only its own bytes from row + start, so parts of the row outside the runs keep
// their contents. Starts and lengths are not checked against the row size.
void blendRuns(const BlendRun* runs, int count, uint8_t* row)
{
#if defined(STANDIN_X86)
    if (haveAvx512())
        blendRunsAvx512(runs, count, row);
    else if (haveAvx2())
        blendRunsAvx2(runs, count, row);
    else
        blendRunsSse2(runs, count, row);
#else
    for (int i = 0; i < count; ++i) {
        const BlendRun& r = runs[i];
        blendPortable(r.a0, r.a1, r.weight ? r.b0 : r.a0, r.weight ? r.b1 : r.a1, r.weight, row + r.start,
                      r.bytes);
    }
#endif
}

// The two buffers must not overlap, as both the memcpy calls and the streamed loop assume. Neither
// needs any particular alignment.
void copyFrame(void* destination, const void* source, size_t bytes)
{
    auto* out = static_cast<uint8_t*>(destination);
    const auto* in = static_cast<const uint8_t*>(source);
#if defined(STANDIN_X86)
    // Streaming starts at 4 MiB; smaller copies go through plain memcpy.
    constexpr size_t kStreamFrom = size_t(4) << 20;
    if (bytes >= kStreamFrom) {
        // Number of bytes up to the next 16-byte boundary of the destination, which the streamed
        // stores require. An address ending in 5 gives 11; the outer modulo turns 16 into 0 when
        // it is already aligned. The source may stay misaligned because its loads are unaligned.
        const size_t head = (16 - reinterpret_cast<uintptr_t>(out) % 16) % 16;
        std::memcpy(out, in, head);
        size_t i = head;
        for (; i + 64 <= bytes; i += 64) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 48));
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 48), d);
        }
        std::memcpy(out + i, in + i, bytes - i);
        // Streamed stores are weakly ordered, so the fence comes before returning; callers need no
        // finishStreaming for this copy.
        _mm_sfence();
        return;
    }
#endif
    std::memcpy(out, in, bytes);
}

// A store fence orders only the calling thread's writes, so each thread that streamed rows has to
// call this itself after its last one. Without SIMD it does nothing, as the portable loop uses
// ordinary stores.
void finishStreaming()
{
#if defined(STANDIN_X86)
    _mm_sfence();
#endif
}

} // namespace standin
