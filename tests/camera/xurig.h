// A simulated device with the two extension units of the maker's cameras: the control
// unit as a register file of the selectors' lengths, and a sensor's registers behind the
// register unit.
#pragma once

#include "simulatedcaptureport.h"
#include "ztscmosxuport.h"

#include <QRegularExpression>
#include <QStringList>

#include <memory>

struct XuRig {
    SimulatedCapturePort port;
    std::unique_ptr<capture::CaptureDevice> device;

    static SimulatedDeviceProfile profile(int timingBytes = 6)
    {
        SimulatedDeviceProfile p;
        p.info.node = "sim0";
        p.info.name = "Sim";
        p.formats = {{capture::FormatRgb24, 16, 8}};
        auto& control = p.extensionUnits[ZTSCMOSXUPORT::controlUnitGuid()];
        control[6] = QByteArray(1, 0);
        control[7] = QByteArray(2, 0);
        control[8] = QByteArray(8, 0);
        control[9] = QByteArray(1, 0);
        control[10] = QByteArray(6, 0);
        control[13] = QByteArray(timingBytes, 0);
        p.sensorUnit = ZTSCMOSXUPORT::registerUnitGuid();
        return p;
    }

    explicit XuRig(const SimulatedDeviceProfile& p = profile())
    {
        port.addDevice(p);
        device = port.openDevice("sim0");
        port.clearRequests();
    }

    QByteArray control(int selector) const
    {
        return port.extensionValue("sim0", ZTSCMOSXUPORT::controlUnitGuid(), selector);
    }
    void setControl(int selector, const QByteArray& bytes)
    {
        port.setExtensionValue("sim0", ZTSCMOSXUPORT::controlUnitGuid(), selector, bytes);
    }
    int reg(int address) const { return port.sensorRegister("sim0", address); }
    void setReg(int address, int value) { port.setSensorRegister("sim0", address, value); }

    // The extension-unit requests since the last call, as "c 6 set" / "r 5 get" (unit,
    // selector, direction).
    QStringList transcript()
    {
        const QString c = QString::fromLatin1(ZTSCMOSXUPORT::controlUnitGuid().toHex());
        const QString r = QString::fromLatin1(ZTSCMOSXUPORT::registerUnitGuid().toHex());
        QStringList out;
        for (QString t : port.requestTexts()) {
            if (!t.startsWith("xu "))
                continue;
            t.replace(c, "c").replace(r, "r");
            t.replace(QRegularExpression(" 01$"), " set").replace(QRegularExpression(" 81$"), " get");
            out << t.mid(3);
        }
        port.clearRequests();
        return out;
    }
};
