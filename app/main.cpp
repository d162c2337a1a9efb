// Program entry: names the application, loads the two camera libraries (or ends with -1
// and shows nothing), creates the text dictionary, scales sizes to the screen DPI, then
// builds, places and shows the main window and runs the event loop. The end of the
// session and SIGTERM close the window without asking.
#include "appidentity.h"
#include "mainwindow.h"
#include "sdkfunctiontable.h"
#include "startup.h"
#include "terminationwatch.h"
#include "textdictionary.h"

#include "screendpi.h"

#include <QApplication>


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
    // From here on SIGTERM and SIGHUP never end the program where it stands.
    TerminationWatch termination;
    SdkFunctionTable table;
    if (loadSdkLibraries(&table)) {
        // Filled by the main window once it has read the language setting.
        TextDictionary dictionary;
        setTextDictionary(&dictionary);
        applyScreenDpi(platformScreenDpi());

        MainWindow window;
        placeMainWindow(&window);
        app.installEventFilter(&window);
        window.closeWithoutAskingAtSessionEnd(termination);
        window.show();
        result = app.exec();
        setTextDictionary(nullptr);
    }
    return result;
}
