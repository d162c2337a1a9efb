// Program entry: names the application, loads the two camera libraries (or ends with -1
// and shows nothing), creates the text dictionary, scales sizes to the screen DPI, then
// builds, places and shows the main window and runs the event loop.
#include "appidentity.h"
#include "sdkfunctiontable.h"
#include "startup.h"
#include "textdictionary.h"

#include "screendpi.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Stands in for the main window until it exists.
class PlaceholderWindow : public QWidget
{
public:
    PlaceholderWindow()
    {
        setWindowTitle(QString::fromLatin1(productName()));
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(QString::fromLatin1(productName()), this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        resize(1000, 800);
    }
};

} // namespace

int main(int argc, char** argv)
{
    languageCount = 21;
    zoomStepCount = 13;

    QCoreApplication::setOrganizationName(QString::fromLatin1(makerName()));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(makerDomain()));
    QCoreApplication::setApplicationName(QString::fromLatin1(productName()));
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);

    int result = -1;
    QApplication app(argc, argv);
    SdkFunctionTable table;
    if (loadSdkLibraries(&table)) {
        // Filled by the main window once it has read the language setting.
        TextDictionary dictionary;
        setTextDictionary(&dictionary);
        applyScreenDpi(platformScreenDpi());

        PlaceholderWindow window;
        placeMainWindow(&window);
        app.installEventFilter(&window);
        window.show();
        result = app.exec();
        setTextDictionary(nullptr);
    }
    return result;
}
