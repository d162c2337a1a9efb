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
