// Test helpers: temporary settings store and build locations.
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QWidget>

namespace TestSupport {

// Supplies tests with redirected settings, paths fixed at build time, file copies, answers to
// modal windows and video timings. TemporarySettings changes the process-wide QSettings paths, so
// it has to exist before the QSettings objects it should redirect. ModalWatcher polls with a timer
// that keeps firing inside a dialog's own event loop, which is how messageShownBy can close a box
// while its action is still blocked in it.
TemporarySettings::TemporarySettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
}

QString appDirectory()
{
    return QStringLiteral(MIRELVA_APP_DIR);
}

QString sourceDirectory()
{
    return QStringLiteral(MIRELVA_SOURCE_DIR);
}

QString sdkVariantDirectory(const QString& variant)
{
    return QStringLiteral(MIRELVA_SDK_VARIANT_DIR) + QLatin1Char('/') + variant;
}

QString libraryFile(const QString& folder, const QString& baseName)
{
    return folder + QStringLiteral("/lib") + baseName + QStringLiteral(".so");
}

bool copyInto(const QString& folder, const QStringList& files)
{
    for (const QString& file : files) {
        const QString target = folder + QLatin1Char('/') + QFileInfo(file).fileName();
        // QFile::copy refuses to overwrite, so an older copy has to go first.
        QFile::remove(target);
        if (!QFile::copy(file, target))
            return false;
        QFile::setPermissions(target, QFile(file).permissions());
    }
    return true;
}

ModalWatcher::ModalWatcher(std::function<void(QWidget*)> action, QWidget* except) : poll(new QTimer)
{
    // Becomes null if the excepted window is deleted, so no dangling pointer is compared.
    QPointer<QWidget> skip(except);
    QObject::connect(poll, &QTimer::timeout, poll, [this, action, skip] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == skip.data())
            return;
        // Stopped before the action, which may run an event loop itself and would otherwise be
        // called again for the same window.
        poll->stop();
        wasSeen = true;
        action(modal);
    });
    poll->start(10);
}

ModalWatcher::~ModalWatcher()
{
    delete poll;
}

QString messageShownBy(const std::function<void()>& action)
{
    QString message;
    // With several labels, the last one found with text wins.
    ModalWatcher watcher([&message](QWidget* box) {
        for (QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                message = label->text();
        box->close();
    });
    // Blocks while a box is open, until the watcher closes it.
    action();
    return message;
}

ProbedVideo probeVideo(const QString& path)
{
    ProbedVideo probed;
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {"-v", "error", "-select_streams", "v:0", "-show_entries", "format=duration:packet=pts_time",
                 "-of", "default=noprint_wrappers=1", path});
    // Waits up to five minutes; on failure durationMs keeps its negative start value.
    if (!probe.waitForFinished(300000) || probe.exitCode() != 0) {
        probed.error = QString::fromLocal8Bit(probe.readAllStandardError());
        return probed;
    }
    // Both prefixes are nine characters long: "pts_time=0.040000" gives 40 ms. Times are kept in
    // the order the packets are listed, not sorted.
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        if (line.startsWith("pts_time="))
            probed.framesMs << line.mid(9).toDouble() * 1000.0;
        else if (line.startsWith("duration="))
            probed.durationMs = line.mid(9).toDouble() * 1000.0;
    }
    return probed;
}

} // namespace TestSupport
