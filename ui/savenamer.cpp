// The naming rules of files written without a dialog.
#include "savenamer.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

const char* const stampFormats[] = {"yyMMddHHmmss", "yyyyMMddHHmmss", "yy-MM-dd-HH-mm-ss",
                                    "yyyy-MM-dd-HH-mm-ss"};

// Names and folders take ASCII digits whatever the system locale writes numbers with.
QString dateText(const QDate& date, const char* format)
{
    return QLocale::c().toString(date, QLatin1String(format));
}

} // namespace

SaveNamer::SaveNamer() : m_clock(&QDateTime::currentDateTime) {}

void SaveNamer::setClock(SaveClock clock)
{
    m_clock = clock ? std::move(clock) : SaveClock(&QDateTime::currentDateTime);
}

QString SaveNamer::subFolder(int rule, const QDate& today)
{
    switch (rule) {
    case 1:
        return QLatin1Char('/') + dateText(today, "yyMMdd");
    case 2:
        return QLatin1Char('/') + dateText(today, "yy/MM/dd");
    default:
        return QString();
    }
}

QString SaveNamer::saveFolder(bool video, const QDate& today) const
{
    return record(video).path + subFolder(record(video).subPath, today);
}

QString SaveNamer::extension(bool video, int type)
{
    if (video)
        return QLatin1String(type == 0 ? ".mp4" : ".ser");
    switch (type) {
    case 1:
        return QStringLiteral(".png");
    case 2:
        return QStringLiteral(".tif");
    case 3:
        return QStringLiteral(".fits");
    default:
        return QStringLiteral(".jpg");
    }
}

QString SaveNamer::appendExtension(bool video, const QString& base) const
{
    return base + extension(video, record(video).type);
}

QString SaveNamer::uniqueFileName(bool video, const QString& base) const
{
    QString name = appendExtension(video, base);
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = appendExtension(video, base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')'));
    return name;
}

QString SaveNamer::timeStamp(int rules, const QDateTime& at)
{
    if (rules < 0 || rules > 3)
        return QString();
    return QLocale::c().toString(at, QLatin1String(stampFormats[rules]));
}

QString SaveNamer::sampleStamp(int rules, const QDateTime& at)
{
    if (rules < 0 || rules > 3)
        return QStringLiteral("0001");
    return timeStamp(rules, at);
}

QString SaveNamer::generateFileName(bool video)
{
    // One reading of the clock, so the day folder and the stamp agree at midnight.
    const QDateTime at = now();
    // Without a base folder there is nowhere to save: a sub-folder rule must not turn
    // an empty base into a folder at the file-system root.
    if (record(video).path.isEmpty())
        return QString();
    const QString folder = saveFolder(video, at.date());
    if (!QDir().mkpath(folder))
        return QString();

    const SaveSettings& r = record(video);
    QString stamp;
    if (r.rules == 4) {
        ++m_counter;
        stamp = QString::asprintf("%04d", m_counter);
    } else {
        stamp = timeStamp(r.rules, at);
    }
    return uniqueFileName(video, folder + QLatin1Char('/') + r.prefix + stamp);
}

QString SaveNamer::previewPath(bool video) const
{
    const QDateTime at = now();
    const SaveSettings& r = record(video);
    return QDir::toNativeSeparators(appendExtension(video, saveFolder(video, at.date()) + QLatin1Char('/') +
                                                               r.prefix + sampleStamp(r.rules, at)));
}
