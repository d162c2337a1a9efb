// A check box on a line of its own, left-aligned. Its state travels as the toolkit's check
// state (0 unchecked, 2 checked), which the cameras compare with 2.
#pragma once

#include <QWidget>

class QCheckBox;

class CheckRow : public QWidget
{
    Q_OBJECT
public:
    explicit CheckRow(const QString& text, QWidget* parent = nullptr);

    QCheckBox* checkBox() const { return box; }
    bool isChecked() const;
    // Checks the box; a change emits stateChanged (and so the panel's own signal).
    void setChecked(bool on);
    // Checks the box without any signal: for states the camera already has.
    void setCheckedQuietly(bool on);

private:
    QCheckBox* box = nullptr;
};
