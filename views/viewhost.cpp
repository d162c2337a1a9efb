// The default answers of the views' host.
#include "viewhost.h"

namespace {

// Passes the views' questions to the host set last, or to a shared plain ViewHost whose getters
// give fixed neutral answers and whose setters ignore their argument.
ViewHost* installedHost = nullptr;

} // namespace

ViewHost::~ViewHost() = default;

QWidget* ViewHost::window() const
{
    return nullptr;
}

QString ViewHost::defaultImgFmt() const
{
    return QString();
}

void ViewHost::setDefaultImgFmt(const QString&) {}

QString ViewHost::defaultWorkDir() const
{
    return QString();
}

void ViewHost::setDefaultWorkDir(const QString&) {}

QString ViewHost::makeQuickSavePath()
{
    return QString();
}

bool ViewHost::measureWithLayer() const
{
    return true;
}

double ViewHost::currentResolution() const
{
    return 0.0;
}

void ViewHost::resetAdvancedBar(bool) {}

ViewHost* viewHost()
{
    static ViewHost fallback;
    return installedHost ? installedHost : &fallback;
}

void setViewHost(ViewHost* host)
{
    // Only the pointer is kept, so a host must be unset with null before it is destroyed.
    installedHost = host;
}
