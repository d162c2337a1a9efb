// Disk faults for the tests of file writes: a disk that is full from a chosen byte on, a
// small file system of its own and a folder in which nothing may be written.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <QtTest>

#include <functional>

namespace TestSupport {

// While it lives, no file of this process can grow past the given size: the write that
// would is cut short there and the next one fails, as on a full disk. It works through
// the process's file-size limit (its signal ignored), so it reaches every writer (Qt's
// image writers, Exiv2, CFITSIO); pipes, such as the test's output, are not affected.
class DiskFullAt
{
public:
    explicit DiskFullAt(qint64 bytes);
    ~DiskFullAt();
    DiskFullAt(const DiskFullAt&) = delete;
    DiskFullAt& operator=(const DiskFullAt&) = delete;

private:
    quint64 m_soft = 0;
    void (*m_handler)(int) = nullptr;
};

// Call at the very start of main, before a thread starts: gives the process a mount
// namespace of its own (inside a user namespace of its own when it is not root), so that
// it can mount small file systems that vanish with it. False where the machine does not
// allow it; mountUnavailableReason then says why.
bool enterOwnMountNamespace();
QString mountUnavailableReason();

// A folder on a tmpfs of the given size in the process's own mount namespace; not valid
// where mounting is not allowed.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool isValid() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    bool setReadOnly(bool readOnly);

private:
    QTemporaryDir m_dir;
    qint64 m_bytes;
    bool m_mounted = false;
};

// A folder whose files can be read but in which nothing can be created, replaced or
// removed: prepare fills it first. An ordinary user loses the right to write into it;
// root, whom permissions do not stop, gets a read-only mount. Not valid where neither
// works.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const std::function<void(const QString& folder)>& prepare);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool isValid() const { return m_valid; }
    QString path() const;

private:
    QTemporaryDir m_dir;
    SmallFileSystem* m_mount = nullptr;
    bool m_valid = false;
};

// The names in a folder, hidden ones included, sorted.
QStringList folderEntries(const QString& folder);
// The bytes of a file; empty when it cannot be read.
QByteArray fileBytes(const QString& path);

} // namespace TestSupport

// QTEST_MAIN for a widget test that mounts: the process enters its own mount namespace
// before the application object starts any thread.
#define MIRELVA_TEST_MAIN_WITH_MOUNTS(TestObject)                                                            \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        TestSupport::enterOwnMountNamespace();                                                               \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
