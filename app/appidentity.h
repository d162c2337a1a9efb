// Fixed identity of this build: product and maker names, version, build string, the base
// names of the two camera libraries and the build switch. These getters are the only
// place the values live.
#pragma once

const char* productName();
const char* makerName();
// Tests stand another maker name in (the OEM edition's, say); nullptr restores the build's.
void setMakerNameForTesting(const char* name);
const char* makerDomain();
const char* productVersion();
const char* buildNumber();
const char* cameraSdkName();
const char* networkSdkName();
bool featureEnabled();

// Display names the video-capture back end gives the maker's three recognised models.
const char* uvcModelName1();
const char* uvcModelName2();
const char* uvcModelName3();
