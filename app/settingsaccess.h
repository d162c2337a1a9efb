// Reading and writing single integers of a settings group in the per-user settings store,
// with clamping on read; typed reads of one key that fall back to its default; the name
// of a camera's own group; the three region rectangles kept in a camera's group in pixels
// or in thousandths of the frame size; and the check of the store's file at start-up.
#pragma once

#include "paramvalue.h"

#include <QRect>
#include <QSize>
#include <QString>

class QSettings;

#include <utility>

// A value above maximum becomes maximum, otherwise one below minimum becomes minimum.
// The maximum is tested first, so with maximum < minimum the result can be either bound.
qint64 clampSetting(qint64 value, qint64 minimum, qint64 maximum);

// A group of the settings store that reads and writes may enter: a camera's own group,
// made from the camera's name by cameraSettingsGroup (the one place where camera names
// are made safe), or one of the application's own groups. Nothing else converts to it,
// so no name from outside reaches the store unchecked.
class SettingsGroup
{
public:
    const QString& name() const { return m_name; }
    // No group: reads give the clamped default, writes are dropped.
    bool isEmpty() const { return m_name.isEmpty(); }

private:
    explicit SettingsGroup(QString name) : m_name(std::move(name)) {}
    friend SettingsGroup cameraSettingsGroup(const QString& cameraName);
    friend SettingsGroup applicationSettingsGroup(const char* name);
    QString m_name;
};

// The settings group for a camera's name. Camera names can come from the network, so
// "/" and "\" become "_" (a name never reaches another group or a child of one), a name
// equal to one of the application's own groups (compared without case) gets the suffix
// "_camera", and an empty name gives the empty group, under which nothing is stored.
SettingsGroup cameraSettingsGroup(const QString& cameraName);
// One of the application's own groups ("PanelStatus" ...); any other name gives the
// empty group.
SettingsGroup applicationSettingsGroup(const char* name);
// Whether a name is one of the application's own groups, which no camera may write into.
bool isApplicationSettingsGroup(const QString& group);

// Reads of one key of an open store. Nothing stored gives the default. A stored value is
// converted as the variant converts it: one that does not convert to a number (a text that
// is no number, a rectangle) reads as 0, one that does not convert to a boolean as false.
// A number outside [minimum, maximum], or one that is not finite, gives the default; a
// value of another type where a text belongs (a rectangle, a list) gives the default too.
QString readSettingString(const QSettings& settings, const QString& key, const QString& defaultValue);
qint64 readSettingInt(const QSettings& settings, const QString& key, qint64 defaultValue, qint64 minimum,
                      qint64 maximum);
bool readSettingBool(const QSettings& settings, const QString& key, bool defaultValue);
double readSettingDouble(const QSettings& settings, const QString& key, double defaultValue, double minimum,
                         double maximum);
// beginReadArray with the stored size bounded to [0, maximum].
int beginReadArrayBounded(QSettings& settings, const QString& prefix, int maximum);

// Whether the settings reader can read a store file of this size: it holds the whole file
// in one byte array and takes about twice that again for the keys, so the file must fit
// the array and a third of the memory available (when that is known).
bool settingsFileFits(qint64 size, qint64 available);
// The path of the store's file, found without reading the store.
QString settingsStoreFile();
// Call before the store is first opened. A store file that cannot be read (no readable
// file, or one settingsFileFits refuses) is renamed to the first free name of "<file>.damaged",
// "<file>.damaged.1", "<file>.damaged.2" ..., never over an earlier one, so that the
// program starts with its defaults and the file stays for the user. Returns where it went;
// empty when the store could be read or nothing could be renamed.
QString setAsideUnreadableSettings();

// What the store's file may grow by in one write: the program's own keys take a few
// kilobytes.
constexpr qint64 settingsWriteMargin = 64 * 1024;
// Whether the disk has room for the store's file as it is plus settingsWriteMargin, checked
// by taking that room in a file beside it and giving it back. Call it on an open store
// before changing anything in it, and write nothing when it is false: the settings
// library replaces the file by its new one even when the last bytes of that did not reach
// the disk, so a store written on a full disk would be cut off.
bool settingsStoreHasRoom(const QSettings& store);
// Every writer of the store brackets its changes with these. beginSettingsWrite: whether
// the store may be written now (its file could be read when it was opened, can be written
// and has room, settingsStoreHasRoom); nothing may be set in the store when it is false.
// endSettingsWrite writes the changes to the file at once. Either failing (an unreadable
// store, a read-only settings folder, a full disk, no home folder) tells the user, once a
// run, that settings (calibrations among them) will not be kept, in a box that blocks no
// other window and keeps the program running, when the write came at its end, until it
// is closed. A program that closes without asking (ZtMessageBox::questionsDismissed)
// shows no such box.
bool beginSettingsWrite(const QSettings& store);
void endSettingsWrite(QSettings& store);

// Every call opens the settings store afresh, enters the group, reads or writes one key
// and closes it; nothing is cached.
//
// The stored value of key, or entry.value when nothing is stored, clamped to the entry's
// range; a stored value that does not convert to an integer reads as 0 before the clamp.
qint64 readCameraParam(const SettingsGroup& group, const QString& key, const ParamValue& entry);
// The stored value of key, or defaultValue when nothing is stored, clamped to [minimum,
// maximum]; a stored value that does not convert to an integer reads as 0 before the clamp.
qint64 readCameraInt(const SettingsGroup& group, const QString& key, qint64 defaultValue, qint64 minimum,
                     qint64 maximum);
// Writes nothing when the store may not be written (beginSettingsWrite).
void writeCameraParam(const SettingsGroup& group, const QString& key, qint64 value);

// Key prefixes of the region rectangles; each has the keys prefix + "LeftP", "TopP",
// "RightP" and "BottomP".
extern const char auxRectBlackBalanceKey[]; // "BBRect"
extern const char auxRectWhiteBalanceKey[]; // "WBRect"
extern const char auxRectExposureKey[];     // "ExpRect"

// Rectangles in pixels of the current frame (USB and network cameras). Stored right and
// bottom lie one past the last column and row; the rectangles here are inclusive. Absent
// keys give a 320 x 240 rectangle centred in the frame; every side is clamped to the
// frame (left and right to [0, width], top and bottom to [0, height]) before the
// inclusive rectangle is formed.
QRect readPixelAuxRect(const SettingsGroup& group, const char* prefix, const QSize& frame);
void writePixelAuxRect(const SettingsGroup& group, const char* prefix, const QRect& rect);

// Rectangles in thousandths of the frame size (standard video-capture cameras). Absent
// keys give (400, 400) to (600, 600); every value is clamped to [0, 1000] and becomes
// frame size x value / 1000. Writing needs a frame of positive size and stores nothing
// otherwise.
QRect readRelativeAuxRect(const SettingsGroup& group, const char* prefix, const QSize& frame);
void writeRelativeAuxRect(const SettingsGroup& group, const char* prefix, const QRect& rect,
                          const QSize& frame);
