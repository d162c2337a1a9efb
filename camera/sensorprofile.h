// The sensor profiles of the maker's video-capture models: each adds its image sensor's
// exposure time, gain and flips to the extension units, through the sensor's registers or
// the control unit's exposure-timing selector. A failed device access is repeated once; a
// second failure ends the operation with that status. A value that a conversion cannot
// represent (a register that would divide by zero, a result outside its field) fails
// instead of reaching the device or the caller.
#pragma once

#include "ztscmosxuport.h"

#include <memory>

class SensorProfile : public ZTSCMOSXUPORT
{
public:
    struct Range {
        int minimum;
        int maximum;
        int def;
    };

    // The profile of model number 1 to 9; null for any other number.
    static std::unique_ptr<SensorProfile> create(int number);

    XuStatus modelRange(int param, int* minimum, int* maximum, int* def) override;
    XuStatus modelSet(int param, int value) override;
    XuStatus modelGet(int param, int* value) override;

protected:
    SensorProfile(Range exposure, Range gain) : exposureRange(exposure), gainRange(gain) {}

    virtual XuStatus getExposure(int* microseconds) = 0;
    virtual XuStatus setExposure(int microseconds) = 0;
    virtual XuStatus getGain(int* hundredths) = 0;
    virtual XuStatus setGain(int hundredths) = 0;
    virtual XuStatus getFlip(bool vertical, int* on) = 0;
    virtual XuStatus setFlip(bool vertical, bool on) = 0;

    // Device accesses, each repeated once when it fails.
    XuStatus r8(int address, int* value);
    XuStatus r16(int address, int* value);
    XuStatus w8(int address, int value);
    XuStatus w16(int address, int value);
    XuStatus readTiming(QByteArray* data);
    XuStatus writeTiming(const QByteArray& data);

    // Flips held as bits of one 16-bit register: read it, keep the bits in keep, set or
    // clear bits and write it back.
    XuStatus getFlipBit(int address, int bit, int* on);
    XuStatus setFlipBits(int address, int keep, int bits, bool on);
    // Gain as scale / (scale - v) with v split over a low and a high register.
    XuStatus getReciprocalGain(int lowAddress, int highAddress, int scale, int* hundredths);
    XuStatus setReciprocalGain(int lowAddress, int highAddress, int scale, int hundredths);

private:
    const Range exposureRange;
    const Range gainRange;
};

class SensorProfile1 : public SensorProfile
{
public:
    SensorProfile1();

protected:
    XuStatus getExposure(int* microseconds) override;
    XuStatus setExposure(int microseconds) override;
    XuStatus getGain(int* hundredths) override;
    XuStatus setGain(int hundredths) override;
    XuStatus getFlip(bool vertical, int* on) override;
    XuStatus setFlip(bool vertical, bool on) override;
    // Whether the mirror register is written after the flip register failed.
    virtual bool mirrorsAfterFailure() const { return true; }
};

// As profile 1, but the mirror register follows only a successful flip write.
class SensorProfile3 : public SensorProfile1
{
protected:
    bool mirrorsAfterFailure() const override { return false; }
};

#define SENSOR_PROFILE_CLASS(Name)                                                                           \
    class Name : public SensorProfile                                                                        \
    {                                                                                                        \
    public:                                                                                                  \
        Name();                                                                                              \
                                                                                                             \
    protected:                                                                                               \
        XuStatus getExposure(int* microseconds) override;                                                    \
        XuStatus setExposure(int microseconds) override;                                                     \
        XuStatus getGain(int* hundredths) override;                                                          \
        XuStatus setGain(int hundredths) override;                                                           \
        XuStatus getFlip(bool vertical, int* on) override;                                                   \
        XuStatus setFlip(bool vertical, bool on) override;                                                   \
    };

SENSOR_PROFILE_CLASS(SensorProfile2)
SENSOR_PROFILE_CLASS(SensorProfile4)
SENSOR_PROFILE_CLASS(SensorProfile5)
SENSOR_PROFILE_CLASS(SensorProfile6)
SENSOR_PROFILE_CLASS(SensorProfile7)
SENSOR_PROFILE_CLASS(SensorProfile8)

#undef SENSOR_PROFILE_CLASS

// Profile 9 is the same sensor as profile 5.
class SensorProfile9 : public SensorProfile5
{
};
