// Turns a save target into the path of a new file: the folder with its dated sub-folders,
// the prefix, a time stamp or a sequence number, the extension, and "(n)" against names
// that exist. Holds an image and a video target, the sequence counter both share, and
// the clock it reads, which tests replace.
#pragma once

#include "savesettings.h"

#include <QDateTime>

#include <functional>

using SaveClock = std::function<QDateTime()>;

class SaveNamer
{
public:
    SaveNamer();

    SaveSettings& record(bool video) { return video ? m_video : m_image; }
    const SaveSettings& record(bool video) const { return video ? m_video : m_image; }

    // Sequence counter of naming rule 4, shared by images and videos; never stored.
    int counter() const { return m_counter; }
    void setCounter(int value) { m_counter = value; }

    void setClock(SaveClock clock);
    QDateTime now() const { return m_clock(); }

    // The full path of a file that does not exist yet, its folder made; empty when the
    // folder cannot be made (the counter then keeps its value).
    QString generateFileName(bool video);

    // path + the sub-folder of the rule for that day; no separator is added to path.
    QString saveFolder(bool video, const QDate& today) const;
    static QString subFolder(int rule, const QDate& today);
    static QString extension(bool video, int type);
    QString appendExtension(bool video, const QString& base) const;
    // base with its extension, or with "(1)", "(2)" ... before it while that name exists.
    QString uniqueFileName(bool video, const QString& base) const;
    // The stamp of a date-time naming rule (0-3); empty for any other rule.
    static QString timeStamp(int rules, const QDateTime& at);
    // The stamp the preview shows: the date-time stamp, or "0001" for any other rule.
    static QString sampleStamp(int rules, const QDateTime& at);
    // What a name of this record looks like now, in native separators; makes nothing.
    QString previewPath(bool video) const;

private:
    SaveSettings m_image;
    SaveSettings m_video;
    int m_counter = 0;
    SaveClock m_clock;
};
