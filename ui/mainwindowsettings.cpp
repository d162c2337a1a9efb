// The application preferences: read once when the window is built, written when it closes
// and when the settings dialog's OK takes new values; a write stores only what this window
// changed (or what the store lacks), so another program on the same store keeps its values.
// Every value is checked as it is read: a number or flag that does not convert reads as 0
// (false), a number out of its range and a text of the wrong type take the key's default,
// and the calibration list has a bound.
#include "mainwindow.h"

#include "appidentity.h"
#include "calibrationmerge.h"
#include "settingsaccess.h"
#include "shapenames.h"
#include "startup.h"
#include "textdictionary.h"
#include "textformat.h"
#include "ztmessagebox.h"
#include "ztsavepanel.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

namespace {

// The most calibrations read back: a damaged array size must not fill memory.
constexpr int maxCalibrations = 1000;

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

// A calibration list as one value, to tell whether it changed.
QVariant calibrationsValue(const QList<Calibration>& calibrations)
{
    QVariantList list;
    for (const Calibration& c : calibrations)
        list.append(QVariant(QVariantList{c.Magnification, c.Resolution, c.Unit}));
    return list;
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

int intSetting(const QSettings& s, const char* key, int fallback, int minimum = INT_MIN,
               int maximum = INT_MAX)
{
    return int(readSettingInt(s, QLatin1String(key), fallback, minimum, maximum));
}

QString stringSetting(const QSettings& s, const char* key, const QString& fallback)
{
    return readSettingString(s, QLatin1String(key), fallback);
}

// A save folder is never empty: no file could be made in it.
QString folderSetting(const QSettings& s, const char* key, const QString& fallback)
{
    const QString folder = stringSetting(s, key, fallback);
    return folder.isEmpty() ? fallback : folder;
}

// The mark of a stored entry that has none of its own (a store written before entries had
// marks) or one an earlier entry has already: taken from its place and value, so that
// every program reading the same list gives the entry the same mark.
uint64_t derivedMark(int place, const Calibration& c)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(place) + '\n' + c.Magnification.toUtf8() + '\n' +
                 QByteArray::number(c.Resolution, 'g', 17) + '\n' + QByteArray::number(c.Unit));
    uint64_t mark = 0;
    std::memcpy(&mark, hash.result().constData(), sizeof mark);
    return mark ? mark : 1;
}

// The calibrations the store holds; an entry the size promises but the file does not hold
// is no calibration.
QList<Calibration> storedCalibrations(QSettings& s)
{
    QList<Calibration> list;
    const int count = beginReadArrayBounded(s, QStringLiteral("Calibration"), maxCalibrations);
    for (int i = 0; i < count; ++i) {
        s.setArrayIndex(i);
        if (!s.contains(QStringLiteral("Magnification")))
            continue;
        Calibration c;
        c.Magnification = stringSetting(s, "Magnification", QString());
        c.Resolution =
            readSettingDouble(s, QStringLiteral("Resolution"), 0.0, 0.0, std::numeric_limits<double>::max());
        c.Unit = intSetting(s, "Unit", 0, 0, 6);
        c.storeId = s.value(QStringLiteral("Id")).toULongLong();
        const auto marked = [&c](const Calibration& earlier) { return earlier.storeId == c.storeId; };
        if (c.storeId == 0 || std::any_of(list.cbegin(), list.cend(), marked))
            c.storeId = derivedMark(i, c);
        list.append(c);
    }
    s.endArray();
    return list;
}

// Every entry that has no mark yet gets one of its own, never 0 and none other in the list.
void markCalibrations(QList<Calibration>& calibrations)
{
    for (Calibration& c : calibrations) {
        while (c.storeId == 0) {
            const uint64_t id = QRandomGenerator::global()->generate64();
            const bool used = std::any_of(calibrations.cbegin(), calibrations.cend(),
                                          [id](const Calibration& other) { return other.storeId == id; });
            c.storeId = used ? 0 : id;
        }
    }
}

// How long a write waits for another program's write to the store to end, and the age at
// which a lock whose program still runs counts as left behind; a write takes milliseconds,
// that of a very large store seconds.
constexpr int storeLockWait = 10000;
constexpr int storeLockStale = 60000;

} // namespace

void MainWindow::loadSettings()
{
    const QString aside = setAsideUnreadableSettings();
    if (!aside.isEmpty()) {
        // Once the window is up: where the unreadable settings went, and that the program
        // starts with its defaults.
        QTimer::singleShot(0, this, [this, aside] {
            ZtMessageBox(this, formatMessage(lookupString("ids_settingsaside"), aside), ZtMessageBox::Ok,
                         ZtMessageBox::Ok)
                .execute();
        });
    }
    QSettings s(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
    workDir = stringSetting(s, "DefaultWorkDir", QDir::homePath());
    imageFilter = stringSetting(s, "DefaultImgFmt", QStringLiteral("*.jpg"));
    triggerShowMode = intSetting(s, "Trigger_ShowMode", 0, 0, 2);
    calibrationIndex = intSetting(s, "CalibrationIndex", 1, 0);
    layerMode = readSettingBool(s, QStringLiteral("MeasureWithLayer"), true);
    panelWidth = intSetting(s, "PanelWidth", dpiScaled(320));
    imageSave.path = folderSetting(s, "SavePath_Image", pictures());
    imageSave.subPath = intSetting(s, "SaveSubPath_Image", 0);
    imageSave.prefix = stringSetting(s, "SavePrefix_Image", QString());
    imageSave.rules = intSetting(s, "SaveRules_Image", 4);
    imageSave.type = intSetting(s, "SaveType_Image", 0);
    videoSave.path = folderSetting(s, "SavePath_Video", movies());
    videoSave.subPath = intSetting(s, "SaveSubPath_Video", 0);
    videoSave.prefix = stringSetting(s, "SavePrefix_Video", QString());
    videoSave.rules = intSetting(s, "SaveRules_Video", 4);
    videoSave.type = intSetting(s, "SaveType_Video", 0);
    // The ranges of the trigger-option dialog's boxes; the values reach the camera.
    io = IoOptions();
    io.debouncerIso = intSetting(s, "DebouncerTime_ISO", 0, 0, 20000);
    io.debouncerGpio0 = intSetting(s, "DebouncerTime_G0", 0, 0, 20000);
    io.triggerDelay = intSetting(s, "TriggerDelay", 0, 0, 15000000);
    io.strobeDelay = intSetting(s, "StrobeDelayTime", 0, 0, 15000000);
    io.strobeDuration = intSetting(s, "StrobeDuration", 0, 0, 15000000);
    io.counterValue = intSetting(s, "CounterValue", 0, 0, 1023);
    io.userValue = intSetting(s, "UserValue", 0, 0, 99);
    // Both index five-entry tables of the stitching engine.
    stitchPrecision = intSetting(s, "StitchPrecision", 0, 0, 4);
    stitchThreshold = intSetting(s, "StitchThreshold", 2, 0, 4);
    settingLang = stringSetting(s, "SettingLang", QString());

    panelWidth = std::clamp(panelWidth, dpiScaled(320), dpiScaled(640));
    settingLang = languageSettingCode(settingLang);

    measureStates.clear();
    for (const QString& name : propertyColumnNames(false))
        measureStates.append(readSettingBool(s, QStringLiteral("MeasureState_") + name, true));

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
        // Line widths 0 to 8 and the five line styles of the shape page.
        p.penWidth = intSetting(s, "DefaultWidth", 0, 0, 8);
        p.penStyle = intSetting(s, "DefaultStyle", 0, 0, 4);
        shapeProperties.append(p);
    }
    s.endArray();

    calibrations = storedCalibrations(s);
    calibrationsStored();
    // Written back at close only where this window changes them.
    storedSettings.clear();
    for (const auto& entry : settingsValues(AllKeys))
        storedSettings.insert(entry.first, entry.second);
}

void MainWindow::saveSettings()
{
    if (savePage)
        savePage->settings(imageSave, videoSave);
    writeSettings(AllKeys);
}

QList<QPair<QString, QVariant>> MainWindow::settingsValues(int groups) const
{
    QList<QPair<QString, QVariant>> values;
    const auto add = [&values](const QString& key, const QVariant& value) { values.append({key, value}); };
    if (groups & OtherKeys) {
        add(QStringLiteral("DefaultWorkDir"), workDir);
        add(QStringLiteral("DefaultImgFmt"), imageFilter);
        add(QStringLiteral("Trigger_ShowMode"), triggerShowMode);
        add(QStringLiteral("MeasureWithLayer"), layerMode);
        add(QStringLiteral("PanelWidth"), panelWidth);
        add(QStringLiteral("DebouncerTime_ISO"), io.debouncerIso);
        add(QStringLiteral("DebouncerTime_G0"), io.debouncerGpio0);
        add(QStringLiteral("TriggerDelay"), io.triggerDelay);
        add(QStringLiteral("StrobeDelayTime"), io.strobeDelay);
        add(QStringLiteral("StrobeDuration"), io.strobeDuration);
        add(QStringLiteral("CounterValue"), io.counterValue);
        add(QStringLiteral("UserValue"), io.userValue);
    }
    if (groups & SaveRuleKeys) {
        for (const auto& rule : {qMakePair(QStringLiteral("_Image"), &imageSave),
                                 qMakePair(QStringLiteral("_Video"), &videoSave)}) {
            add(QStringLiteral("SavePath") + rule.first, rule.second->path);
            add(QStringLiteral("SaveSubPath") + rule.first, rule.second->subPath);
            add(QStringLiteral("SavePrefix") + rule.first, rule.second->prefix);
            add(QStringLiteral("SaveRules") + rule.first, rule.second->rules);
            add(QStringLiteral("SaveType") + rule.first, rule.second->type);
        }
    }
    if (groups & StitchKeys) {
        add(QStringLiteral("StitchPrecision"), stitchPrecision);
        add(QStringLiteral("StitchThreshold"), stitchThreshold);
    }
    if (groups & LanguageKeys)
        add(QStringLiteral("SettingLang"), settingLang);

    const QStringList names = propertyColumnNames(false);
    if ((groups & ColumnKeys) && !names.isEmpty() && measureStates.size() == names.size())
        for (int i = 0; i < names.size(); ++i)
            add(QStringLiteral("MeasureState_") + names.at(i), measureStates.at(i));

    if (groups & ShapeKeys) {
        QVariantList shapes;
        for (const ShapeProperty& p : shapeProperties)
            shapes.append(QVariant(QVariantList{p.color, p.penWidth, p.penStyle}));
        add(QStringLiteral("Default_Property"), shapes);
    }
    // The chosen calibration is an index into the list: both go together.
    if (groups & (CalibrationKeys | OtherKeys))
        add(QStringLiteral("CalibrationIndex"), std::clamp(calibrationIndex, 0, int(calibrations.size())));
    if (groups & CalibrationKeys) {
        add(QStringLiteral("Calibration"), calibrationsValue(calibrations));
    }
    return values;
}

void MainWindow::writeSettings(int groups)
{
    // The read, merge and write below and those of another program on the store take
    // turns; Qt's own lock covers only its write. Past the wait (or without a lock file)
    // the write goes on as before.
    const QString storeFile = settingsStoreFile();
    // On a first start the lock needs the settings folder, which the write would make.
    QDir().mkpath(QFileInfo(storeFile).absolutePath());
    QLockFile turn(storeFile + QStringLiteral(".update.lock"));
    turn.setStaleLockTime(storeLockStale);
    turn.tryLock(storeLockWait);
    QSettings s(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
    // A full disk, or a store that could not be read, keeps the stored settings as they
    // were, and this window's edits for the next write.
    if (!beginSettingsWrite(s))
        return;
    // The store object merges: the keys not set here stay as the file holds them now,
    // written by whichever program wrote them last.
    const QString shapesKey = QStringLiteral("Default_Property");
    const QString calibrationsKey = QStringLiteral("Calibration");
    const QString chosenKey = QStringLiteral("CalibrationIndex");
    if (groups & CalibrationKeys)
        mergeStoredCalibrations(s);
    const QList<QPair<QString, QVariant>> values = settingsValues(groups);
    const auto changedHere = [&](const QPair<QString, QVariant>& entry) {
        const QString& key = entry.first;
        const bool array = key == shapesKey || key == calibrationsKey;
        const bool held = s.contains(array ? key + QStringLiteral("/size") : key);
        const auto last = storedSettings.constFind(key);
        return !held || last == storedSettings.cend() || last.value() != entry.second;
    };
    // The chosen calibration is a place in the list: a list written here takes this
    // window's choice with it, and a choice written alone is given the place its
    // calibration has in the list the store holds now (another program may have changed it).
    bool listWritten = false;
    for (const auto& entry : values)
        listWritten |= entry.first == calibrationsKey && changedHere(entry);
    QList<QPair<QString, QVariant>> written;
    for (const auto& entry : values) {
        const QString& key = entry.first;
        if (!changedHere(entry) && !(key == chosenKey && listWritten))
            continue; // not changed here: what the store holds stays
        if (key == chosenKey && !listWritten) {
            const int place = placeInStoredList(s, entry.second.toInt());
            if (place < 0)
                continue; // its calibration is no longer stored: the store's own choice stays
            s.setValue(key, place);
        } else if (key == shapesKey) {
            writeArray(s, "Default_Property", shapeProperties, [&s](const ShapeProperty& p) {
                s.setValue("DefaultColor", p.color);
                s.setValue("DefaultWidth", p.penWidth);
                s.setValue("DefaultStyle", p.penStyle);
            });
        } else if (key == calibrationsKey) {
            markCalibrations(calibrations);
            writeArray(s, "Calibration", calibrations, [&s](const Calibration& c) {
                s.setValue("Magnification", c.Magnification);
                s.setValue("Resolution", c.Resolution);
                s.setValue("Unit", c.Unit);
                s.setValue("Id", QVariant::fromValue<qulonglong>(c.storeId));
            });
        } else {
            s.setValue(key, entry.second);
        }
        written.append(entry);
    }
    if (written.isEmpty())
        return;
    endSettingsWrite(s);
    if (s.status() != QSettings::NoError)
        return; // tried again at the next write
    for (const auto& entry : written) {
        storedSettings.insert(entry.first, entry.second);
        if (entry.first == calibrationsKey)
            calibrationsStored();
    }
}

void MainWindow::calibrationsStored()
{
    calibrationBase = calibrations;
    calibrationOrigins.clear();
    for (int i = 0; i < calibrations.size(); ++i)
        calibrationOrigins.append(i);
}

void MainWindow::mergeStoredCalibrations(QSettings& s)
{
    if (sameCalibrations(calibrations, calibrationBase))
        return; // nothing edited here: the store's list stays as it is
    const QList<Calibration> stored = storedCalibrations(s);
    const CalibrationMerge merged = mergeCalibrationEdits(calibrationBase, calibrations, calibrationOrigins, stored);
    replaceCalibrations(merged.list, merged.fromOurs, true);
    // From here on, this window's edits are counted from the list just read.
    calibrationBase = stored;
    calibrationOrigins = merged.fromTheirs;
    storedSettings.insert(QStringLiteral("Calibration"), calibrationsValue(stored));
}

int MainWindow::placeInStoredList(QSettings& s, int chosen) const
{
    if (chosen <= 0 || chosen > calibrations.size())
        return 0;
    const QList<Calibration> stored = storedCalibrations(s);
    // The store holds this window's list: the place is the same.
    if (sameCalibrations(stored, calibrations))
        return chosen;
    for (int i = 0; i < stored.size(); ++i) {
        if (sameCalibration(stored.at(i), calibrations.at(chosen - 1)))
            return i + 1;
    }
    return -1;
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
