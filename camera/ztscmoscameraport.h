// The video-capture enumerator over a capture port: the port's devices whose USB
// identifiers are the maker's, each named by a path "<node>#vid_xxxx&pid_xxxx", and the
// device object of such a path. The program uses the system's port (V4L2); tests hand in a
// simulated one.
#pragma once

#include "ztscmoscamera.h"

#include <memory>

namespace capture {
class CapturePort;
}

class ZTSCMOSCAMERAPORT final : public ZTSCMOSCAMERA
{
    Q_OBJECT

public:
    explicit ZTSCMOSCAMERAPORT(std::shared_ptr<capture::CapturePort> port, QObject* parent = nullptr);
    ~ZTSCMOSCAMERAPORT() override;

    QVector<UvcDevice> enumerateDevices() override;
    std::unique_ptr<ZtSCMOS> createDevice(const QString& path) override;

    // The system's capture port, with the network-camera library's MJPEG decoder when the
    // library table has one.
    static std::shared_ptr<capture::CapturePort> systemPort();

    // Splits a path into its node and its "vid_xxxx&pid_xxxx" part; false when the path is
    // not one this enumerator makes.
    static bool parsePath(const QString& path, QString* node, QString* usbId);

private:
    std::shared_ptr<capture::CapturePort> port;
};
