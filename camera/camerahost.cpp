// The installed camera host.
#include "camerahost.h"

#include "iooptions.h"

#include <cstring>

namespace {
CameraHost* installedHost = nullptr;
}

CameraHost::~CameraHost()
{
    if (installedHost == this)
        installedHost = nullptr;
}

int CameraHost::currentViewKind() const { return NoView; }
void CameraHost::showFrame(const unsigned char*, int, int) {}
QString CameraHost::quickSavePath(bool) { return QString(); }
bool CameraHost::measureWithLayer() const { return true; }
double CameraHost::currentResolution() const { return 0.0; }
QString CameraHost::liveWatermark() const { return QString(); }
QList<ZtShape*> CameraHost::cloneLiveShapes() const { return {}; }
bool CameraHost::writeFitsImage(const QString&, const QImage&) { return false; }
double CameraHost::captureInterval() const { return 0.0; }
int CameraHost::captureCount() const { return 0; }
int CameraHost::captureTotalTime() const { return -1; }
int CameraHost::captureLightLead() const { return -1; }
IoOptions CameraHost::ioOptions() const { return IoOptions(); }
void CameraHost::setLiveAuxRectVisible(int, bool) {}

CameraHost* cameraHost()
{
    return installedHost;
}

void setCameraHost(CameraHost* host)
{
    installedHost = host;
}

bool IoOptions::operator==(const IoOptions& o) const
{
    return std::memcmp(this, &o, sizeof(IoOptions)) == 0;
}
