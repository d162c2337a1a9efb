// The replacer creates its temporary file with a random hidden name in the target's
// folder (so the final rename never crosses file systems), checks the flush, the close and
// the sync to disk, and only then renames it over the target, which POSIX makes atomic.
// A new file is renamed without replacing (or linked, where the file system cannot), which
// fails when the name is taken. The writer holds an advisory lock (flock, which also
// reaches other computers on network file systems that support it) on its temporary file
// while it exists, so a later save into the folder can tell one left behind by a save that
// ended: its lock is free. The process id in the name only keeps names of writers apart.
#include "filereplacer.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ".mirelva-" + the process id in 8 hex digits + "-" + 8 random base-36 digits.
const char temporaryPrefix[] = ".mirelva-";

qint64 processIdForTesting = 0;

QString temporaryName()
{
    QString random;
    for (int i = 0; i < 8; ++i)
        random += QLatin1Char("0123456789abcdefghijklmnopqrstuvwxyz"[QRandomGenerator::global()->bounded(36)]);
    const uint pid = processIdForTesting ? uint(processIdForTesting) : uint(::getpid());
    return QLatin1String(temporaryPrefix) + QStringLiteral("%1-").arg(pid, 8, 16, QLatin1Char('0')) + random;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the file for its lock: for writing where allowed, as network file systems grant an
// exclusive lock only then.
int openForLock(const QByteArray& path)
{
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const int fd = ::open(path.constData(), O_RDWR | flags);
    return fd >= 0 ? fd : ::open(path.constData(), O_RDONLY | flags);
}

// Whether the file's data reached the disk: an error the kernel only reports when it
// writes the cached pages back (a full disk on some file systems) shows here.
bool syncToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fdatasync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

} // namespace

qint64 FileReplacer::QuietFile::writeData(const char* data, qint64 length)
{
    if (!failed && QFile::writeData(data, length) != length)
        failed = true;
    return length;
}

FileReplacer::FileReplacer(const QString& target, FileTarget kind) : m_target(target), m_kind(kind) {}

FileReplacer::~FileReplacer()
{
    if (m_created && !m_committed) {
        m_file.close();
        // Only the file this replacer made: another may have taken the name meanwhile.
        if (isIntact())
            m_file.remove();
    }
    releaseLock();
}

void FileReplacer::setProcessIdForTesting(qint64 pid)
{
    processIdForTesting = pid;
}

void FileReplacer::releaseLock()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

// Takes the lock on the temporary file through fd (kept until the file is committed or
// removed). The cleanup of another save may have taken it between the file's creation and
// this call and then removes the file: false then, and the caller tries another name.
// Where the file system has no locks the file stays unlocked, and no cleanup can prove it
// stale.
bool FileReplacer::lockTemporary(int fd)
{
    releaseLock();
    m_lockFd = fd;
    if (m_lockFd < 0)
        return false;
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        releaseLock();
        return false;
    }
    return isIntact();
}

bool FileReplacer::isIntact() const
{
    struct stat locked;
    struct stat named;
    return m_lockFd >= 0 && ::fstat(m_lockFd, &locked) == 0 && locked.st_nlink > 0 &&
           ::lstat(QFile::encodeName(m_file.fileName()).constData(), &named) == 0 && sameFile(locked, named);
}

bool FileReplacer::open()
{
    if (m_created || m_target.isEmpty())
        return false;
    QFileInfo info(m_target);
    // A link is followed to the file it finally names, which is replaced; every link on
    // the way stays a link. A dangling link names a file that does not exist yet.
    if (m_kind == FileTarget::Replace && info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        m_target = resolved.isEmpty() ? info.symLinkTarget() : resolved;
        info = QFileInfo(m_target);
    }
    if (m_kind == FileTarget::Replace && (info.isDir() || (info.exists() && !info.isWritable())))
        return false;
    const QString folder = info.absolutePath();
    removeStaleTemporaries(folder);
    for (int attempt = 0; attempt < 64 && !m_created; ++attempt) {
        m_file.setFileName(folder + QLatin1Char('/') + temporaryName());
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A file whose lock another save's cleanup took first is that cleanup's to
            // remove.
            if (lockTemporary(::fcntl(m_file.handle(), F_DUPFD_CLOEXEC, 0)))
                m_created = true;
            else
                m_file.close();
        } else if (!m_file.exists()) {
            return false; // no such folder, or no right to write into it
        }
    }
    return m_created;
}

bool FileReplacer::closeDevice()
{
    if (!m_file.isOpen())
        return m_created && !m_file.failed;
    const bool flushed = m_file.flush();
    m_file.close();
    if (!flushed || m_file.error() != QFileDevice::NoError)
        m_file.failed = true;
    return !m_file.failed;
}

bool FileReplacer::commit()
{
    if (!m_created || m_committed)
        return false;
    const QString temporary = m_file.fileName();
    if (!closeDevice() || !syncToDisk(temporary))
        return false;
    // The new file takes the old one's owner and group where the user may give them (root
    // may; others may keep a group they belong to), then its permissions, which a change of
    // owner would clear in part. Only now: the FITS writer makes the file anew after open(),
    // and the checks above must read it whatever the old file allowed.
    const QByteArray temporaryName = QFile::encodeName(temporary);
    if (m_kind == FileTarget::NewFile) {
        m_committed = placeNewFile(temporaryName);
        if (m_committed)
            releaseLock();
        return m_committed;
    }
    struct stat old;
    if (::stat(QFile::encodeName(m_target).constData(), &old) == 0) {
        if (::chown(temporaryName.constData(), old.st_uid, old.st_gid) != 0 &&
            ::chown(temporaryName.constData(), uid_t(-1), old.st_gid) != 0) {
            // Neither may be given: the new file is the user's own.
        }
        if (::chmod(temporaryName.constData(), old.st_mode & 0777) != 0)
            return false;
    }
    if (std::rename(temporaryName.constData(), QFile::encodeName(m_target).constData()) != 0)
        return false; // the destructor removes the temporary file
    m_committed = true;
    releaseLock();
    return true;
}

bool FileReplacer::placeNewFile(const QByteArray& temporary)
{
    for (int attempt = 0; attempt < 10000; ++attempt, m_target = nextFreeName(m_target)) {
        const QByteArray target = QFile::encodeName(m_target);
        if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // The file system cannot rename without replacing: a hard link is made only where
        // nothing is.
        if (::link(temporary.constData(), target.constData()) == 0) {
            ::unlink(temporary.constData());
            return true;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
            return false;
        // Nor links (FAT): the name is claimed by creating it, then replaced by the file.
        const int claim = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (claim < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        ::close(claim);
        if (std::rename(temporary.constData(), target.constData()) == 0)
            return true;
        ::unlink(target.constData());
        return false;
    }
    return false;
}

QString FileReplacer::nextFreeName(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    qint64 number = 1;
    static const QRegularExpression counted(QStringLiteral("\\((\\d{1,9})\\)$"));
    const QRegularExpressionMatch match = counted.match(stem);
    if (match.hasMatch()) {
        number = match.captured(1).toLongLong() + 1;
        stem.truncate(match.capturedStart());
    }
    return stem + QLatin1Char('(') + QString::number(number) + QLatin1Char(')') +
           (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

void FileReplacer::removeStaleTemporaries(const QString& folder)
{
    static const QRegularExpression own(QStringLiteral("^\\.mirelva-[0-9a-f]{8}-[0-9a-z]{8}$"));
    const QStringList names = QDir(folder).entryList({QLatin1String(temporaryPrefix) + QLatin1Char('*')},
                                                     QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!own.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        const int fd = openForLock(path);
        if (fd < 0)
            continue;
        // Removed only while its lock is ours and the name still names the file locked:
        // a writer that holds the lock, or a file system that cannot tell, keeps it.
        struct stat locked;
        struct stat named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) &&
            ::lstat(path.constData(), &named) == 0 && sameFile(locked, named))
            ::unlink(path.constData());
        ::close(fd);
    }
}

QByteArray fileDigest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

ImageFileWrite writeImageFile(const QString& path, const QImage& image,
                              const std::function<bool(const QString& file)>& annotate, FileTarget kind,
                              QString* writtenPath, const QByteArray& unchangedBytes,
                              QByteArray* writtenDigest,
                              const std::function<bool(const QString& file)>& unannotated)
{
    if (image.isNull())
        return ImageFileWrite::Failed;
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    enum Outcome { Failed, AnnotationFailed, Done };
    const auto attempt = [&](const QImage& pixels, bool withAnnotation, bool keep) {
        FileReplacer file(path, kind);
        if (!file.open())
            return Failed;
        if (!unchangedBytes.isEmpty() && &pixels == &image) {
            if (file.device()->write(unchangedBytes) != unchangedBytes.size() || !file.closeDevice())
                return Failed;
        } else {
            QImageWriter writer(file.device(), format);
            writer.setQuality(100);
            if (!writer.write(pixels) || !file.closeDevice())
                return Failed;
        }
        // A temporary file that another program removed or replaced says nothing about
        // what the format can hold.
        if (withAnnotation && !annotate(file.temporaryPath()))
            return file.isIntact() ? AnnotationFailed : Failed;
        if (!withAnnotation && unannotated && !unannotated(file.temporaryPath()))
            return Failed;
        if (QImageReader(file.temporaryPath(), format).size() != pixels.size())
            return Failed;
        if (!keep)
            return Done;
        QByteArray digest;
        if (writtenDigest) {
            QFile written(file.temporaryPath());
            if (!written.open(QIODevice::ReadOnly))
                return Failed;
            const QByteArray bytes = written.readAll();
            if (written.error() != QFileDevice::NoError)
                return Failed;
            digest = fileDigest(bytes);
        }
        if (!file.commit())
            return Failed;
        if (writtenDigest)
            *writtenDigest = digest;
        if (writtenPath)
            *writtenPath = file.target();
        return Done;
    };
    switch (attempt(image, bool(annotate), true)) {
    case Done:
        return ImageFileWrite::Written;
    case AnnotationFailed: {
        // A format that cannot hold the annotation refuses it on a one-pixel image too:
        // the pixels then go alone. Otherwise writing it failed, and nothing is replaced.
        QImage pixel(1, 1, QImage::Format_RGB888);
        pixel.fill(Qt::black);
        if (attempt(pixel, true, false) != AnnotationFailed)
            return ImageFileWrite::Failed;
        return attempt(image, false, true) == Done ? ImageFileWrite::WrittenWithoutAnnotation
                                                   : ImageFileWrite::Failed;
    }
    default:
        return ImageFileWrite::Failed;
    }
}
