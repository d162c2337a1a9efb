// The start that tests of the whole program with the simulated cameras make: both camera
// libraries in the table as the program loads them, the USB stand-in's hooks resolved,
// the English texts and 96 DPI. Header-only, for tests that link the program's libraries
// and raverad_testsupport.
#pragma once

#include "raveradtestsupport.h"
#include "sdkfunctiontable.h"
#include "startup.h"
#include "testsupport.h"
#include "textdictionary.h"

namespace TestSupport {

// Empty when everything is ready, else what could not be loaded.
inline QString startWithSimulatedCameras(SdkFunctionTable& table, TextDictionary& dictionary)
{
    if (!loadSdkLibraries(&table, appDirectory()))
        return QStringLiteral("the camera libraries");
    QString missing;
    if (!RaveradTest::rvd().load(&missing))
        return missing;
    loadLanguageFile(dictionary, sourceDirectory() + QStringLiteral("/i18n/en.xml"), LanguageMerge::Replace);
    setTextDictionary(&dictionary);
    applyScreenDpi(96);
    return QString();
}

} // namespace TestSupport
