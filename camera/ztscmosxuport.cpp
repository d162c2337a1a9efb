/*
 * Turns camera parameters into extension-unit transfers and back. A parameter call runs the model
 * hook first, then either handles the parameter itself or returns the hook's status. Control
 * values travel as one transfer, sensor registers as an address write followed by a data transfer,
 * and both end in query(). A device must be attached before any transfer, and the geometry set
 * before the exposure window can be sent or read, because the window is scaled by the stored frame
 * sizes.
 */
#include "ztscmosxuport.h"

#include "captureport.h"

#include <QUuid>

using namespace capture;

namespace {

// A GUID in the byte order of the device's descriptors: the first three fields
// little-endian, the last eight bytes as they stand.
QByteArray descriptorGuid(const char* text)
{
    const QUuid u(QString::fromLatin1(text));
    QByteArray b(16, 0);
    // Lowest byte first: a first field of 0x0FB885C3 is stored as C3 85 B8 0F.
    for (int i = 0; i < 4; ++i)
        b[i] = char((u.data1 >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i) {
        b[4 + i] = char((u.data2 >> (8 * i)) & 0xFF);
        b[6 + i] = char((u.data3 >> (8 * i)) & 0xFF);
    }
    for (int i = 0; i < 8; ++i)
        b[8 + i] = char(u.data4[i]);
    return b;
}

} // namespace

namespace xubytes {

int get16(const QByteArray& data, int offset)
{
    // The uint8_t casts stop a negative char from spreading its sign into the high byte. The
    // result is signed, so FF FF gives -1; callers that want 65535 cast it to uint16_t.
    return int16_t(uint16_t(uint8_t(data[offset])) | uint16_t(uint8_t(data[offset + 1])) << 8);
}

// Keeps the low 16 bits of value; data must already hold offset + 2 bytes.
void put16(QByteArray& data, int offset, int value)
{
    data[offset] = char(value & 0xFF);
    data[offset + 1] = char((value >> 8) & 0xFF);
}

QByteArray le16(int value)
{
    QByteArray b(2, 0);
    put16(b, 0, value);
    return b;
}

} // namespace xubytes

using namespace xubytes;

const QByteArray& ZTSCMOSXUPORT::controlUnitGuid()
{
    static const QByteArray guid = descriptorGuid("{0FB885C3-68C2-4547-90F7-8F47579D95FC}");
    return guid;
}

const QByteArray& ZTSCMOSXUPORT::registerUnitGuid()
{
    static const QByteArray guid = descriptorGuid("{63610682-5070-49AB-B8CC-B3855E8D221D}");
    return guid;
}

XuStatus ZTSCMOSXUPORT::query(const QByteArray& guid, int selector, bool write, QByteArray* data)
{
    if (!source)
        return XuStatus::Failed;
    // Noted before the call, which gets the buffer itself and may resize it.
    const int length = data->size();
    if (!source->extensionQuery(guid, selector, write ? XuSetCur : XuGetCur, data))
        return XuStatus::Failed;
    // A unit that answers another length than asked is not the unit this code knows.
    return data->size() == length ? XuStatus::Ok : XuStatus::InvalidArgument;
}

XuStatus ZTSCMOSXUPORT::readControl(int selector, QByteArray* data)
{
    return query(controlUnitGuid(), selector, false, data);
}

XuStatus ZTSCMOSXUPORT::writeControl(int selector, const QByteArray& data)
{
    // query() takes a writable buffer, so a copy keeps the caller's bytes unchanged.
    QByteArray copy = data;
    return query(controlUnitGuid(), selector, true, &copy);
}

XuStatus ZTSCMOSXUPORT::readRegister(int address, int bytes, int* value)
{
    // The register is selected by a transfer of its own, so no other register access may come
    // between this write and the data read. On failure *value stays untouched.
    QByteArray a = le16(address);
    const XuStatus s = query(registerUnitGuid(), bytes == 1 ? SelAddress8 : SelAddress16, true, &a);
    if (s != XuStatus::Ok)
        return s;
    QByteArray d(bytes, 0);
    const XuStatus r = query(registerUnitGuid(), bytes == 1 ? SelData8 : SelData16, false, &d);
    if (r != XuStatus::Ok)
        return r;
    *value = bytes == 1 ? uint8_t(d[0]) : uint16_t(get16(d, 0));
    return XuStatus::Ok;
}

XuStatus ZTSCMOSXUPORT::writeRegister(int address, int bytes, int value)
{
    QByteArray a = le16(address);
    const XuStatus s = query(registerUnitGuid(), bytes == 1 ? SelAddress8 : SelAddress16, true, &a);
    if (s != XuStatus::Ok)
        return s;
    // The value is cut to the register's width: 0x1FF written to an 8-bit register sends FF.
    QByteArray d = bytes == 1 ? QByteArray(1, char(value & 0xFF)) : le16(value);
    return query(registerUnitGuid(), bytes == 1 ? SelData8 : SelData16, true, &d);
}

XuStatus ZTSCMOSXUPORT::readReg8(int address, int* value)
{
    return readRegister(address, 1, value);
}

XuStatus ZTSCMOSXUPORT::readReg16(int address, int* value)
{
    return readRegister(address, 2, value);
}

XuStatus ZTSCMOSXUPORT::writeReg8(int address, int value)
{
    return writeRegister(address, 1, value);
}

XuStatus ZTSCMOSXUPORT::writeReg16(int address, int value)
{
    return writeRegister(address, 2, value);
}

void ZTSCMOSXUPORT::setGeometry(int w, int h, int maxW, int maxH, const QRect& window)
{
    width = w;
    height = h;
    maxWidth = maxW;
    maxHeight = maxH;
    // QRect's right() and bottom() are inclusive, so a window 100 pixels wide at left 0 stores 99
    // as its right edge.
    aeWindow[0] = int16_t(window.left());
    aeWindow[1] = int16_t(window.top());
    aeWindow[2] = int16_t(window.right());
    aeWindow[3] = int16_t(window.bottom());
    // Setting the bottom edge is what transmits all four, so it has to follow the stores above.
    setParam(AeBottom, aeWindow[3]);
}

XuStatus ZTSCMOSXUPORT::modelRange(int, int*, int*, int*)
{
    // This status reaches the caller for any parameter that the common switch does not handle
    // either.
    return XuStatus::InvalidArgument;
}

XuStatus ZTSCMOSXUPORT::modelSet(int, int)
{
    return XuStatus::InvalidArgument;
}

XuStatus ZTSCMOSXUPORT::modelGet(int, int*)
{
    return XuStatus::InvalidArgument;
}

XuStatus ZTSCMOSXUPORT::paramRange(int param, int* minimum, int* maximum, int* def)
{
    // Runs before the switch so that the fixed ranges below overwrite whatever the hook put into
    // the outputs.
    const XuStatus s = modelRange(param, minimum, maximum, def);
    auto fixed = [&](int lo, int hi, int d) {
        *minimum = lo;
        *maximum = hi;
        *def = d;
        return XuStatus::Ok;
    };
    switch (param) {
    case AeTarget:
        return fixed(16, 208, 48);
    case WbRed:
    case WbBlue:
        return fixed(0, 255, 128);
    case WbGreen:
        return fixed(0, 255, 64);
    default:
        return s;
    }
}

XuStatus ZTSCMOSXUPORT::setParam(int param, int value)
{
    // The hook sees each parameter, even the common ones, but its status counts only in the
    // default branch.
    const XuStatus s = modelSet(param, value);
    switch (param) {
    case AutoExposure:
        return writeControl(SelAutoExposure, QByteArray(1, char(value != 0 ? 1 : 0)));
    case AeTarget:
        return writeControl(SelAeTarget, le16(value));
    case AeLeft:
    case AeTop:
    case AeRight:
    case AeBottom: {
        const bool horizontal = param == AeLeft || param == AeRight;
        // An edge equal to the frame size is accepted. Until the geometry is set both sizes are 0,
        // so only 0 passes.
        if (value < 0 || value > (horizontal ? width : height))
            return XuStatus::InvalidArgument;
        aeWindow[param - AeLeft] = int16_t(value);
        // The first three edges are merely stored; a caller moving the window must set the bottom
        // last, or nothing is sent.
        if (param != AeBottom)
            return XuStatus::Ok;
        if (!hasGeometry())
            return XuStatus::Failed;
        QByteArray w(8, 0);
        // The device takes origin and size, not four edges. With a current width of 1920 and a
        // largest of 3840, left 480 and right 1440 become origin 960 and width 1920. Multiplying
        // before dividing keeps the fraction until the end.
        put16(w, 0, aeWindow[0] * maxWidth / width);
        put16(w, 2, aeWindow[1] * maxHeight / height);
        put16(w, 4, (aeWindow[2] - aeWindow[0]) * maxWidth / width);
        put16(w, 6, (aeWindow[3] - aeWindow[1]) * maxHeight / height);
        return writeControl(SelAeWindow, w);
    }
    case WbMode:
        // Writes the default gains of paramRange() and leaves the mode selector alone.
        if (value == 3) {
            QByteArray g(6, 0);
            put16(g, 0, 128);
            put16(g, 2, 64);
            put16(g, 4, 128);
            return writeControl(SelWbGains, g);
        }
        return writeControl(SelWbMode, QByteArray(1, char(value & 0xFF)));
    case WbRed:
    case WbGreen:
    case WbBlue: {
        // The three gains share one six-byte block, so it is read first to preserve the other two.
        // Red, green and blue sit at offsets 0, 2 and 4.
        QByteArray g(6, 0);
        const XuStatus r = readControl(SelWbGains, &g);
        if (r != XuStatus::Ok)
            return r;
        put16(g, 2 * (param - WbRed), value);
        return writeControl(SelWbGains, g);
    }
    default:
        return s;
    }
}

XuStatus ZTSCMOSXUPORT::getParam(int param, int* value)
{
    const XuStatus s = modelGet(param, value);
    switch (param) {
    case AutoExposure: {
        QByteArray b(1, 0);
        const XuStatus r = readControl(SelAutoExposure, &b);
        if (r == XuStatus::Ok)
            *value = uint8_t(b[0]);
        return r;
    }
    case AeTarget: {
        *value = 0;
        QByteArray b(2, 0);
        const XuStatus r = readControl(SelAeTarget, &b);
        if (r == XuStatus::Ok)
            *value = uint16_t(get16(b, 0));
        return r;
    }
    case AeLeft:
    case AeTop:
    case AeRight:
    case AeBottom: {
        // The largest sizes are divisors below, so zero must be ruled out first.
        if (!hasGeometry())
            return XuStatus::Failed;
        QByteArray b(8, 0);
        const XuStatus r = readControl(SelAeWindow, &b);
        if (r != XuStatus::Ok)
            return r;
        // Scales the device's own answer back instead of using aeWindow. Both directions truncate,
        // so an edge can come back one lower: at width 1920 of 2592, 101 is sent as 136 and reads
        // as 100.
        const int left = get16(b, 0) * width / maxWidth;
        const int top = get16(b, 2) * height / maxHeight;
        const int answers[4] = {left, top, left + get16(b, 4) * width / maxWidth,
                                top + get16(b, 6) * height / maxHeight};
        *value = int16_t(answers[param - AeLeft]);
        return XuStatus::Ok;
    }
    case WbMode: {
        QByteArray b(1, 0);
        const XuStatus r = readControl(SelWbMode, &b);
        if (r != XuStatus::Ok)
            return r;
        const int mode = uint8_t(b[0]);
        // Any other mode byte leaves *value as it was and still answers Ok, so the caller needs a
        // starting value of its own.
        if (mode == 0 || mode == 1)
            *value = mode;
        return XuStatus::Ok;
    }
    case WbRed:
    case WbGreen:
    case WbBlue: {
        QByteArray b(6, 0);
        const XuStatus r = readControl(SelWbGains, &b);
        if (r == XuStatus::Ok)
            *value = get16(b, 2 * (param - WbRed));
        return r;
    }
    default:
        return s;
    }
}
