// What a test of the main window with the simulated cameras does before its first case:
// the program loads its camera libraries, the test reaches the stand-in's hooks, and the
// window gets the English texts at 96 DPI. Check QTest::currentTestFailed() after it.
#pragma once

#include "raveradtestsupport.h"
#include "sdkfunctiontable.h"
#include "startup.h"
#include "testsupport.h"
#include "textdictionary.h"

#include <QtTest>

inline void prepareSimulatedWindow(SdkFunctionTable& table, TextDictionary& dictionary)
{
    QVERIFY(loadSdkLibraries(&table, TestSupport::appDirectory()));
    QString missing;
    QVERIFY2(RaveradTest::rvd().load(&missing), qPrintable(missing));
    loadLanguageFile(dictionary, TestSupport::sourceDirectory() + "/i18n/en.xml", LanguageMerge::Replace);
    setTextDictionary(&dictionary);
    applyScreenDpi(96);
}
