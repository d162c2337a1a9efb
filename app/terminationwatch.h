// TerminationWatch: turns the signals that end a program from outside (SIGTERM, as a
// logout or `kill` sends it, and SIGHUP) into a Qt signal on the GUI thread, so that
// the program closes as its window does instead of dying where it stands.
#pragma once

#include <QObject>

class QSocketNotifier;

class TerminationWatch : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers; one watch at a time in a process.
    explicit TerminationWatch(QObject* parent = nullptr);
    // Gives the signals their default action back.
    ~TerminationWatch() override;
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

    // False when the handlers could not be installed (the signals then end the program
    // as before).
    bool isWatching() const { return m_notifier != nullptr; }
    // Whether a signal came before anything was connected to terminationRequested (a
    // receiver connected late looks here first).
    bool wasRequested() const { return m_requested; }

signals:
    // Emitted on the thread that made the watch, once per received signal.
    void terminationRequested();

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
    bool m_requested = false;
};
