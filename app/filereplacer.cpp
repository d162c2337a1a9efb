// The replacer creates its temporary file with a random hidden name in the target's
// folder (so the final rename never crosses file systems), checks the flush, the close and
// the sync to disk, and only then renames it over the target, which POSIX makes atomic.
#include "filereplacer.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// Copies every byte of the file into the device; false when the file cannot be read
// whole.
bool copyBytes(const QString& from, QIODevice* to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray block;
    while (!source.atEnd()) {
        block = source.read(1 << 20);
        if (block.isEmpty() || to->write(block) != block.size())
            return false;
    }
    return source.error() == QFileDevice::NoError;
}

} // namespace

qint64 FileReplacer::QuietFile::writeData(const char* data, qint64 length)
{
    if (!failed && QFile::writeData(data, length) != length)
        failed = true;
    return length;
}

FileReplacer::FileReplacer(const QString& target) : m_target(target) {}

FileReplacer::~FileReplacer()
{
    if (m_created && !m_committed) {
        m_file.close();
        m_file.remove();
    }
}

bool FileReplacer::open()
{
    if (m_created || m_target.isEmpty())
        return false;
    QFileInfo info(m_target);
    // A link is followed to the file it finally names, which is replaced; every link on
    // the way stays a link. A dangling link names a file that does not exist yet.
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        m_target = resolved.isEmpty() ? info.symLinkTarget() : resolved;
        info = QFileInfo(m_target);
    }
    if (info.isDir() || (info.exists() && !info.isWritable()))
        return false;
    const QString stem = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
    for (int attempt = 0; attempt < 64 && !m_created; ++attempt) {
        m_file.setFileName(stem + QString::number(QRandomGenerator::global()->bounded(0x7fffffff), 36));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            m_created = true;
        else if (!m_file.exists())
            return false; // no such folder, or no right to write into it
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
    return true;
}

ImageFileWrite writeImageFile(const QString& path, const QImage& image,
                              const std::function<bool(const QString& file)>& annotate,
                              const QString& unchangedFile)
{
    if (image.isNull())
        return ImageFileWrite::Failed;
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    enum Outcome { Failed, AnnotationFailed, Done };
    const auto attempt = [&](const QImage& pixels, bool withAnnotation, bool keep) {
        FileReplacer file(path);
        if (!file.open())
            return Failed;
        if (!unchangedFile.isEmpty() && &pixels == &image) {
            if (!copyBytes(unchangedFile, file.device()) || !file.closeDevice())
                return Failed;
        } else {
            QImageWriter writer(file.device(), format);
            writer.setQuality(100);
            if (!writer.write(pixels) || !file.closeDevice())
                return Failed;
        }
        if (withAnnotation && !annotate(file.temporaryPath()))
            return AnnotationFailed;
        if (QImageReader(file.temporaryPath(), format).size() != pixels.size())
            return Failed;
        return !keep || file.commit() ? Done : Failed;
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
