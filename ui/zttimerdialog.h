// A modal countdown: shows the seconds left, one step a second, and accepts itself at 0.
// Closing it or Escape rejects it earlier.
#pragma once

#include <QDialog>

class QLabel;
class QTimer;

class ZtTimerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ZtTimerDialog(QWidget* parent = nullptr);

    // Shows the count and starts the one-second steps; the caller then runs exec().
    void startCountdown(int seconds);
    int remaining() const { return count; }
    QString shownText() const;

private:
    void tick();

    QLabel* numberLabel = nullptr;
    int count = 0;
    QTimer* timer = nullptr;
};
