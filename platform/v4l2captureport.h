// The capture port over the kernel's video-capture interface: devices from the sysfs
// video4linux class (capture nodes only), formats and sizes from the driver, memory-mapped
// streaming on a thread of its own, YUYV and MJPEG frames turned into bottom-up BGR, the
// property ids mapped onto the driver's controls and extension units reached by GUID.
#pragma once

#include "captureport.h"

class V4l2System;

class V4l2CapturePort final : public capture::CapturePort
{
public:
    // The streaming thread checks for a stop or a vanished device at least this often.
    static constexpr int pollPeriodMs = 100;

    // sysfsRoot holds "class/video4linux"; device nodes are opened under devRoot.
    V4l2CapturePort(capture::MjpegDecoderEntries decoder, V4l2System& system,
                    const QString& sysfsRoot = QStringLiteral("/sys"),
                    const QString& devRoot = QStringLiteral("/dev"));

    QVector<capture::CaptureDeviceInfo> devices() override;
    std::unique_ptr<capture::CaptureDevice> openDevice(const QString& node) override;

private:
    QString usbDeviceDir(const QString& nodeName) const;

    capture::MjpegDecoderEntries decoder;
    V4l2System& system;
    QString sysfsRoot;
    QString devRoot;
};
