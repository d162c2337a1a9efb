// Program entry: names the application, loads the two camera libraries (or ends with -1
// and shows nothing), creates the text dictionary, scales sizes to the screen DPI, then
// builds, places and shows the main window and runs the event loop.
#include "appidentity.h"
#include "mainwindow.h"
#include "sdkfunctiontable.h"
#include "settingsaccess.h"
#include "singleinstance.h"
#include "startup.h"
#include "textdictionary.h"
#include "ztmessagebox.h"

#include "screendpi.h"

#include <QApplication>
#include <QSettings>


int main(int argc, char** argv)
{
    ignoreFileSizeSignal();
    languageCount = 21;
    zoomStepCount = 13;

    QCoreApplication::setOrganizationName(QString::fromLatin1(makerName()));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(makerDomain()));
    QCoreApplication::setApplicationName(QString::fromLatin1(productName()));
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);

    int result = -1;
    QApplication app(argc, argv);
    // One program per settings store: a second start brings the first one's window
    // forward, or says that it runs, and ends without touching the store.
    const QString store =
        QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()).fileName();
    SingleInstance instance(store);
    if (!instance.isFirst()) {
        if (!instance.activateRunning()) {
            TextDictionary dictionary;
            const QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
            loadLanguage(dictionary, readSettingString(settings, QStringLiteral("SettingLang"), QString()));
            setTextDictionary(&dictionary);
            ZtMessageBox(nullptr, lookupString("ids_alreadyrunning"), ZtMessageBox::Ok, ZtMessageBox::Ok).execute();
            setTextDictionary(nullptr);
        }
        return 0;
    }
    SdkFunctionTable table;
    if (loadSdkLibraries(&table)) {
        // Filled by the main window once it has read the language setting.
        TextDictionary dictionary;
        setTextDictionary(&dictionary);
        applyScreenDpi(platformScreenDpi());

        MainWindow window;
        QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
            if (window.isMinimized())
                window.showNormal();
            window.raise();
            window.activateWindow();
        });
        placeMainWindow(&window);
        app.installEventFilter(&window);
        window.show();
        result = app.exec();
        setTextDictionary(nullptr);
    }
    return result;
}
