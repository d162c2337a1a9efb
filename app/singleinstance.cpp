// The lock is a QLockFile (its owner's process id inside, so a lock left by a crash is
// taken over); the socket's name is a hash of the store's path and the user, so stores
// and users never meet. A later start connects and sends one byte.
#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

namespace {

QString socketName(const QString& storeFile)
{
    const QByteArray key = QFile::encodeName(QFileInfo(storeFile).absoluteFilePath()) + '\0' +
                           QByteArray::number(qulonglong(::getuid()));
    return QStringLiteral("mirelva-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(24));
}

QString lockFile(const QString& storeFile)
{
    const QFileInfo store(storeFile);
    QDir().mkpath(store.absolutePath());
    return store.absoluteFilePath() + QStringLiteral(".lock");
}

} // namespace

SingleInstance::SingleInstance(const QString& storeFile, QObject* parent)
    : QObject(parent), m_name(socketName(storeFile)), m_lock(lockFile(storeFile))
{
    // A running program holds the lock however long it runs.
    m_lock.setStaleLockTime(0);
    if (!m_lock.tryLock(0)) {
        // No lock file can be made (a read-only settings folder): nothing else can write
        // the store either, so this start runs.
        m_first = m_lock.error() != QLockFile::LockFailedError;
        if (!m_first)
            return;
    } else {
        m_first = true;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a program that ended goes; the lock says none runs.
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name))
        return;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->readAll().isEmpty())
                    emit activationRequested();
                socket->disconnectFromServer();
            });
        }
    });
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

bool SingleInstance::activateRunning(int waitMs)
{
    QElapsedTimer clock;
    clock.start();
    // The running one may be starting: its socket follows its lock.
    while (clock.elapsed() < waitMs) {
        QLocalSocket socket;
        socket.connectToServer(m_name);
        if (socket.waitForConnected(500)) {
            socket.write("1", 1);
            return socket.waitForBytesWritten(1000);
        }
        QThread::msleep(100);
    }
    return false;
}
