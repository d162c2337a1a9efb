// The memory available to the program, from a made-up /proc and /sys: the kernel's
// estimate, lowered to the room the memory cgroup leaves, whose use counts inactive file
// pages that it would give back.
#include "systemmemory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// 64-bit, since 8192 * MB is 2^33 and would not fit in 32 bits.
constexpr qint64 MB = qint64(1) << 20;

// Makes missing parent directories first; a failed open or a short write gives false.
bool writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

// Builds a small /proc and /sys in a temporary directory for each row and asks for the memory
// available below that root; one more test asks the real machine.
class TestSystemMemory : public QObject
{
    Q_OBJECT

private slots:
    void available_data()
    {
        // Files below the root, each "path=text" with \n for new lines.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<qint64>("expected");
        // 8388608 kB is 8192 MB, the answer when no cgroup lowers it.
        const QString meminfo = "proc/meminfo=MemTotal:       16000000 kB\nMemFree:  100000 kB\n"
                                "MemAvailable:    8388608 kB\nBuffers: 100 kB\nHugePages_Total:       0\n";
        QTest::newRow("no cgroup") << QStringList{meminfo} << 8192 * MB;
        QTest::newRow("cgroup v2 without a limit")
            << QStringList{meminfo, "proc/self/cgroup=0::/user.slice/app\n",
                           "sys/fs/cgroup/user.slice/app/memory.max=max\n",
                           "sys/fs/cgroup/user.slice/app/memory.current=1000\n"}
            << 8192 * MB;
        // In MB: limit 4096, use 3900, of which 3000 can be given back, so 4096 - 900 = 3196 is
        // left, less than the system's 8192.
        QTest::newRow("cgroup v2, its use mostly cached files")
            << QStringList{meminfo, "proc/self/cgroup=0::/app\n", "sys/fs/cgroup/app/memory.max=4294967296\n",
                           "sys/fs/cgroup/app/memory.current=4089446400\n",
                           "sys/fs/cgroup/app/memory.stat=anon 700000000\nfile 3300000000\nactive_file "
                           "200000000\n"
                           "inactive_file 3145728000\n"}
            << qint64(4294967296 - (4089446400 - 3145728000));
        QTest::newRow("cgroup v2, tighter than the system")
            << QStringList{meminfo, "proc/self/cgroup=0::/app\n", "sys/fs/cgroup/app/memory.max=1073741824\n",
                           "sys/fs/cgroup/app/memory.current=536870912\n"}
            << 512 * MB;
        // Version 1 counts total_inactive_file, not the 10 of inactive_file: 2048 - (2000 - 1000)
        // = 1048 MB.
        QTest::newRow("cgroup v1, its use mostly cached files")
            << QStringList{meminfo, "proc/self/cgroup=4:memory:/box\n0::/\n",
                           "sys/fs/cgroup/memory/box/memory.limit_in_bytes=2147483648\n",
                           "sys/fs/cgroup/memory/box/memory.usage_in_bytes=2097152000\n",
                           "sys/fs/cgroup/memory/box/memory.stat=cache 2000000000\ninactive_file 10\n"
                           "total_inactive_file 1048576000\n"}
            << qint64(2147483648 - (2097152000 - 1048576000));
        // Use above the limit would give -4000; the answer stops at 0.
        QTest::newRow("cgroup over its limit")
            << QStringList{meminfo, "proc/self/cgroup=0::/app\n", "sys/fs/cgroup/app/memory.max=1000\n",
                           "sys/fs/cgroup/app/memory.current=5000\n"}
            << qint64(0);
        // Without files there is no estimate, and the answer is 0 rather than a failure.
        QTest::newRow("nothing to read") << QStringList{} << qint64(0);
    }
    void available()
    {
        QFETCH(QStringList, files);
        QTemporaryDir root;
        for (const QString& file : files) {
            // Splits at the first '='; the paths have none, so what follows is the text.
            const int at = file.indexOf(QLatin1Char('='));
            QVERIFY(writeText(root.filePath(file.left(at)), file.mid(at + 1).toUtf8()));
        }
        QTEST(qint64(availableMemoryUnder(QFile::encodeName(root.path()).toStdString())), "expected");
    }

    // The amount differs from machine to machine, so it is merely checked to be above zero.
    void thisMachine() { QVERIFY(availableMemory() > 0); }
};

QTEST_GUILESS_MAIN(TestSystemMemory)
#include "tst_systemmemory.moc"
