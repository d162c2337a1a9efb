// A caption and a list of choices on one line.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

class ComboRow : public QWidget
{
    Q_OBJECT
public:
    ComboRow(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    QComboBox* comboBox() const { return box; }
    QLabel* captionLabel() const { return caption; }
    int currentIndex() const;
    // Without the list's change signals: for values that come from the camera. An index
    // outside the list leaves no entry current.
    void setCurrentIndexQuietly(int index);

private:
    QLabel* caption = nullptr;
    QComboBox* box = nullptr;
};
