// The extension units of the maker's video-capture cameras, as the device object reaches
// them: a range, a setter and a getter per parameter, each answering a status. The three
// model hooks are where a sensor profile adds its sensor's registers and conversions; the
// common parameters (automatic exposure, its target and window, white balance) are answered
// after the hook.
#pragma once

enum class XuStatus { Ok, Failed, InvalidArgument, NotImplemented };

class ZTSCMOSXU
{
public:
    // The parameters, as the device object asks for them.
    enum Param {
        Gain = 5,         // hundredths (100 = 1.00x)
        Exposure = 6,     // microseconds
        AutoExposure = 7, // 0 off, 1 on
        AeTarget = 8,     // device units
        AeLeft = 9,       // automatic-exposure window in current-frame pixels
        AeTop = 10,
        AeRight = 11,
        AeBottom = 12,
        WbMode = 13, // 0 off, 1 automatic; writing 3 resets the three gains
        WbRed = 18,  // white-balance gains in device units
        WbGreen = 19,
        WbBlue = 20,
        FlipVertical = 21, // 0 or 1
        FlipHorizontal = 22,
    };

    virtual ~ZTSCMOSXU();

    virtual XuStatus paramRange(int param, int* minimum, int* maximum, int* def) = 0;
    virtual XuStatus setParam(int param, int value) = 0;
    virtual XuStatus getParam(int param, int* value) = 0;

    virtual XuStatus modelRange(int param, int* minimum, int* maximum, int* def) = 0;
    virtual XuStatus modelSet(int param, int value) = 0;
    virtual XuStatus modelGet(int param, int* value) = 0;
};
