// Helpers shared by the tests: a settings store in a temporary folder, the places of the
// built program, the camera libraries and their faulty variants, and video files read back
// with ffprobe.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <functional>

class QTimer;
class QWidget;

namespace TestSupport {

// Points the per-user settings store into a fresh temporary folder for the lifetime of
// the object, so a test neither reads nor writes the user's preferences.
class TemporarySettings
{
public:
    TemporarySettings();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The application directory of the build: the program and both camera libraries.
QString appDirectory();
// The repository's source folder.
QString sourceDirectory();
// Folder of a faulty library variant, e.g. "raverad_noprefix".
QString sdkVariantDirectory(const QString& variant);
// Full path of a camera library file in a folder ("raverad" -> folder/libraverad.so).
QString libraryFile(const QString& folder, const QString& baseName);

// Copies files into a folder under their own names; false when one fails.
bool copyInto(const QString& folder, const QStringList& files);

// While it lives, calls action once with the next modal window other than except that
// becomes active (the code under test opened it with exec), so a test can read and
// answer it; watching ends with the object.
class ModalWatcher
{
public:
    explicit ModalWatcher(std::function<void(QWidget*)> action, QWidget* except = nullptr);
    ~ModalWatcher();
    ModalWatcher(const ModalWatcher&) = delete;
    ModalWatcher& operator=(const ModalWatcher&) = delete;
    bool seen() const { return wasSeen; }

private:
    QTimer* poll;
    bool wasSeen = false;
};

// Runs action; when it opens a modal window (a message box), reads the window's text,
// closes it and returns the text; empty when nothing modal showed.
QString messageShownBy(const std::function<void()>& action);

// A video file as ffprobe reads it without decoding (which a loaded machine may take long
// over): when each frame shows and the file's length, in milliseconds. A negative length
// and ffprobe's message when it could not read the file.
struct ProbedVideo {
    double durationMs = -1;
    QVector<double> framesMs;
    QString error;
};
ProbedVideo probeVideo(const QString& path);

} // namespace TestSupport
