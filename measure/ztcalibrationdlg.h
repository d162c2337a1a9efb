// The calibration dialog: the calibration line's length in pixels, the real length and
// its unit and a magnification name give a resolution in pixels per metre. Not modal;
// it deletes itself when closed and always ends with calibrationComplete, carrying an
// empty name when nothing is to be stored.
#pragma once

#include "calibration.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QPushButton;

class ZtCalibrationDlg : public QDialog
{
    Q_OBJECT
public:
    ZtCalibrationDlg(const QList<Calibration>& stored, bool withApply, QWidget* parent = nullptr);

    double resolution() const { return m_resolution; }
    QComboBox* magnificationCombo;
    QLineEdit* actualLengthEdit;
    QComboBox* unitCombo;
    QLineEdit* pixelLengthEdit;
    QLineEdit* resolutionEdit;
    QPushButton* cancelButton;
    QPushButton* okButton;
    QPushButton* applyButton = nullptr;

signals:
    void calibrationComplete(Calibration calibration);
    void calibrationApply(double resolution);

public slots:
    void onLengthChanged(double length);
    void onActualLengthEditTextChanged(const QString& text);
    void onCurUnitIndexChanged(int index);
    void onMagnificationEditChanged(const QString& text);
    void onOk(bool check = false);
    void onApply();
    void onFinished(int result);

private:
    void updateResolution(double actual);
    void updateOk();

    QString m_magnification;
    QString m_actualText;
    double m_resolution = 0.0;
    double m_pixelLength = 0.0;
    QList<Calibration> m_stored;
};

// Reads a number typed by the user, full-width digits included; false when it is not one.
bool readUserNumber(const QString& text, double& value);
