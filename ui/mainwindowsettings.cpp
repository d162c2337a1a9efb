// The application preferences: read once when the window is built, written whole when it
// closes and in part when the settings dialog's OK takes new values. Values that steer
// tables or sizes are checked as they are read.
#include "mainwindow.h"

#include "appidentity.h"
#include "shapenames.h"
#include "startup.h"
#include "textdictionary.h"
#include "ztsavepanel.h"

#include <QColor>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {


QString pictures()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString movies()
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

// Equal as far as the store keeps them.
bool sameStoredShapes(const QList<ShapeProperty>& a, const QList<ShapeProperty>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ShapeProperty& x, const ShapeProperty& y) {
                          return x.color == y.color && x.penWidth == y.penWidth && x.penStyle == y.penStyle;
                      });
}

bool sameCalibrations(const QList<Calibration>& a, const QList<Calibration>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Calibration& x, const Calibration& y) {
        return x.Magnification == y.Magnification && x.Resolution == y.Resolution && x.Unit == y.Unit;
    });
}

// Replaces an array group of the store with one entry per item.
template <typename Item, typename Write>
void writeArray(QSettings& s, const char* name, const QList<Item>& items, Write write)
{
    s.remove(name);
    s.beginWriteArray(name, int(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        s.setArrayIndex(i);
        write(items.at(i));
    }
    s.endArray();
}

// The five keys of a save target, "SavePath_<kind>" and so on.
void writeSaveRule(QSettings& s, const char* kind, const SaveSettings& rule)
{
    const QString suffix = QLatin1Char('_') + QLatin1String(kind);
    s.setValue(QStringLiteral("SavePath") + suffix, rule.path);
    s.setValue(QStringLiteral("SaveSubPath") + suffix, rule.subPath);
    s.setValue(QStringLiteral("SavePrefix") + suffix, rule.prefix);
    s.setValue(QStringLiteral("SaveRules") + suffix, rule.rules);
    s.setValue(QStringLiteral("SaveType") + suffix, rule.type);
}

// An index into a five-entry table: out of range gives the default.
int tableIndex(int value, int fallback)
{
    return value >= 0 && value <= 4 ? value : fallback;
}

} // namespace

void MainWindow::loadSettings()
{
    QSettings s(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
    workDir = s.value("DefaultWorkDir", QDir::homePath()).toString();
    imageFilter = s.value("DefaultImgFmt", QStringLiteral("*.jpg")).toString();
    triggerShowMode = s.value("Trigger_ShowMode", 0).toInt();
    calibrationIndex = s.value("CalibrationIndex", 1).toInt();
    layerMode = s.value("MeasureWithLayer", true).toBool();
    panelWidth = s.value("PanelWidth", dpiScaled(320)).toInt();
    imageSave.path = s.value("SavePath_Image", pictures()).toString();
    imageSave.subPath = s.value("SaveSubPath_Image", 0).toInt();
    imageSave.prefix = s.value("SavePrefix_Image", QString()).toString();
    imageSave.rules = s.value("SaveRules_Image", 4).toInt();
    imageSave.type = s.value("SaveType_Image", 0).toInt();
    videoSave.path = s.value("SavePath_Video", movies()).toString();
    videoSave.subPath = s.value("SaveSubPath_Video", 0).toInt();
    videoSave.prefix = s.value("SavePrefix_Video", QString()).toString();
    videoSave.rules = s.value("SaveRules_Video", 4).toInt();
    videoSave.type = s.value("SaveType_Video", 0).toInt();
    io = IoOptions();
    io.debouncerIso = s.value("DebouncerTime_ISO", 0).toInt();
    io.debouncerGpio0 = s.value("DebouncerTime_G0", 0).toInt();
    io.triggerDelay = s.value("TriggerDelay", 0).toInt();
    io.strobeDelay = s.value("StrobeDelayTime", 0).toInt();
    io.strobeDuration = s.value("StrobeDuration", 0).toInt();
    io.counterValue = s.value("CounterValue", 0).toInt();
    io.userValue = s.value("UserValue", 0).toInt();
    // Both index five-entry tables of the stitching engine.
    stitchPrecision = tableIndex(s.value("StitchPrecision", 0).toInt(), 0);
    stitchThreshold = tableIndex(s.value("StitchThreshold", 2).toInt(), 2);
    settingLang = s.value("SettingLang", QString()).toString();

    panelWidth = std::clamp(panelWidth, dpiScaled(320), dpiScaled(640));
    settingLang = languageSettingCode(settingLang);

    measureStates.clear();
    for (const QString& name : propertyColumnNames(false))
        measureStates.append(s.value(QStringLiteral("MeasureState_") + name, true).toBool());

    shapeProperties.clear();
    s.beginReadArray("Default_Property");
    for (int i = 0; i < 25; ++i) {
        s.setArrayIndex(i);
        ShapeProperty p = defaultShapeProperty(i);
        p.index = i;
        p.name.clear();
        // A stored value that is no colour keeps the type's own colour.
        const QColor color = s.value("DefaultColor", defaultShapeColor(i)).value<QColor>();
        p.color = color.isValid() ? color : defaultShapeColor(i);
        p.penWidth = s.value("DefaultWidth", 0).toInt();
        p.penStyle = s.value("DefaultStyle", 0).toInt();
        shapeProperties.append(p);
    }
    s.endArray();

    calibrations.clear();
    const int count = s.beginReadArray("Calibration");
    for (int i = 0; i < count; ++i) {
        s.setArrayIndex(i);
        Calibration c;
        c.Magnification = s.value("Magnification", QString()).toString();
        c.Resolution = s.value("Resolution", 0.0).toDouble();
        c.Unit = s.value("Unit", 0).toInt();
        calibrations.append(c);
    }
    s.endArray();
}

void MainWindow::saveSettings()
{
    if (savePage)
        savePage->settings(imageSave, videoSave);
    writeSettings(AllKeys);
}

void MainWindow::writeSettings(int groups)
{
    QSettings s(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
    if (groups & OtherKeys) {
        s.setValue("DefaultWorkDir", workDir);
        s.setValue("DefaultImgFmt", imageFilter);
        s.setValue("Trigger_ShowMode", triggerShowMode);
        s.setValue("MeasureWithLayer", layerMode);
        s.setValue("PanelWidth", panelWidth);
        s.setValue("DebouncerTime_ISO", io.debouncerIso);
        s.setValue("DebouncerTime_G0", io.debouncerGpio0);
        s.setValue("TriggerDelay", io.triggerDelay);
        s.setValue("StrobeDelayTime", io.strobeDelay);
        s.setValue("StrobeDuration", io.strobeDuration);
        s.setValue("CounterValue", io.counterValue);
        s.setValue("UserValue", io.userValue);
    }
    if (groups & SaveRuleKeys) {
        writeSaveRule(s, "Image", imageSave);
        writeSaveRule(s, "Video", videoSave);
    }
    if (groups & StitchKeys) {
        s.setValue("StitchPrecision", stitchPrecision);
        s.setValue("StitchThreshold", stitchThreshold);
    }
    if (groups & LanguageKeys)
        s.setValue("SettingLang", settingLang);

    const QStringList names = propertyColumnNames(false);
    if ((groups & ColumnKeys) && !names.isEmpty() && measureStates.size() == names.size())
        for (int i = 0; i < names.size(); ++i)
            s.setValue(QStringLiteral("MeasureState_") + names.at(i), measureStates.at(i));

    if (groups & ShapeKeys)
        writeArray(s, "Default_Property", shapeProperties, [&s](const ShapeProperty& p) {
            s.setValue("DefaultColor", p.color);
            s.setValue("DefaultWidth", p.penWidth);
            s.setValue("DefaultStyle", p.penStyle);
        });

    // The chosen calibration is an index into the list: both go together.
    if (groups & (CalibrationKeys | OtherKeys))
        s.setValue("CalibrationIndex", std::clamp(calibrationIndex, 0, int(calibrations.size())));
    if (groups & CalibrationKeys)
        writeArray(s, "Calibration", calibrations, [&s](const Calibration& c) {
            s.setValue("Magnification", c.Magnification);
            s.setValue("Resolution", c.Resolution);
            s.setValue("Unit", c.Unit);
        });
}

MainWindow::DialogSettings MainWindow::dialogSettings() const
{
    return {imageSave,       videoSave,    settingLang,     measureStates,
            shapeProperties, calibrations, stitchPrecision, stitchThreshold};
}

void MainWindow::writeChangedSettings(const DialogSettings& before)
{
    int changed = 0;
    if (imageSave != before.image || videoSave != before.video)
        changed |= SaveRuleKeys;
    if (settingLang != before.language)
        changed |= LanguageKeys;
    if (measureStates != before.columns)
        changed |= ColumnKeys;
    if (!sameStoredShapes(shapeProperties, before.shapes))
        changed |= ShapeKeys;
    if (!sameCalibrations(calibrations, before.calibrations))
        changed |= CalibrationKeys;
    if (stitchPrecision != before.precision || stitchThreshold != before.threshold)
        changed |= StitchKeys;
    if (changed)
        writeSettings(changed);
}
