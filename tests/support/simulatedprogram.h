// The start that tests of the whole program with the simulated cameras make: both camera
// libraries in the table as the program loads them, the USB stand-in's hooks resolved,
// the English texts and 96 DPI; and a simulated USB camera opened in the window and
// stepped. Header-only, for tests that link the program's libraries and
// raverad_testsupport.
#pragma once

#include "mainwindow.h"
#include "raveradtestsupport.h"
#include "sdkfunctiontable.h"
#include "startup.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztcamlist.h"
#include "ztctrlpanel.h"
#include "ztucamera.h"

#include <QCoreApplication>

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

// One stepped frame at a time, each handled on the camera's frame thread and shown.
inline void stepUsbCamera(ZtUCamera& camera, int frames = 1)
{
    for (int i = 0; i < frames; ++i) {
        RaveradTest::rvd().Step(camera.handle, 1);
        camera.waitForFrameThread();
        QCoreApplication::processEvents();
    }
}

// The USB library started over from a configuration (its call log cleared) and its first
// camera opened from the window's camera list, one frame shown; null when it did not open.
inline ZtUCamera* openFirstUsbCamera(MainWindow& window, const QByteArray& config)
{
    if (!RaveradTest::rvd().configure(config))
        return nullptr;
    RaveradTest::rvd().ClearLog();
    window.ctrlPanel->enumerateCameras(true);
    ZTCamList entry;
    entry.kind = 1;
    entry.index = 0;
    window.ctrlPanel->onCamClicked(entry);
    auto* usb = qobject_cast<ZtUCamera*>(window.ctrlPanel->currentCamera());
    if (usb)
        stepUsbCamera(*usb);
    return usb;
}

} // namespace TestSupport
