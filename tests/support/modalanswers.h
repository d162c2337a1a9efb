// Answers the modal dialogs that the code under test opens: each queued action runs on
// the next modal widget that shows, in order. A modal widget that shows with no action
// left is rejected and counted, so a test never hangs on an unexpected box.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace TestSupport {

class ModalAnswers
{
public:
    using Action = std::function<void(QWidget*)>;

    ModalAnswers()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    void add(Action action) { m_actions.append(std::move(action)); }
    // How many modal widgets showed, and how many of them had no action left.
    int shown() const { return m_shown; }
    int unexpected() const { return m_unexpected; }
    int pending() const { return m_actions.size(); }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last || !modal->isVisible())
            return;
        m_last = modal;
        ++m_shown;
        if (m_actions.isEmpty()) {
            ++m_unexpected;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            return;
        }
        Action action = m_actions.takeFirst();
        action(modal);
    }

    QTimer m_timer;
    QList<Action> m_actions;
    QPointer<QWidget> m_last;
    int m_shown = 0;
    int m_unexpected = 0;
};

// The folder and filter a file dialog opened with.
struct SeenDialog {
    QString folder;
    QString filter;
};

// Accepts the file dialog with a path, or cancels it when the path is empty.
inline ModalAnswers::Action answerFileDialog(const QString& path, SeenDialog* seen = nullptr)
{
    return [path, seen](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        if (seen) {
            seen->folder = dialog->directory().absolutePath();
            seen->filter = dialog->selectedNameFilter();
        }
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog checks the name here
    };
}

} // namespace TestSupport
