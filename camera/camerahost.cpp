// The installed camera host.
#include "camerahost.h"

#include "iooptions.h"

#include <cstring>

namespace {
// One pointer for the whole process; it does not own the host and is not guarded by a lock.
CameraHost* installedHost = nullptr;
}

CameraHost::~CameraHost()
{
    // Clears the pointer only when this host is the installed one, so destroying an older host
    // leaves its successor in place.
    if (installedHost == this)
        installedHost = nullptr;
}

int CameraHost::currentViewKind() const { return NoView; }
void CameraHost::showPicture(const LivePicture&) {}
QString CameraHost::quickSavePath(bool) { return QString(); }
bool CameraHost::measureWithLayer() const { return true; }
double CameraHost::currentResolution() const { return 0.0; }
QString CameraHost::liveWatermark() const { return QString(); }
QList<ZtShape*> CameraHost::cloneLiveShapes() const { return {}; }
bool CameraHost::writeFitsImage(QString&, const QImage&) { return false; }
double CameraHost::captureInterval() const { return 0.0; }
int CameraHost::captureCount() const { return 0; }
// -1 means not set here, whereas the 0 of captureCount means no limit.
int CameraHost::captureTotalTime() const { return -1; }
int CameraHost::captureLightLead() const { return -1; }
IoOptions CameraHost::ioOptions() const { return IoOptions(); }
void CameraHost::setLiveAuxRectVisible(int, bool) {}
bool CameraHost::addProcessView(int, int, int) { return false; }
int CameraHost::busyProcessMode() const { return -1; }
bool CameraHost::currentIsBusyProcessView(int) const { return false; }
void CameraHost::setStitchProcessor(std::shared_ptr<CZtProcessor>) {}
void CameraHost::showStitchProgress(void*, int, int, int, int, int, int, int, float, int, int) {}
void CameraHost::setStitchGrowing(bool) {}
void CameraHost::showEdfResult(const uint8_t*, int, int) {}
void CameraHost::finishProcessView() {}
void CameraHost::resetAdvancedBar(bool) {}
int CameraHost::stitchingPrecision() const { return 0; }
int CameraHost::stitchingThreshold() const { return 2; }

CameraHost* cameraHost()
{
    return installedHost;
}

// Replaces the former host without deleting it; nullptr uninstalls. The caller keeps the host
// alive while it is installed.
void setCameraHost(CameraHost* host)
{
    installedHost = host;
}
void* CameraHost::networkEventContext() const
{
    return nullptr;
}

bool IoOptions::operator==(const IoOptions& o) const
{
    // Compares raw bytes, so a new field takes part without a change here, provided that equal
    // values of it have equal bytes.
    return std::memcmp(this, &o, sizeof(IoOptions)) == 0;
}
