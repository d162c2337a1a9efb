/*
 * Turns exposure in us, gain in hundredths (100 is a gain of one) and flips into sensor register
 * values and back, with one class of formulas for each register layout. A caller gets a profile
 * from create and drives it through modelSet and modelGet, which pass the value on to the
 * profile's own setter or getter. Those work out a register value or a packed timing block and
 * hand it to r8, r16, w8, w16, readTiming or writeTiming, which repeat each access that succeeds.
 * Getters read the device afresh, and results are truncated, so a value read back can be slightly
 * below the one set.
 */
#include "sensorprofile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace xubytes;

// Leaves the calling function with the first status that is not Ok, so it fits only in functions
// that return XuStatus. The expression runs once, and steps already done before a failure stay
// done.
#define XU_TRY(expr)                                                                                         \
    do {                                                                                                     \
        const XuStatus status_ = (expr);                                                                     \
        if (status_ != XuStatus::Ok)                                                                         \
            return status_;                                                                                  \
    } while (0)

namespace {

// The second access runs only after a first one that succeeded, and its status is the one
// returned. The access must therefore bear repeating: a write sends the same value twice, and a
// read leaves the value of its second run.
template <typename F> XuStatus twice(F access)
{
    const XuStatus s = access();
    return s == XuStatus::Ok ? s : access();
}

// A conversion's result truncated toward zero, when it is a number an int holds.
bool truncated(double v, int* out)
{
    // The range is checked while the value is still a double, because converting a number outside
    // int is undefined in C++. On failure the output keeps what it held.
    if (!std::isfinite(v) || v < double(std::numeric_limits<int>::min()) ||
        v > double(std::numeric_limits<int>::max()))
        return false;
    *out = int(std::trunc(v));
    return true;
}

// Ends the getters whose formula gives a double: a result that no int can hold becomes
// InvalidArgument instead of a wrong number.
XuStatus answer(double v, int* out)
{
    return truncated(v, out) ? XuStatus::Ok : XuStatus::InvalidArgument;
}

// A field of the given bits at byte offset: low byte first, the top byte masked.
int getField(const QByteArray& d, int offset, int bytes, int bits)
{
    // The bytes 0x94 0x11 0x00 read as a 20-bit field give 0x1194, which is 4500. The cast to
    // uint8_t keeps a byte of 0x80 or more from spreading its sign over the higher bits.
    int64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= int64_t(uint8_t(d[offset + i])) << (8 * i);
    // With 20 bits in three bytes this drops the upper half of the third byte.
    return int(v & ((int64_t(1) << bits) - 1));
}

// The counterpart of getField, but without a mask: the value must already fit the field's bits,
// which the callers ensure by a cap or a check. The array must already reach to offset + bytes.
void putField(QByteArray& d, int offset, int bytes, int value)
{
    for (int i = 0; i < bytes; ++i)
        d[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// Takes 64 bits so that sums and shifts can be checked before they are narrowed to int.
bool fits(int64_t v, int64_t maximum)
{
    return v >= 0 && v <= maximum;
}

// What second holds depends on the maker: shutterTiming puts the shutter start there, lineTiming
// the line count.
struct Timing {
    int64_t frame;
    int64_t second; // the shutter start, or the line count
};

// Frame length and shutter start for a line count: a fixed frame while the lines fit in it,
// else a frame that grows with the lines (up to maxFrame) and the shutter at margin.
Timing shutterTiming(int64_t lines, int64_t frame, int64_t longAbove, int64_t margin, int64_t maxFrame)
{
    // Zero lines becomes the shortest exposure, a start one line before the end of the frame.
    if (lines == 0)
        return {frame, frame - 1};
    // Frame minus start is the line count in both remaining cases. With profile 2's numbers (4500,
    // 4490, 9), 1200 lines give frame 4500 and start 3300, while 5000 lines give 5009 and 9. Above
    // maxFrame - margin lines the exposure is silently capped rather than refused.
    if (lines > longAbove)
        return {std::min(lines + margin, maxFrame), margin};
    return {frame, frame - lines};
}

// Frame length and line count: a fixed frame for short exposures, else the lines plus a
// margin, both within 16 bits.
Timing lineTiming(int64_t lines, int64_t frame, int64_t shortBelow, int64_t margin)
{
    // At least one line is exposed, even for an exposure shorter than a line.
    if (lines == 0)
        return {frame, 1};
    // With profile 7's numbers (802, 798, 4) the cases meet without a jump: 797 lines use the
    // fixed frame of 802, and 798 lines give 798 + 4, again 802.
    if (lines < shortBelow)
        return {frame, lines};
    // The line count gives way so that the margin survives the cap: with a margin of 4, 65532
    // lines become frame 65535 and 65531 lines.
    if (lines + margin > 0xFFFF)
        return {0xFFFF, 0xFFFF - margin};
    return {lines + margin, lines};
}

} // namespace

// The caller owns the new profile and must test for null, the answer to a number outside 1 to 9.
std::unique_ptr<SensorProfile> SensorProfile::create(int number)
{
    switch (number) {
    case 1:
        return std::make_unique<SensorProfile1>();
    case 2:
        return std::make_unique<SensorProfile2>();
    case 3:
        return std::make_unique<SensorProfile3>();
    case 4:
        return std::make_unique<SensorProfile4>();
    case 5:
        return std::make_unique<SensorProfile5>();
    case 6:
        return std::make_unique<SensorProfile6>();
    case 7:
        return std::make_unique<SensorProfile7>();
    case 8:
        return std::make_unique<SensorProfile8>();
    case 9:
        return std::make_unique<SensorProfile9>();
    default:
        return nullptr;
    }
}

// Only exposure and gain have a range; for another parameter the three outputs stay untouched.
XuStatus SensorProfile::modelRange(int param, int* minimum, int* maximum, int* def)
{
    const Range* r = param == Exposure ? &exposureRange : param == Gain ? &gainRange : nullptr;
    if (!r)
        return XuStatus::NotImplemented;
    *minimum = r->minimum;
    *maximum = r->maximum;
    *def = r->def;
    return XuStatus::Ok;
}

// Flips count any nonzero value as on. The bool handed to setFlip picks the axis, true for
// vertical.
XuStatus SensorProfile::modelSet(int param, int value)
{
    switch (param) {
    case Exposure:
        return setExposure(value);
    case Gain:
        return setGain(value);
    case FlipVertical:
        return setFlip(true, value != 0);
    case FlipHorizontal:
        return setFlip(false, value != 0);
    default:
        return XuStatus::NotImplemented;
    }
}

XuStatus SensorProfile::modelGet(int param, int* value)
{
    switch (param) {
    case Exposure:
        return getExposure(value);
    case Gain:
        return getGain(value);
    case FlipVertical:
        return getFlip(true, value);
    case FlipHorizontal:
        return getFlip(false, value);
    default:
        return XuStatus::NotImplemented;
    }
}

XuStatus SensorProfile::r8(int address, int* value)
{
    return twice([&] { return readReg8(address, value); });
}

XuStatus SensorProfile::r16(int address, int* value)
{
    return twice([&] { return readReg16(address, value); });
}

XuStatus SensorProfile::w8(int address, int value)
{
    return twice([&] { return writeReg8(address, value); });
}

XuStatus SensorProfile::w16(int address, int value)
{
    return twice([&] { return writeReg16(address, value); });
}

// Each profile passes an array already sized to its own block: 6 bytes for profiles 2 and 4, 5 for
// profile 6, 4 for profiles 7 and 8, and 3 for profile 5.
XuStatus SensorProfile::readTiming(QByteArray* data)
{
    return twice([&] { return readControl(SelExposureTiming, data); });
}

// Frame length and shutter start or line count travel in one block, so they are not set by
// separate writes.
XuStatus SensorProfile::writeTiming(const QByteArray& data)
{
    return twice([&] { return writeControl(SelExposureTiming, data); });
}

XuStatus SensorProfile::getFlipBit(int address, int bit, int* on)
{
    int v = 0;
    XU_TRY(r16(address, &v));
    *on = (v >> bit) & 1;
    return XuStatus::Ok;
}

// Reads, changes and writes back, so the other flip survives as long as its bit is in keep. Bits
// outside keep are written as zero. With keep 0xB and bits 0x4, a register of 0x1A becomes 0x0A
// and, switched on, 0x0E.
XuStatus SensorProfile::setFlipBits(int address, int keep, int bits, bool on)
{
    int v = 0;
    XU_TRY(r16(address, &v));
    v &= keep;
    v = on ? v | bits : v & ~bits;
    return w16(address, v);
}

// The gain is scale / (scale - v) in hundredths, with v split over two registers. At scale 2048, v
// = 1024 gives 204800 / 1024 = 200.
XuStatus SensorProfile::getReciprocalGain(int lowAddress, int highAddress, int scale, int* g)
{
    int low = 0, high = 0;
    XU_TRY(r16(lowAddress, &low));
    XU_TRY(r16(highAddress, &high));
    // Registers past the sensor's bits would divide by zero or give a negative gain.
    const int v = high * 256 + low;
    if (v >= scale)
        return XuStatus::InvalidArgument;
    *g = 100 * scale / (scale - v);
    return XuStatus::Ok;
}

// Solves the same formula for v: at scale 2048 a gain of 300 gives 1365.3, cut to 1365 or 0x555,
// so 0x55 goes to the low register and 0x05 to the high one; it reads back as 299. A gain below
// 100 makes v negative and is refused, and testing g first keeps zero out of the division.
XuStatus SensorProfile::setReciprocalGain(int lowAddress, int highAddress, int scale, int g)
{
    int v = 0;
    if (g <= 0 || !truncated((1 - 100.0 / g) * scale, &v) || !fits(v, scale - 1))
        return XuStatus::InvalidArgument;
    XU_TRY(w16(lowAddress, v & 0xFF));
    // The mask follows the scale: three high bits for 2048, two for 1024.
    return w16(highAddress, (v >> 8) & ((scale - 1) >> 8));
}

// Profiles 1 and 3: exposure in lines of the line-length register, gain as a coarse step
// and a sixteenth fraction, both flips in one register mirrored into 0x2106.

SensorProfile1::SensorProfile1() : SensorProfile({100, 1000000, 10000}, {100, 500, 100}) {}

// A line's duration depends on the line-length register, so both directions read it each time.
// With a line length of 1000, an exposure of 10000 is stored as 3826 lines and read back as 9998.
XuStatus SensorProfile1::getExposure(int* us)
{
    int lineLength = 0, lines = 0;
    XU_TRY(r16(0x300C, &lineLength));
    XU_TRY(r16(0x3012, &lines));
    return answer(lines * double(lineLength) * 0.5 / 191.325, us);
}

XuStatus SensorProfile1::setExposure(int us)
{
    int lineLength = 0;
    XU_TRY(r16(0x300C, &lineLength));
    // A line length below 2 would divide by zero.
    const int half = lineLength / 2;
    int lines = 0;
    if (half == 0 || us < 0 || !truncated(us * 191.325 / half, &lines) || !fits(lines, 0xFFFF))
        return XuStatus::InvalidArgument;
    return w16(0x3012, lines);
}

XuStatus SensorProfile1::getGain(int* g)
{
    int v = 0;
    XU_TRY(r16(0x305E, &v));
    // Bits 4 to 6 hold the whole gain minus one, and the low four bits its sixteenths: 0x2018
    // gives 1 + 1 + 0.5, so 250.
    return answer((((v >> 4) & 7) + 1 + (v & 15) * 0.0625) * 100, g);
}

XuStatus SensorProfile1::setGain(int g)
{
    const double x = g / 100.0 - 1;
    if (x < 0)
        return XuStatus::InvalidArgument;
    const int whole = int(x);
    // The 0x200 ends up as bit 13 of the register, which getGain masks away. A gain of 250 splits
    // into whole 1 and fraction 0.5, giving 0x2010 | 8 = 0x2018.
    const int64_t v = (int64_t(whole | 0x200) << 4) | int((x - whole) * 16);
    if (!fits(v, 0xFFFF))
        return XuStatus::InvalidArgument;
    return w16(0x305E, int(v));
}

XuStatus SensorProfile1::getFlip(bool vertical, int* on)
{
    return getFlipBit(0x301D, vertical ? 9 : 8, on);
}

XuStatus SensorProfile1::setFlip(bool vertical, bool on)
{
    int v = 0;
    XU_TRY(r16(0x301D, &v));
    v &= 0x300;
    const int bit = vertical ? 0x200 : 0x100;
    v = on ? v | bit : v & ~bit;
    // A failed flip write ends the call here unless mirrorsAfterFailure asks for the mirror write
    // all the same; the flip's failure is still what is returned.
    const XuStatus flip = w16(0x301D, v);
    if (flip != XuStatus::Ok && !mirrorsAfterFailure())
        return flip;
    // Shifting by 8 moves the two flip bits down to bits 0 and 1, so both flips on, 0x300, is
    // mirrored as 3.
    const XuStatus mirror = w8(0x2106, v >> 8);
    return flip != XuStatus::Ok ? flip : mirror;
}

// Profile 2: exposure as frame length and shutter start (20 bits each), gain in
// 0.15 dB steps over two registers, one register per flip.

SensorProfile2::SensorProfile2() : SensorProfile({100, 2000000, 10000}, {100, 5000, 100}) {}

XuStatus SensorProfile2::getExposure(int* us)
{
    QByteArray d(6, 0);
    XU_TRY(readTiming(&d));
    // The start is in bytes 0 to 2 and the frame in bytes 3 to 5. A start past the frame's end
    // gives no exposure and is reported as InvalidArgument.
    const int64_t lines = int64_t(getField(d, 3, 3, 20)) - getField(d, 0, 3, 20);
    if (lines < 0)
        return XuStatus::InvalidArgument;
    return answer(double(lines * 550 / 66), us);
}

XuStatus SensorProfile2::setExposure(int us)
{
    if (us < 0)
        return XuStatus::InvalidArgument;
    // An exposure of 10000 is 1200 lines, so start 3300 and frame 4500 are written, and 1200 * 550
    // / 66 reads back as 10000. The product is taken in 64 bits so a large us cannot overflow.
    const Timing t = shutterTiming(int64_t(us) * 66 / 550, 4500, 4490, 9, 0xFFFFF);
    QByteArray d(6, 0);
    putField(d, 0, 3, int(t.second));
    putField(d, 3, 3, int(t.frame));
    return writeTiming(d);
}

XuStatus SensorProfile2::getGain(int* g)
{
    int low = 0, high = 0;
    XU_TRY(r16(0x30E8, &low));
    XU_TRY(r16(0x30E9, &high));
    return answer(std::pow(10.0, (high * 256.0 + low) * 3 / 200) * 100, g);
}

XuStatus SensorProfile2::setGain(int g)
{
    int x = 0;
    // A gain of 200 gives 20.07, stored as 20 and read back as 199. Gains of 97 to 99 truncate to
    // step 0 and pass; lower ones become negative and are refused.
    if (g <= 0 || !truncated(std::log10(g / 100.0) * 200 / 3, &x) || !fits(x, 0x7FF))
        return XuStatus::InvalidArgument;
    XU_TRY(w16(0x30E8, x & 0xFF));
    return w16(0x30E9, (x >> 8) & 7);
}

XuStatus SensorProfile2::getFlip(bool vertical, int* on)
{
    return getFlipBit(vertical ? 0x304F : 0x304E, 0, on);
}

XuStatus SensorProfile2::setFlip(bool vertical, bool on)
{
    const int address = vertical ? 0x304F : 0x304E;
    int old = 0;
    XU_TRY(r16(address, &old));
    XU_TRY(w16(address, on ? 1 : 0));
    if (!vertical)
        return XuStatus::Ok;
    // The vertical flip changes two more registers along with its own. An error from here on comes
    // after the flip bit itself was written.
    XU_TRY(w16(0x3081, on ? 254 : 2));
    return w16(0x3083, on ? 254 : 2);
}

// Profile 4: exposure as frame length and shutter start (18 bits each), gain in 0.15 dB
// steps, both flips in one register.

SensorProfile4::SensorProfile4() : SensorProfile({100, 2000000, 10000}, {100, 3000, 100}) {}

XuStatus SensorProfile4::getExposure(int* us)
{
    QByteArray d(6, 0);
    XU_TRY(readTiming(&d));
    // The extra one matches the setter's short case, where start is 1124 - lines in a frame of
    // 1125: 436 lines give start 688, and 1125 - 688 - 1 is 436 again.
    const int64_t lines = int64_t(getField(d, 3, 3, 18)) - getField(d, 0, 3, 18) - 1;
    if (lines < 0)
        return XuStatus::InvalidArgument;
    return answer(lines * 2200 / 96.098, us);
}

XuStatus SensorProfile4::setExposure(int us)
{
    int lines = 0;
    if (us < 0 || !truncated(us * 96.098 / 2200, &lines))
        return XuStatus::InvalidArgument;
    // Up to 1117 lines fit the fixed frame; above that the frame grows and the start stays at 8.
    // Unlike shutterTiming, an exposure whose frame would pass 18 bits is refused, not capped.
    int64_t frame = 1125, start;
    if (lines == 0) {
        start = 1123;
    } else if (lines > 1117) {
        frame = int64_t(lines) + 8;
        start = 8;
    } else {
        start = 1124 - lines;
    }
    if (!fits(frame, 0x3FFFF))
        return XuStatus::InvalidArgument;
    QByteArray d(6, 0);
    putField(d, 0, 3, int(start));
    putField(d, 3, 3, int(frame));
    return writeTiming(d);
}

XuStatus SensorProfile4::getGain(int* g)
{
    int v = 0;
    XU_TRY(r16(0x3014, &v));
    return answer(std::pow(10.0, (v & 0xFF) * 3.0 / 200) * 100, g);
}

XuStatus SensorProfile4::setGain(int g)
{
    int v = 0;
    if (g <= 0 || !truncated(std::log10(g / 100.0) * 200 / 3, &v) || !fits(v, 0xFF))
        return XuStatus::InvalidArgument;
    return w16(0x3014, v);
}

XuStatus SensorProfile4::getFlip(bool vertical, int* on)
{
    return getFlipBit(0x3007, vertical ? 0 : 1, on);
}

XuStatus SensorProfile4::setFlip(bool vertical, bool on)
{
    return setFlipBits(0x3007, 0x3, vertical ? 0x1 : 0x2, on);
}

// Profiles 5 and 9: exposure as a 16-bit line count spread over three bytes, gain as a
// coarse band and a fine step, both flips in one register (two bits each).

SensorProfile5::SensorProfile5() : SensorProfile({100, 2000000, 10000}, {100, 1500, 100}) {}

XuStatus SensorProfile5::getExposure(int* us)
{
    QByteArray d(3, 0);
    XU_TRY(readTiming(&d));
    // The 16 bits lie across the bytes as 4, 8 and 4: the low half of the first, the whole second
    // and the high half of the third. 0x00 0x2A 0x30 is 0x2A3, or 675 lines, an exposure of 10000.
    const int lines = (uint8_t(d[0]) & 0xF) << 12 | uint8_t(d[1]) << 4 | uint8_t(d[2]) >> 4;
    return answer(lines * 0.5 * 2200 / 74.25, us);
}

XuStatus SensorProfile5::setExposure(int us)
{
    int lines = 0;
    if (!truncated(us * 74.25 * 2 / 2200, &lines))
        return XuStatus::InvalidArgument;
    // Exposures under one line, negative ones included, become one line.
    lines = std::max(lines, 1);
    if (!fits(lines, 0xFFFF))
        return XuStatus::InvalidArgument;
    QByteArray d(3, 0);
    d[0] = char((lines >> 12) & 0xF);
    d[1] = char((lines >> 4) & 0xFF);
    d[2] = char((lines & 0xF) << 4);
    return writeTiming(d);
}

XuStatus SensorProfile5::getGain(int* g)
{
    int coarse = 0, fine = 0;
    XU_TRY(r16(0x3E08, &coarse));
    XU_TRY(r16(0x3E09, &fine));
    // The coarse values 3, 7, 15 and 31 start bands at 100, 200, 400 and 800, and the fine step
    // counts from 32 within each. Another coarse value has no formula here and is an error.
    switch (coarse) {
    case 3:
        return answer((fine - 32) * 3.1 + 100, g);
    case 7:
        return answer((fine - 32) * 6.3 + 200, g);
    case 15:
        return answer((fine - 32) * 13.0 + 400, g);
    case 31:
        return answer((fine - 32) * 25.0 + 800, g);
    default:
        return XuStatus::InvalidArgument;
    }
}

XuStatus SensorProfile5::setGain(int g)
{
    int coarse;
    double fine;
    // Chooses the band first, as the size of a fine step depends on it. A gain of 300 falls in
    // band 7 with step 100 / 6.3 + 32, cut to 47, which reads back as 294.
    if (g < 200) {
        coarse = 3;
        fine = (g - 100) / 3.1 + 32;
    } else if (g < 400) {
        coarse = 7;
        fine = (g - 200) / 6.3 + 32;
    } else if (g < 800) {
        coarse = 15;
        fine = (g - 400) / 13.0 + 32;
    } else {
        coarse = 31;
        fine = (g - 800) / 25.0 + 32;
    }
    int step = 0;
    if (!truncated(fine, &step))
        return XuStatus::InvalidArgument;
    XU_TRY(w16(0x3E08, coarse));
    return w16(0x3E09, step & 0xFF);
}

XuStatus SensorProfile5::getFlip(bool vertical, int* on)
{
    return getFlipBit(0x3221, vertical ? 6 : 2, on);
}

XuStatus SensorProfile5::setFlip(bool vertical, bool on)
{
    // Both bits of an axis are switched together, while getFlip looks only at the upper one of the
    // pair.
    return setFlipBits(0x3221, 0xFF, vertical ? 0x60 : 0x06, on);
}

// Profile 6: exposure as shutter start (16 bits) and frame length (20 bits), gain as
// 2048 / (2048 - v), a vertical flip only.

SensorProfile6::SensorProfile6() : SensorProfile({100, 2000000, 10000}, {100, 5000, 100}) {}

XuStatus SensorProfile6::getExposure(int* us)
{
    QByteArray d(5, 0);
    XU_TRY(readTiming(&d));
    const int64_t lines = int64_t(getField(d, 2, 3, 20)) - getField(d, 0, 2, 16);
    if (lines < 0)
        return XuStatus::InvalidArgument;
    return answer(double(lines * 264 / 36), us);
}

XuStatus SensorProfile6::setExposure(int us)
{
    if (us < 0)
        return XuStatus::InvalidArgument;
    // An exposure of 10000 becomes 1363 lines and start 3187. The start fits its two bytes because
    // it stays below the fixed frame of 4550.
    const Timing t = shutterTiming(int64_t(us) * 36 / 264, 4550, 4537, 12, 0xFFFFF);
    QByteArray d(5, 0);
    putField(d, 0, 2, int(t.second));
    putField(d, 2, 3, int(t.frame));
    return writeTiming(d);
}

XuStatus SensorProfile6::getGain(int* g)
{
    return getReciprocalGain(0x300A, 0x300B, 2048, g);
}

XuStatus SensorProfile6::setGain(int g)
{
    return setReciprocalGain(0x300A, 0x300B, 2048, g);
}

XuStatus SensorProfile6::getFlip(bool vertical, int* on)
{
    // The horizontal flip is turned down before the device is touched, here and in setFlip.
    if (!vertical)
        return XuStatus::NotImplemented;
    return getFlipBit(0x301A, 0, on);
}

XuStatus SensorProfile6::setFlip(bool vertical, bool on)
{
    if (!vertical)
        return XuStatus::NotImplemented;
    return setFlipBits(0x301A, 0x3, 0x1, on);
}

// Profile 7: exposure as frame length and line count (16 bits each), gain in sixteenths,
// both flips in one register.

SensorProfile7::SensorProfile7() : SensorProfile({100, 2000000, 10000}, {100, 1500, 100}) {}

XuStatus SensorProfile7::getExposure(int* us)
{
    QByteArray d(4, 0);
    XU_TRY(readTiming(&d));
    // Only the line count matters for the exposure; the frame length in bytes 0 and 1 is ignored.
    return answer(double(int64_t(getField(d, 2, 2, 16)) * 1478 / 36), us);
}

XuStatus SensorProfile7::setExposure(int us)
{
    if (us < 0)
        return XuStatus::InvalidArgument;
    const Timing t = lineTiming(int64_t(us) * 36 / 1478, 802, 798, 4);
    QByteArray d(4, 0);
    putField(d, 0, 2, int(t.frame));
    putField(d, 2, 2, int(t.second));
    return writeTiming(d);
}

XuStatus SensorProfile7::getGain(int* g)
{
    int v = 0;
    XU_TRY(r16(0x350B, &v));
    *g = (v / 16) * 100 + (v & 15) * 100 / 16;
    return XuStatus::Ok;
}

XuStatus SensorProfile7::setGain(int g)
{
    if (g < 0)
        return XuStatus::InvalidArgument;
    // Whole hundreds and the rest are converted apart, in integers: 250 gives 2 * 16 + 8 = 40. The
    // rest is cut to a sixteenth, so 130 is stored as 20 and read back as 125.
    const int64_t v = int64_t(g / 100) * 16 + ((g % 100) * 16) / 100;
    if (!fits(v, 0xFFFF))
        return XuStatus::InvalidArgument;
    return w16(0x350B, int(v));
}

XuStatus SensorProfile7::getFlip(bool vertical, int* on)
{
    return getFlipBit(0x3820, vertical ? 2 : 3, on);
}

XuStatus SensorProfile7::setFlip(bool vertical, bool on)
{
    const int bit = vertical ? 0x4 : 0x8;
    const int other = vertical ? 0x8 : 0x4;
    // The keep mask holds the other flip and the two lowest bits; this flip's own bit may be left
    // out, since it is set or cleared anyway.
    return setFlipBits(0x3820, 0x3 | other, bit, on);
}

// Profile 8: exposure as frame length and line count (16 bits each), gain as
// 1024 / (1024 - v), flips in a 16-bit register and the 8-bit mirror register.

SensorProfile8::SensorProfile8() : SensorProfile({100, 2000000, 10000}, {100, 5000, 100}) {}

XuStatus SensorProfile8::getExposure(int* us)
{
    QByteArray d(4, 0);
    XU_TRY(readTiming(&d));
    return answer(double(int64_t(getField(d, 2, 2, 16)) * 13500 / 840), us);
}

XuStatus SensorProfile8::setExposure(int us)
{
    if (us < 0)
        return XuStatus::InvalidArgument;
    // An exposure of 50000 is 3111 lines, past the fixed frame, so the frame becomes 3133.
    const Timing t = lineTiming(int64_t(us) * 840 / 13500, 3100, 3078, 22);
    QByteArray d(4, 0);
    putField(d, 0, 2, int(t.frame));
    putField(d, 2, 2, int(t.second));
    return writeTiming(d);
}

XuStatus SensorProfile8::getGain(int* g)
{
    // The low byte sits at the higher address here, the reverse of profile 6, so the order of the
    // two arguments matters.
    return getReciprocalGain(0x205, 0x204, 1024, g);
}

XuStatus SensorProfile8::setGain(int g)
{
    return setReciprocalGain(0x205, 0x204, 1024, g);
}

XuStatus SensorProfile8::getFlip(bool vertical, int* on)
{
    return getFlipBit(0x101, vertical ? 9 : 8, on);
}

XuStatus SensorProfile8::setFlip(bool vertical, bool on)
{
    int flips = 0, mirror = 0;
    // Both registers are read before either is written, so a failed read leaves the device
    // unchanged.
    XU_TRY(r16(0x101, &flips));
    XU_TRY(r8(0x2106, &mirror));
    flips &= 0x3;
    const int bit = vertical ? 0x2 : 0x1;
    flips = on ? flips | bit : flips & ~bit;
    // The two mirror bits work in opposite senses: bit 1 is set while the vertical flip is on, bit
    // 0 is cleared while the horizontal one is on. From a mirror value of 1, horizontal on gives 0
    // and off gives 1 again.
    if (vertical)
        mirror = on ? mirror | 0x2 : mirror & 0x1;
    else
        mirror = on ? mirror & 0x2 : mirror | 0x1;
    XU_TRY(w16(0x101, flips));
    return w8(0x2106, mirror);
}

#undef XU_TRY
