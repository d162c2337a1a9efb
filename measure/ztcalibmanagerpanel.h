// The stored calibrations: the settings page that lists, edits and deletes them
// (ZtCalibManagerPanel), the dialog that edits one (ZtCalibEditDlg), and the dialog that
// gives the current image a resolution from a stored magnification or typed in
// (ZtReadCalibDlg).
#pragma once

#include "calibration.h"

#include <QDialog>
#include <QList>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class ZtCalibManagerPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ZtCalibManagerPanel(QWidget* parent = nullptr);
    void setCalibrations(const QList<Calibration>& calibrations);
    QList<Calibration> calibrations() const { return m_calibrations; }
    // For each calibration of the working list, its position in the list last given to
    // setCalibrations: an edited calibration is still the one it was, whatever its new
    // name, value or place; one deleted has no entry.
    QList<int> calibrationOrigins() const { return m_origins; }

    QTableWidget* table;
    QPushButton* editButton;
    QPushButton* deleteButton;
    QPushButton* clearButton;

public slots:
    void onItemClicked(QTableWidgetItem* item);
    void onItemDoubleClicked(QTableWidgetItem* item);
    void onEditBtnClicked();
    void onDeleteBtnClicked();
    void onClearBtnClicked();

private:
    void setRow(int row, const Calibration& calibration);
    QList<Calibration> m_calibrations;
    QList<int> m_origins;
};

class ZtCalibEditDlg : public QDialog
{
    Q_OBJECT
public:
    ZtCalibEditDlg(const Calibration& calibration, const QList<Calibration>* list, QWidget* parent = nullptr);

    QComboBox* magnificationCombo;
    QLineEdit* resolutionEdit;
    QComboBox* unitCombo;
public slots:
    void onAccept();

private:
    Calibration m_calibration;
    QList<Calibration> m_list;
};

class ZtReadCalibDlg : public QDialog
{
    Q_OBJECT
public:
    ZtReadCalibDlg(const QList<Calibration>& calibrations, double resolution, QWidget* parent = nullptr);
    // The resolution offered at the chosen entry.
    double chosenResolution() const;

    QComboBox* magnificationCombo;
    QLineEdit* resolutionEdit;
public slots:
    void onMagnificationIndexChanged(int index);
    void onAccept();

private:
    QList<double> m_values;
};
