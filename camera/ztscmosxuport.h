// The extension units over the capture port: the control unit (automatic exposure, its
// target and window, white-balance mode and gains, the sensor's exposure timing) and the
// register unit (an address selector and a data selector each for 8- and 16-bit sensor
// registers), both chosen by GUID. Values on the wire are little-endian. The geometry (the
// current and the largest frame size) converts the automatic-exposure window between
// current-frame pixels and sensor pixels.
#pragma once

#include "ztscmosxu.h"

#include <QByteArray>
#include <QRect>

#include <cstdint>

namespace capture {
class CaptureDevice;
}

class ZTSCMOSXUPORT : public ZTSCMOSXU
{
public:
    // Selectors of the two units.
    enum ControlSelector {
        SelAutoExposure = 6,
        SelAeTarget = 7,
        SelAeWindow = 8,
        SelWbMode = 9,
        SelWbGains = 10,
        SelExposureTiming = 13,
    };
    enum RegisterSelector { SelAddress8 = 2, SelData8 = 3, SelAddress16 = 4, SelData16 = 5 };

    // The two units' GUIDs as they appear in the device's descriptors.
    static const QByteArray& controlUnitGuid();
    static const QByteArray& registerUnitGuid();

    ZTSCMOSXUPORT() = default;

    // Requests go to this device from now on; null detaches (every request then fails).
    void attach(capture::CaptureDevice* device) { source = device; }
    bool attached() const { return source != nullptr; }

    // The current frame size, the largest width and height the device offers and the
    // automatic-exposure window, which is sent to the device.
    void setGeometry(int width, int height, int maxWidth, int maxHeight, const QRect& window);

    XuStatus paramRange(int param, int* minimum, int* maximum, int* def) override;
    XuStatus setParam(int param, int value) override;
    XuStatus getParam(int param, int* value) override;

    // Without a sensor the model hooks answer nothing.
    XuStatus modelRange(int param, int* minimum, int* maximum, int* def) override;
    XuStatus modelSet(int param, int value) override;
    XuStatus modelGet(int param, int* value) override;

    XuStatus readReg8(int address, int* value);
    XuStatus readReg16(int address, int* value);
    XuStatus writeReg8(int address, int value);
    XuStatus writeReg16(int address, int value);
    // A control-unit selector read into data (its size is the request's length) or written.
    XuStatus readControl(int selector, QByteArray* data);
    XuStatus writeControl(int selector, const QByteArray& data);

protected:
    int width = 0;
    int height = 0;
    int maxWidth = 0;
    int maxHeight = 0;
    int16_t aeWindow[4] = {0, 0, 0, 0}; // left, top, right, bottom

private:
    bool hasGeometry() const { return width > 0 && height > 0 && maxWidth > 0 && maxHeight > 0; }
    XuStatus query(const QByteArray& guid, int selector, bool write, QByteArray* data);
    XuStatus readRegister(int address, int bytes, int* value);
    XuStatus writeRegister(int address, int bytes, int value);

    capture::CaptureDevice* source = nullptr;
};

// Little-endian packing shared by the units and the sensor profiles.
namespace xubytes {
int get16(const QByteArray& data, int offset);
void put16(QByteArray& data, int offset, int value);
QByteArray le16(int value);
} // namespace xubytes
