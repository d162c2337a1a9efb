// An open standard video-capture device: its resolutions, streaming with frames handed on
// from the streaming thread, and one operation per parameter and
// direction, over the capture port. The device kind decides how each is reached: kind 3
// through the standard properties, kind 4 through the register protocol (address on
// gamma, data on hue), kinds 5 and 6 through the command protocol (command on roll, data
// on zoom, range on hue and ids 10/11/12) plus standard properties they redefine.
// Statuses tell whether the device took the request; an operation that does not apply to
// the kind does nothing and answers false (value queries answer 0).
#pragma once

#include "captureport.h"

#include <QObject>
#include <QList>
#include <QRect>
#include <QSize>

#include <memory>

class SensorProfile;
class ZTSCMOSXU;

class ZtSCMOS : public QObject
{
    Q_OBJECT

public:
    // The pause before each step of the command protocol, and before the direct reads of
    // kinds 5 and 6, in milliseconds.
    static constexpr int commandPauseMs = 2;
    static constexpr int directReadPauseMs = 5;

    ZtSCMOS(std::unique_ptr<capture::CaptureDevice> device, int kind, QObject* parent = nullptr);
    // The kind and the model's particulars are decided from the device path (its USB
    // identifiers), once.
    ZtSCMOS(std::unique_ptr<capture::CaptureDevice> device, const QString& path, QObject* parent = nullptr);
    ~ZtSCMOS() override;

    // Reads the resolutions and starts streaming the device's current format; false when
    // streaming does not start.
    bool openDevice();
    // Stops streaming and lets the device go; every later operation fails.
    void closeDevice();
    // Distinct sizes the device offers, in its order.
    QList<QSize> resolutionList() const { return resolutions; }
    // Switches to entry index and restarts streaming; false when no offer of that size is
    // taken (streaming goes on in the old format) or streaming does not restart.
    bool setResolution(int index);
    QSize frameSize() const;

    int kind() const { return deviceKind; }
    QString path() const { return devicePath; }
    // Kind-3 models with a sensor profile reach exposure, gain, automatic exposure and its
    // window, white balance and the flips through their extension units.
    bool hasSensorProfile() const;
    ZTSCMOSXU* extensionUnit() const;
    capture::CaptureDevice* device() const { return port.get(); }

    bool probeAutoExposure();
    bool setAutoExposure(bool on);
    bool hasBacklightCompensation();
    bool setBacklightAuto();
    bool aeTargetRange(int& minimum, int& maximum, int& def);
    bool setAeTarget(int value);
    int exposure();
    bool setAeRect(const QRect& rect);
    // A null rectangle without a sensor profile.
    QRect aeRect();
    int gain();
    bool exposureRange(int& minimum, int& maximum, int& def);
    bool setExposure(int value);
    bool gainRange(int& minimum, int& maximum, int& def);
    bool setGain(int value);
    bool hasGain();
    bool isColorDevice();
    bool setWbMode(int mode);
    bool resetWbGains();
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

signals:
    // One frame, 24-bit BGR bottom-up, on the streaming thread; valid until the receiver
    // returns, so a receiver connected directly copies it.
    void imageCome(void* data, int width, int height);
    // The device went away while streaming (on the streaming thread).
    void deviceRemoved();

private:
    bool startStream();
    bool get(capture::PropertySet set, int id, int* value, std::nullptr_t);
    bool range(capture::PropertySet set, int id, int& minimum, int& maximum, int& def, int* caps = nullptr);
    int value(capture::PropertySet set, int id);
    bool set(capture::PropertySet set, int id, int value, int flags);
    bool commandKind() const { return deviceKind == 5 || deviceKind == 6; }
    SensorProfile* xu() const;
    int xuValue(int param);
    bool xuRange(int param, int& minimum, int& maximum, int& def);
    bool xuSet(int param, int value);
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
    QVector<capture::CaptureFormat> formats;
    QList<QSize> resolutions;
    const QString devicePath;
    const int deviceKind;
    // The model's largest size is not usable: the list ends one entry earlier.
    const bool shortResolutionList = false;
    std::unique_ptr<SensorProfile> sensorProfile;
    bool exposureCached = false;
    int cachedExposure[3] = {-1, -1, -1};
};
