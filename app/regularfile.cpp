#include "regularfile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isNoRegularFile(const QString& path)
{
    struct stat kind;
    return ::stat(QFile::encodeName(path).constData(), &kind) == 0 && !S_ISREG(kind.st_mode);
}

bool openRegularFile(QFile& file)
{
    // Not waiting for a FIFO's writer; what is opened is then checked, so that nothing put
    // in the name's place after a check is read.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat kind;
    if (::fstat(fd, &kind) != 0 || !S_ISREG(kind.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
