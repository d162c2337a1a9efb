// One running program per settings store. The first start takes a lock file beside the
// store and listens on a local socket named after it; a later start on the same store
// asks that one to bring its window forward and ends before it reads or writes anything,
// so two programs never write the store (or save into one folder) over each other.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // storeFile: the settings store's file (QSettings::fileName).
    explicit SingleInstance(const QString& storeFile, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Whether this process runs the store: it holds the lock while it lives. A lock left by
    // a process that ended is taken over.
    bool isFirst() const { return m_first; }
    // From a later start: asks the running one to bring its window forward. False when it
    // could not be reached within the wait.
    bool activateRunning(int waitMs = 5000);

signals:
    // In the running one: a later start asked for the window.
    void activationRequested();

private:
    QString m_name;
    QLockFile m_lock;
    QLocalServer* m_server = nullptr;
    bool m_first = false;
};
