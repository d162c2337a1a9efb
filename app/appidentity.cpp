// Identity constants of this build.
#include "appidentity.h"

// Getters return fixed literals, except makerName, which first consults a pointer that its setter
// changes.
const char* productName()
{
    return "Mirelva";
}
namespace {
// Keeps the caller's pointer, not a copy, so the text must outlive its use here.
const char* makerNameOverride = nullptr;
}

const char* makerName()
{
    return makerNameOverride ? makerNameOverride : "Kestmark";
}
void setMakerNameForTesting(const char* name)
{
    makerNameOverride = name;
}
const char* makerDomain()
{
    return "kestmark.example";
}
const char* productVersion()
{
    return "2.1";
}
const char* buildNumber()
{
    return "28760.20250623";
}
const char* cameraSdkName()
{
    return "raverad";
}
const char* networkSdkName()
{
    return "kestnam";
}
bool featureEnabled()
{
    return true;
}

// The maker's name is part of these three literals, so an override leaves them unchanged.
const char* uvcModelName1()
{
    return "Kestmark UC1000";
}
const char* uvcModelName2()
{
    return "Kestmark UC2000";
}
const char* uvcModelName3()
{
    return "Kestmark UC3000";
}
