// The parameter operations of an open standard video-capture device, one per parameter and
// direction, over the capture port. The device kind decides how each is reached: kind 3
// through the standard properties, kind 4 through the register protocol (address on
// gamma, data on hue), kinds 5 and 6 through the command protocol (command on roll, data
// on zoom, range on hue and ids 10/11/12) plus standard properties they redefine.
// Statuses tell whether the device took the request; an operation that does not apply to
// the kind does nothing and answers false (value queries answer 0).
#pragma once

#include "captureport.h"

#include <QObject>
#include <QRect>

#include <memory>

class ZtSCMOS : public QObject
{
    Q_OBJECT

public:
    // The pause before each step of the command protocol, and before the direct reads of
    // kinds 5 and 6, in milliseconds.
    static constexpr int commandPauseMs = 2;
    static constexpr int directReadPauseMs = 5;

    ZtSCMOS(std::unique_ptr<capture::CaptureDevice> device, int kind, QObject* parent = nullptr);
    ~ZtSCMOS() override;

    int kind() const { return deviceKind; }
    capture::CaptureDevice* device() const { return port.get(); }

    bool probeAutoExposure();
    bool setAutoExposure(bool on);
    bool hasBacklightCompensation();
    bool setBacklightAuto();
    bool aeTargetRange(int& minimum, int& maximum, int& def);
    bool setAeTarget(int value);
    int exposure();
    QRect aeRect() const { return {}; }
    int gain();
    bool exposureRange(int& minimum, int& maximum, int& def);
    bool setExposure(int value);
    bool gainRange(int& minimum, int& maximum, int& def);
    bool setGain(int value);
    bool hasGain();
    bool isColorDevice();
    bool setWbMode(int mode);
    bool redGainRange(int& minimum, int& maximum, int& def);
    bool setRedGain(int value);
    int redGain();
    bool greenGainRange(int& minimum, int& maximum, int& def);
    bool setGreenGain(int value);
    int greenGain();
    bool blueGainRange(int& minimum, int& maximum, int& def);
    bool setBlueGain(int value);
    int blueGain();
    bool probeAutoWb();
    bool setAutoWb(int state);
    bool wbTempRange(int& minimum, int& maximum, int& def);
    bool setWbTemp(int value);
    int wbTemp();
    bool hasWbTemp();
    bool setWbRect(double x, double y, double width, double height);
    bool hueRange(int& minimum, int& maximum, int& def);
    bool setHue(int value);
    bool saturationRange(int& minimum, int& maximum, int& def);
    bool setSaturation(int value);
    bool brightnessRange(int& minimum, int& maximum, int& def);
    bool setBrightness(int value);
    bool contrastRange(int& minimum, int& maximum, int& def);
    bool setContrast(int value);
    bool gammaRange(int& minimum, int& maximum, int& def);
    bool setGamma(int value);
    int powerFrequency();
    bool setPowerFrequency(int code);
    bool setColorMode(int mode);
    bool probeFlip(int axis);
    bool setFlip(int axis, bool on);
    bool sharpnessRange(int& minimum, int& maximum, int& def);
    bool setSharpness(int value);
    bool denoiseRange(int& minimum, int& maximum, int& def);
    bool setDenoise(int value);

    // The register and command protocols, as the operations use them.
    bool readRegister(int address, int* value);
    bool writeRegister(int address, int value);
    bool writeCommand(int command, int value);
    bool readCommand(int command, int* value);
    bool commandRange(int command, int& minimum, int& maximum, int& def);

private:
    bool range(capture::PropertySet set, int id, int& minimum, int& maximum, int& def, int* caps = nullptr);
    int value(capture::PropertySet set, int id);
    bool set(capture::PropertySet set, int id, int value, int flags);
    bool commandKind() const { return deviceKind == 5 || deviceKind == 6; }
    bool modeTwoFollowUp(int value, bool written);
    static bool fixed(int& minimum, int& maximum, int& def, int lo, int hi, int d);
    struct Channel;
    static const Channel saturationChannel;
    static const Channel contrastChannel;
    static const Channel gammaChannel;
    static const Channel sharpnessChannel;
    bool channelRange(const Channel& channel, int& minimum, int& maximum, int& def);
    bool setChannel(const Channel& channel, int value);

    std::unique_ptr<capture::CaptureDevice> port;
    const int deviceKind;
    bool exposureCached = false;
    int cachedExposure[3] = {-1, -1, -1};
};
