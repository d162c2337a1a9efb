// Tests that run this executable again as a child program (started with a child argument
// and a mode) on a settings folder of their own, and end it with SIGTERM. For tests that
// link the program's libraries.
#pragma once

#include "mainwindow.h"
#include "terminationwatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QtTest>

#include <csignal>

#include <signal.h>

namespace TestSupport {

// Starts this executable with the child argument and mode given, on the settings folder
// and home given, and waits for its first lineCount lines; the lines it printed come back
// (fewer when it ended or did not answer in time).
inline QStringList startChildProgram(QProcess& child, const char* childArgument, const char* mode,
                                     const QString& settingsFolder, const QString& home, int lineCount = 1)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", settingsFolder);
    env.insert("HOME", home);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setReadChannel(QProcess::StandardOutput);
    child.start(QCoreApplication::applicationFilePath(), {childArgument, mode});
    QStringList lines;
    if (!child.waitForStarted(30000))
        return lines;
    QDeadlineTimer deadline(120000);
    while (lines.size() < lineCount && !deadline.hasExpired()) {
        if (!child.canReadLine() && !child.waitForReadyRead(1000)) {
            if (child.state() != QProcess::Running)
                break;
            continue;
        }
        while (child.canReadLine())
            lines << QString::fromUtf8(child.readLine()).trimmed();
    }
    return lines;
}

// In the child: the window shown, closed without questions when the session ends (a
// SIGTERM the watch sees); false when it was never exposed.
inline bool showChildWindow(MainWindow& window, TerminationWatch& termination)
{
    window.closeWithoutAskingAtSessionEnd(termination);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// After SIGTERM the child ends by itself, normally and with status 0. A failed check fails
// the calling test.
inline void terminateAndExpectExit(QProcess& child)
{
    QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
    QVERIFY2(child.waitForFinished(60000), "the child still runs after SIGTERM");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QStringLiteral("status %1, code %2: %3")
                            .arg(child.exitStatus())
                            .arg(child.exitCode())
                            .arg(QString::fromUtf8(child.readAllStandardError()))));
}

} // namespace TestSupport
