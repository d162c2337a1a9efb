// The start of a benchmark of the main window: Qt's messages other than warnings and
// debug output on standard error, the offscreen platform unless one is named, settings in
// a temporary folder, the camera libraries of the application directory, the texts of a
// language file (none: the keys) and 96 DPI. Runs the body with all of that in place.
#pragma once

#include "sdkfunctiontable.h"
#include "startup.h"
#include "textdictionary.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

// The body's status, or 1 when the camera libraries are not in appDir.
template <class Body>
int runWindowBench(int& argc, char** argv, const char* name, const char* appDir, const QString& languageFile,
                   Body body)
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg && type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir store;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    SdkFunctionTable table;
    if (!loadSdkLibraries(&table, QString::fromLocal8Bit(appDir))) {
        std::fprintf(stderr, "%s: the camera libraries were not found in %s\n", name, appDir);
        return 1;
    }
    TextDictionary texts;
    if (!languageFile.isEmpty())
        loadLanguageFile(texts, languageFile, LanguageMerge::Replace);
    setTextDictionary(&texts);
    applyScreenDpi(96);
    const int status = body();
    setTextDictionary(nullptr);
    return status;
}
