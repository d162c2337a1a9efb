// Settings access for camera groups and panel states.
#include "settingsaccess.h"

#include "appidentity.h"
#include "systemmemory.h"
#include "textdictionary.h"
#include "textformat.h"
#include "ztmessagebox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>

#include <fcntl.h>

const char auxRectBlackBalanceKey[] = "BBRect";
const char auxRectWhiteBalanceKey[] = "WBRect";
const char auxRectExposureKey[] = "ExpRect";

namespace {

QString sideKey(const char* prefix, const char* side)
{
    return QLatin1String(prefix) + QLatin1String(side);
}

void tellSettingsNotKept(const QString& file)
{
    static bool told = false;
    // A program that closes without asking shows nothing more: a box now would be its
    // last window, and nobody would close it.
    if (told || ZtMessageBox::questionsDismissed() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    told = true;
    // A box of its own: the window that wrote may be closing.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [file] {
        if (ZtMessageBox::questionsDismissed())
            return;
        auto* box = new ZtMessageBox(nullptr,
                                     formatMessage(lookupString("ids_settingsnotkept"), QDir::toNativeSeparators(file)),
                                     ZtMessageBox::Ok, ZtMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // It blocks nothing: the program goes on without the settings.
        box->show();
    });
}

} // namespace

qint64 clampSetting(qint64 value, qint64 minimum, qint64 maximum)
{
    if (value > maximum)
        return maximum;
    if (value < minimum)
        return minimum;
    return value;
}

QString readSettingString(const QSettings& settings, const QString& key, const QString& defaultValue)
{
    const QVariant stored = settings.value(key);
    // Numbers come back from the file as texts; a list or a rectangle is no text.
    if (stored.type() == QVariant::String || stored.type() == QVariant::ByteArray)
        return stored.toString();
    return defaultValue;
}

qint64 readSettingInt(const QSettings& settings, const QString& key, qint64 defaultValue, qint64 minimum,
                      qint64 maximum)
{
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return defaultValue;
    // A value that does not convert comes back as 0.
    const qint64 value = stored.toLongLong();
    return value >= minimum && value <= maximum ? value : defaultValue;
}

bool readSettingBool(const QSettings& settings, const QString& key, bool defaultValue)
{
    const QVariant stored = settings.value(key);
    // The variant's own conversion: "true", "1" and any other text but "", "0" and
    // "false" are true; a value that does not convert (a rectangle, a list) is false.
    return stored.isValid() ? stored.toBool() : defaultValue;
}

double readSettingDouble(const QSettings& settings, const QString& key, double defaultValue, double minimum,
                         double maximum)
{
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return defaultValue;
    // A value that does not convert comes back as 0.
    const double value = stored.toDouble();
    return std::isfinite(value) && value >= minimum && value <= maximum ? value : defaultValue;
}

int beginReadArrayBounded(QSettings& settings, const QString& prefix, int maximum)
{
    return std::clamp(settings.beginReadArray(prefix), 0, std::max(maximum, 0));
}

bool settingsFileFits(qint64 size, qint64 available)
{
    // The largest byte array the reader can make.
    constexpr qint64 arrayLimit = std::numeric_limits<int>::max() - 64 * 1024;
    if (size > arrayLimit)
        return false;
    return available <= 0 || size <= available / 3;
}

QString settingsStoreFile()
{
    // Opening the store reads its file; a store of another name in the same folder is
    // empty and tells where the file is.
    const QString product = QString::fromLatin1(productName());
    const QString folder =
        QFileInfo(QSettings(QString::fromLatin1(makerName()), product + QStringLiteral("-probe")).fileName())
            .absolutePath();
    return folder + QLatin1Char('/') + product + QStringLiteral(".conf");
}

QString setAsideUnreadableSettings()
{
    const QString path = settingsStoreFile();
    const QFileInfo file(path);
    if (!file.exists())
        return QString();
    QFile reading(path);
    if (file.isFile() && settingsFileFits(file.size(), availableMemory()) && reading.open(QIODevice::ReadOnly))
        return QString();
    // A rename never replaces an existing file here: an earlier copy keeps its name.
    for (int n = 0; n < 1000; ++n) {
        const QString aside = path + QStringLiteral(".damaged") + (n ? QStringLiteral(".%1").arg(n) : QString());
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink())
            continue;
        const QByteArray from = QFile::encodeName(path);
        const QByteArray to = QFile::encodeName(aside);
        int renamed = renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        // A file system that cannot refuse to replace: the name was free a moment ago.
        if (renamed != 0 && (errno == EINVAL || errno == ENOSYS))
            renamed = ::rename(from.constData(), to.constData());
        if (renamed == 0)
            return aside;
        if (errno != EEXIST && errno != ENOTEMPTY)
            return QString();
    }
    return QString();
}

bool settingsStoreHasRoom(const QSettings& store)
{
    const QFileInfo file(store.fileName());
    const QString folder = file.absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QTemporaryFile room(folder + QStringLiteral("/.") + file.fileName() + QStringLiteral(".room.XXXXXX"));
    if (!room.open())
        return false;
    // The blocks are taken without writing them; the file and its blocks go when it is
    // closed, just before the store writes.
    const qint64 bytes = (file.exists() ? file.size() : 0) + settingsWriteMargin;
    return posix_fallocate(room.handle(), 0, off_t(bytes)) == 0;
}

namespace {

// Whether the store's own file could not be read, now or when the store object read it (it
// then holds nothing of the file). An error of another file the settings library reads
// beside it (the maker's, the system's) leaves the store's own keys readable.
bool storeFileUnread(const QSettings& store)
{
    const QFileInfo file(store.fileName());
    if (!file.exists())
        return false;
    QFile reading(file.filePath());
    if (!file.isFile() || !reading.open(QIODevice::ReadOnly))
        return true;
    return store.status() == QSettings::AccessError && file.size() > 0 && store.allKeys().isEmpty();
}

} // namespace

bool beginSettingsWrite(const QSettings& store)
{
    // A store whose file could not be read holds nothing here: what a write merges into it
    // would stand for the whole store. And what a write that fails has set stays pending
    // in the settings library, to be written later over whatever the file holds then.
    if (!storeFileUnread(store) && store.isWritable() && settingsStoreHasRoom(store))
        return true;
    tellSettingsNotKept(store.fileName());
    return false;
}

void endSettingsWrite(QSettings& store)
{
    store.sync();
    if (store.status() != QSettings::NoError)
        tellSettingsNotKept(store.fileName());
}

qint64 readCameraInt(const SettingsGroup& group, const QString& key, qint64 defaultValue, qint64 minimum,
                     qint64 maximum)
{
    qint64 value = defaultValue;
    if (!group.isEmpty()) {
        QSettings settings(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
        settings.beginGroup(group.name());
        value = readSettingInt(settings, key, defaultValue, std::numeric_limits<qint64>::min(),
                               std::numeric_limits<qint64>::max());
        settings.endGroup();
    }
    return clampSetting(value, minimum, maximum);
}

qint64 readCameraParam(const SettingsGroup& group, const QString& key, const ParamValue& entry)
{
    return readCameraInt(group, key, entry.value, entry.minimum, entry.maximum);
}

void writeCameraParam(const SettingsGroup& group, const QString& key, qint64 value)
{
    if (group.isEmpty())
        return;
    QSettings settings(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
    if (!beginSettingsWrite(settings))
        return;
    settings.beginGroup(group.name());
    settings.setValue(key, value);
    settings.endGroup();
    endSettingsWrite(settings);
}

bool isApplicationSettingsGroup(const QString& group)
{
    // Groups and arrays that the main window and the control panel keep.
    static const char* const groups[] = {"PanelStatus", "Calibration", "Default_Property"};
    for (const char* name : groups) {
        if (group.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

SettingsGroup cameraSettingsGroup(const QString& cameraName)
{
    QString group = cameraName;
    group.replace(QLatin1Char('/'), QLatin1Char('_'));
    group.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (isApplicationSettingsGroup(group))
        group += QStringLiteral("_camera");
    return SettingsGroup(group);
}

SettingsGroup applicationSettingsGroup(const char* name)
{
    const QString group = QString::fromLatin1(name ? name : "");
    return SettingsGroup(isApplicationSettingsGroup(group) ? group : QString());
}

QRect readPixelAuxRect(const SettingsGroup& group, const char* prefix, const QSize& frame)
{
    const qint64 w = frame.width();
    const qint64 h = frame.height();
    const qint64 defLeft = (w - 320) / 2;
    const qint64 defTop = (h - 240) / 2;
    const qint64 left = readCameraInt(group, sideKey(prefix, "LeftP"), defLeft, 0, w);
    const qint64 top = readCameraInt(group, sideKey(prefix, "TopP"), defTop, 0, h);
    const qint64 right = readCameraInt(group, sideKey(prefix, "RightP"), defLeft + 320, 0, w);
    const qint64 bottom = readCameraInt(group, sideKey(prefix, "BottomP"), defTop + 240, 0, h);
    return QRect(QPoint(int(left), int(top)), QPoint(int(right - 1), int(bottom - 1)));
}

void writePixelAuxRect(const SettingsGroup& group, const char* prefix, const QRect& rect)
{
    writeCameraParam(group, sideKey(prefix, "LeftP"), rect.left());
    writeCameraParam(group, sideKey(prefix, "TopP"), rect.top());
    writeCameraParam(group, sideKey(prefix, "RightP"), qint64(rect.right()) + 1);
    writeCameraParam(group, sideKey(prefix, "BottomP"), qint64(rect.bottom()) + 1);
}

QRect readRelativeAuxRect(const SettingsGroup& group, const char* prefix, const QSize& frame)
{
    const qint64 w = frame.width();
    const qint64 h = frame.height();
    const qint64 left = readCameraInt(group, sideKey(prefix, "LeftP"), 400, 0, 1000);
    const qint64 top = readCameraInt(group, sideKey(prefix, "TopP"), 400, 0, 1000);
    const qint64 right = readCameraInt(group, sideKey(prefix, "RightP"), 600, 0, 1000);
    const qint64 bottom = readCameraInt(group, sideKey(prefix, "BottomP"), 600, 0, 1000);
    return QRect(QPoint(int(w * left / 1000), int(h * top / 1000)),
                 QPoint(int(w * right / 1000), int(h * bottom / 1000)));
}

void writeRelativeAuxRect(const SettingsGroup& group, const char* prefix, const QRect& rect,
                          const QSize& frame)
{
    const qint64 w = frame.width();
    const qint64 h = frame.height();
    if (w <= 0 || h <= 0)
        return;
    writeCameraParam(group, sideKey(prefix, "LeftP"), rect.left() * 1000LL / w);
    writeCameraParam(group, sideKey(prefix, "TopP"), rect.top() * 1000LL / h);
    writeCameraParam(group, sideKey(prefix, "RightP"), rect.right() * 1000LL / w);
    writeCameraParam(group, sideKey(prefix, "BottomP"), rect.bottom() * 1000LL / h);
}
