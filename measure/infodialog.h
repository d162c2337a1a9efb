// The modal property dialog of one shape: name, visibility, lock, label choice, text,
// key points and line appearance; the measured quantities shown read-only. OK without a
// change counts as Cancel.
#pragma once

#include "measurerecord.h"

#include <QDialog>

class InfoTable;
class PenColorItem;
class PenStyleItem;
class PenWidthItem;
class QCheckBox;
class QLabel;
class QLineEdit;

class InfoDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InfoDialog(QWidget* parent = nullptr);
    void setRecord(const MeasureRecord& record);

    MeasureRecord record;
    QLabel* typeLabel;
    QLineEdit* nameEdit;
    QCheckBox* visibleBox;
    QCheckBox* lockBox;
    InfoTable* valueTable;
    PenWidthItem* widthItem;
    PenColorItem* colorItem;
    PenStyleItem* styleItem;

public slots:
    void onLockBoxToggled(bool on);
    void onAccepted();
};
