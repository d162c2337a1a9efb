// FileReplacer: writes a file beside its target and renames it over the target only once
// every byte is on the disk, so that a full disk, a crash or a failing writer never leaves
// a half file where a good one was. writeImageFile: an image written that way.
#pragma once

#include <QFile>
#include <QImage>
#include <QString>

#include <functional>

class FileReplacer
{
public:
    explicit FileReplacer(const QString& target);
    // Removes the temporary file unless commit succeeded.
    ~FileReplacer();
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    // Creates the empty temporary file, hidden in the target's folder, and opens it for
    // writing. False when the folder is missing or not writable, or when the target is a
    // folder or a file that may not be written.
    bool open();
    // The open temporary file, for writers that take a device. A write that fails is
    // reported to the writer as done (Qt's PNG and JPEG writers leave buffers behind when
    // one fails half-way) and makes closeDevice and commit fail.
    QFile* device() { return &m_file; }
    // Its path, for writers that take a file name (after closeDevice).
    QString temporaryPath() const { return m_file.fileName(); }
    // Flushes and closes the device; false when a byte could not be written.
    bool closeDevice();
    // Closes the device if open, makes sure the temporary file reached the disk and renames
    // it over the target, which keeps its permissions, and its owner and group where the
    // user may give them. False leaves the target as it was and removes the temporary file.
    bool commit();

private:
    class QuietFile : public QFile
    {
    public:
        bool failed = false;

    protected:
        qint64 writeData(const char* data, qint64 length) override;
    };

    QString m_target;
    QuietFile m_file;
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
// through a FileReplacer. annotate, when given, runs on the temporary file once the
// pixels are in it and returns whether it stored its data. The file must then read back
// as an image of the same size before it replaces the target. When annotate fails, it is
// tried on a one-pixel image of the format: when it fails there too, the format cannot
// hold the annotation and the pixels are written alone; otherwise the write failed.
// With unchangedFile naming a file whose bytes hold the image as it is, in the path's
// format, those bytes are copied instead of encoding the image again, so that a lossy
// format loses nothing more.
ImageFileWrite writeImageFile(const QString& path, const QImage& image,
                              const std::function<bool(const QString& file)>& annotate = {},
                              const QString& unchangedFile = QString());
