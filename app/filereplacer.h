// FileReplacer: writes a file beside its target and renames it over the target only once
// every byte is on the disk, so that a full disk, a crash or a failing writer never leaves
// a half file where a good one was; a new file never replaces one that took its name
// meanwhile. writeImageFile: an image written that way.
#pragma once

#include <QFile>
#include <QImage>
#include <QString>

#include <functional>

// What the written file may do at its path. A new file goes to a name that was free when
// it was chosen; another program (or another save) may take it meanwhile, and its file
// is kept: the new one then takes the next free name, "name(1).ext", "name(2).ext" ...
enum class FileTarget {
    Replace, // the file the user chose to save over
    NewFile, // never replaces anything
};

class FileReplacer
{
public:
    explicit FileReplacer(const QString& target, FileTarget kind = FileTarget::Replace);
    // Removes the temporary file unless commit succeeded.
    ~FileReplacer();
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    // Creates the empty temporary file, hidden in the target's folder under a short name of
    // fixed length (so a target name of any allowed length works), and opens it for
    // writing; temporary files left in that folder by a run of the program that ended
    // without cleaning up are removed first. False when the folder is missing or not
    // writable, or when the target is a folder or a file that may not be written.
    bool open();
    // The open temporary file, for writers that take a device. A write that fails is
    // reported to the writer as done (Qt's PNG and JPEG writers leave buffers behind when
    // one fails half-way) and makes closeDevice and commit fail.
    QFile* device() { return &m_file; }
    // Its path, for writers that take a file name (after closeDevice).
    QString temporaryPath() const { return m_file.fileName(); }
    // Whether the temporary file is still there and is the one this replacer locked (no
    // other program removed or replaced it).
    bool isIntact() const;
    // Flushes and closes the device; false when a byte could not be written.
    bool closeDevice();
    // Closes the device if open, makes sure the temporary file reached the disk and renames
    // it over the target, which keeps its permissions, and its owner and group where the
    // user may give them. False leaves the target as it was and removes the temporary file.
    // A new file is given its name only when nothing is there, else the next free one.
    bool commit();
    // Where the file went (after commit), or goes.
    QString target() const { return m_target; }

    // The next name of a new file whose name was taken: "a(1).png" for "a.png", "a(3).png"
    // for "a(2).png".
    static QString nextFreeName(const QString& path);
    // Removes the temporary files left in the folder by saves that ended without cleaning
    // up. A save holds an advisory lock on its temporary file from its creation to its
    // end, so a temporary file is removed only when nobody holds its lock (whatever the
    // process id in its name: the writer may run in another process namespace or on
    // another computer); one whose lock cannot be tested stays. Open calls it.
    static void removeStaleTemporaries(const QString& folder);
    // Makes the temporary names carry this process id instead of the real one (0: the
    // real one again), for tests of writers that run elsewhere.
    static void setProcessIdForTesting(qint64 pid);

private:
    class QuietFile : public QFile
    {
    public:
        bool failed = false;

    protected:
        qint64 writeData(const char* data, qint64 length) override;
    };

    bool placeNewFile(const QByteArray& temporary);
    bool lockTemporary(int fd);
    void releaseLock();

    QString m_target;
    FileTarget m_kind;
    QuietFile m_file;
    int m_lockFd = -1;      // holds the advisory lock on the temporary file
    bool m_created = false; // the temporary file exists and is ours
    bool m_committed = false;
};

// What writeImageFile did.
enum class ImageFileWrite {
    Failed,                   // the target is as it was
    Written,                  // pixels and annotation
    WrittenWithoutAnnotation, // the pixels only: the format cannot hold the annotation
};

// Writes the image to path in the format of the path's suffix (any case), quality 100,
// through a FileReplacer of the given kind; writtenPath, when given, gets where the file
// went (a new file may take the next free name). annotate, when given, runs on the temporary file once the
// pixels are in it and returns whether it stored its data. The file must then read back
// as an image of the same size before it replaces the target. When annotate fails, it is
// tried on a one-pixel image of the format: when it fails there too, the format cannot
// hold the annotation and the pixels are written alone; otherwise the write failed (also
// when the temporary file was removed or replaced meanwhile).
// With unchangedBytes holding the image as it is, in the path's format (the bytes of the
// file it was decoded from), those bytes are written instead of encoding the image again,
// so that a lossy format loses nothing more. writtenDigest, when given, gets the SHA-256
// digest of the bytes the target received (see fileDigest).
// unannotated, when given, runs on a file that gets the pixels alone (no annotate, or a
// format that cannot hold the annotation) before it replaces the target: what those
// pixels brought along (the unchanged bytes' metadata, the image's text) may hold an
// older annotation, which it takes out. It returns whether the file holds none; when
// not, the write failed.
ImageFileWrite writeImageFile(const QString& path, const QImage& image,
                              const std::function<bool(const QString& file)>& annotate = {},
                              FileTarget kind = FileTarget::Replace, QString* writtenPath = nullptr,
                              const QByteArray& unchangedBytes = QByteArray(),
                              QByteArray* writtenDigest = nullptr,
                              const std::function<bool(const QString& file)>& unannotated = {});

// The SHA-256 digest of the bytes, as writeImageFile gives it.
QByteArray fileDigest(const QByteArray& bytes);
