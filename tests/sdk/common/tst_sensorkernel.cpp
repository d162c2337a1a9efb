// The sensor and blend loops against a plain reference of what they compute, for every
// combination of noise, fixed pattern and shading, odd and even block counts, streamed and
// plain writes, and runs of any length: the forms the machine picks (SSE2, AVX2, AVX-512)
// must give exactly the reference's bytes.
#include "sensorkernel.h"

#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

using namespace standin;

namespace {

// Works out each byte with plain integer arithmetic and demands the same from sensorBlocks() and
// blendRuns(). A sensor byte passes through gain, shading, noise, offset and pattern in that
// order, and the order matters because each shift drops bits. Gain 256 and shade 1024 leave a
// value as it is: 100 with gain 512 becomes 200, and shade 512 brings it back to 100. Shifts of
// negative products round down, so -7620 >> 7 is -60, not -59. Inputs come from seeded generators,
// so a failing case can be repeated.
uint8_t referenceByte(int v, int k, const SensorPattern& p, int noise, int pattern, int shade)
{
    int s = std::min((v * int(p.gain[k])) >> 8, 511);
    s = (s * 64 * shade) >> 16;
    const int amp = p.noiseBase[k] + ((p.noiseSlope[k] * std::min(s, 255)) >> 8);
    const int out = s + p.offset[k] + ((noise * amp) >> 7) + ((pattern * p.patternAmp) >> 7);
    return uint8_t(std::clamp(out, 0, 255));
}

// Byte buffers 64-byte aligned, with room to start at an offset.
struct Aligned {
    // Up to 63 of the 128 spare bytes go into alignment, which leaves at least 65 for the offset.
    explicit Aligned(size_t n) : bytes(n + 128) {}
    // The outer % 64 turns a step of 64 into 0 when the data is already aligned; a remainder of 48
    // gives a step of 16. The pointer holds as long as the vector is neither resized nor
    // destroyed.
    uint8_t* at(size_t offset)
    {
        const auto base = reinterpret_cast<uintptr_t>(bytes.data());
        return bytes.data() + ((64 - base % 64) % 64) + offset;
    }
    std::vector<uint8_t> bytes;
};

} // namespace

class TestSensorKernel : public QObject
{
    Q_OBJECT

private slots:
    void sensorMatchesTheReference_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("flags"); // 1 noise, 2 pattern, 4 shade, 8 streamed
        QTest::addColumn<bool>("extreme");
        // Each count meets all 16 flag combinations, and the count of 7 carries the extreme
        // values.
        for (int blocks : {1, 2, 3, 6, 7, 81})
            for (int flags = 0; flags < 16; ++flags)
                QTest::addRow("%d blocks, flags %d", blocks, flags) << blocks << flags << (blocks == 7);
    }
    void sensorMatchesTheReference()
    {
        QFETCH(int, blocks);
        QFETCH(int, flags);
        QFETCH(bool, extreme);
        // Flags stay below 16, so every row has its own seed: 7 blocks with flags 3 use 115.
        std::mt19937 random(uint32_t(blocks * 16 + flags));
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        SensorPattern p;
        for (int k = 0; k < kBlockBytes; ++k) {
            // Extremes aim at overflow in narrow arithmetic: 255 * 32767 >> 8 is 32639, far above
            // the limit of 511, and offsets of 1024 either way push the sum out of the byte range.
            p.gain[k] = uint16_t(extreme ? (k % 2 ? 32767 : 0) : uniform(0, 2000));
            p.offset[k] = int16_t(extreme ? (k % 3 ? 1024 : -1024) : uniform(-40, 40));
            p.noiseBase[k] = int16_t(uniform(0, 127));
            p.noiseSlope[k] = int16_t(uniform(0, 128));
        }
        p.patternAmp = int16_t(extreme ? 255 : uniform(0, 255));
        const size_t bytes = size_t(blocks) * kBlockBytes;
        std::vector<uint8_t> in(bytes);
        std::vector<int8_t> noise(bytes), pattern(bytes);
        std::vector<uint16_t> shade(static_cast<size_t>(blocks));
        for (size_t i = 0; i < bytes; ++i) {
            in[i] = uint8_t(uniform(0, 255));
            noise[i] = int8_t(uniform(-127, 127));
            pattern[i] = int8_t(uniform(-127, 127));
        }
        // One value serves a whole block, unlike noise and pattern, which have one per byte.
        for (uint16_t& s : shade)
            s = uint16_t(uniform(0, 1024));
        const bool withNoise = flags & 1, withPattern = flags & 2, withShade = flags & 4, stream = flags & 8;

        Aligned out(bytes);
        // An offset of 16 from a 64-byte boundary is aligned for 16-byte stores but not for 32 or
        // 64, so wider forms cannot count on more.
        uint8_t* target = out.at(stream ? 16 : 5); // streamed rows are 16-byte aligned, others anywhere
        // A null pointer switches that input off.
        sensorBlocks(in.data(), target, blocks, p, withNoise ? noise.data() : nullptr,
                     withPattern ? pattern.data() : nullptr, withShade ? shade.data() : nullptr, stream);
        finishStreaming();
        for (size_t i = 0; i < bytes; ++i) {
            const int k = int(i % kBlockBytes);
            // Inputs switched off are replaced by values without effect: 0 for noise and pattern,
            // 1024 for shade.
            const uint8_t expected =
                referenceByte(in[i], k, p, withNoise ? noise[i] : 0, withPattern ? pattern[i] : 0,
                              withShade ? shade[i / kBlockBytes] : 1024);
            if (target[i] != expected)
                QFAIL(qPrintable(
                    QStringLiteral("byte %1: %2, expected %3").arg(i).arg(target[i]).arg(expected)));
        }
    }

    void blendMatchesTheReference()
    {
        std::mt19937 random(7);
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        std::vector<uint8_t> source(4096);
        for (uint8_t& v : source)
            v = uint8_t(uniform(0, 255));
        // Lengths lie at and around 16, 32, 64 and 128, where whole vectors give way to leftover
        // bytes. The farthest read, 3001 + 777, stays within the 4096 source bytes.
        for (int bytes : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 200, 777})
            for (int weight : {0, 4, 64, 124, 128}) {
                BlendRun run{source.data(),
                             source.data() + 1000,
                             source.data() + 2000 + 3,
                             source.data() + 3000 + 1,
                             weight,
                             6,
                             bytes};
                // The filler leaves 6 guard bytes before the run and 10 after it, which show any
                // write outside.
                std::vector<uint8_t> row(size_t(bytes) + 16, 0xA5);
                blendRuns(&run, 1, row.data());
                for (int j = 0; j < bytes; ++j) {
                    // The average rounds up: 10 and 13 give 12.
                    const int a = (run.a0[j] + run.a1[j] + 1) >> 1;
                    // Weight 0 yields a alone and 128 yields b exactly. Between them the shift
                    // rounds down: a = 100, b = 50 and weight 124 give 100 - 49 = 51.
                    const int b = weight ? (run.b0[j] + run.b1[j] + 1) >> 1 : a;
                    const int expected = a + (((b - a) * weight) >> 7);
                    QVERIFY2(
                        row[size_t(6 + j)] == expected,
                        qPrintable(
                            QStringLiteral("%1 bytes, weight %2, byte %3").arg(bytes).arg(weight).arg(j)));
                }
                for (int j = 0; j < 6; ++j) // nothing before the run's start
                    QCOMPARE(row[size_t(j)], uint8_t(0xA5));
                for (size_t j = size_t(6 + bytes); j < row.size(); ++j) // nor past its end
                    QCOMPARE(row[j], uint8_t(0xA5));
            }
    }
};

QTEST_APPLESS_MAIN(TestSensorKernel)
#include "tst_sensorkernel.moc"
