// Disk faults: the file-size limit stands for a full disk; tmpfs mounts in a mount
// namespace of the test's own give a small file system and a read-only folder.
#include "diskfaults.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// Simulates a full disk and folders that refuse writes, through the process's file-size limit,
// tmpfs mounts and folder permissions. The mount helpers depend on enterOwnMountNamespace having
// succeeded, because it sets the shared canMount flag; until then SmallFileSystem stays invalid.
// ReadOnlyFolder picks its way by the effective user id, which is 0 for root and also for an
// ordinary user after that call. DiskFullAt needs no mount.
QString mountReason = QStringLiteral("the test did not enter a mount namespace of its own");
bool canMount = false;

bool writeProcFile(const char* path, const QByteArray& text)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

DiskFullAt::DiskFullAt(qint64 bytes)
{
    // By default SIGXFSZ would end the process; ignored, the write fails with an error instead.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without privileges.
    m_soft = limit.rlim_cur;
    // A negative size becomes 0; cast directly, -1 would mean no limit at all.
    limit.rlim_cur = rlim_t(qMax<qint64>(bytes, 0));
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Nested objects must end in reverse order, as each restores the limit and handler it found.
DiskFullAt::~DiskFullAt()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_soft);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_handler);
}

bool enterOwnMountNamespace()
{
    // Read before unshare, since an unmapped id no longer reads as the real one. User 1000 writes
    // the map "0 1000 1", becoming root inside for that single id. The kernel takes an ordinary
    // user's gid_map only after setgroups is denied.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            mountReason =
                QStringLiteral("root, but no mount namespace of its own: %1").arg(qt_error_string(errno));
            return false;
        }
    } else if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeProcFile("/proc/self/setgroups", "deny") ||
               !writeProcFile("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1") ||
               !writeProcFile("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1")) {
        mountReason =
            QStringLiteral("no user namespace for an ordinary user: %1").arg(qt_error_string(errno));
        return false;
    }
    // Mounts made here must not reach the system's own namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        mountReason = QStringLiteral("mounts could not be made private: %1").arg(qt_error_string(errno));
        return false;
    }
    // Set last, so that no helper mounts anything while mounts could still propagate out.
    canMount = true;
    mountReason.clear();
    return true;
}

QString mountUnavailableReason()
{
    return mountReason;
}

SmallFileSystem::SmallFileSystem(qint64 bytes) : m_bytes(bytes)
{
    if (!canMount || !m_dir.isValid())
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    m_mounted = mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                      options.constData()) == 0;
    if (!m_mounted)
        qWarning("tmpfs mount failed: %s", qPrintable(qt_error_string(errno)));
}

// The mount goes before m_dir removes its folder; a lazy detach works even while a file in it is
// open.
SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool SmallFileSystem::setReadOnly(bool readOnly)
{
    if (!m_mounted)
        return false;
    // The files stay across the remount. Turning read-only fails while a file there is open for
    // writing.
    const QByteArray options = "size=" + QByteArray::number(m_bytes) + ",mode=0755";
    return mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                 MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0), options.constData()) == 0;
}

ReadOnlyFolder::ReadOnlyFolder(const std::function<void(const QString& folder)>& prepare)
{
    if (geteuid() != 0) {
        if (!m_dir.isValid())
            return;
        prepare(m_dir.path());
        m_valid = chmod(QFile::encodeName(m_dir.path()).constData(), 0555) == 0;
        return;
    }
    // Owned by this object and deleted in the destructor; 16 MiB bounds what prepare can write.
    m_mount = new SmallFileSystem(16 * 1024 * 1024);
    if (!m_mount->isValid())
        return;
    prepare(m_mount->path());
    m_valid = m_mount->setReadOnly(true);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_mount)
        delete m_mount;
    else if (m_dir.isValid())
        chmod(QFile::encodeName(m_dir.path()).constData(), 0755); // so that it can be removed
}

QString ReadOnlyFolder::path() const
{
    return m_mount ? m_mount->path() : m_dir.path();
}

QStringList folderEntries(const QString& folder)
{
    // The System flag also lists FIFOs and broken links.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace TestSupport
