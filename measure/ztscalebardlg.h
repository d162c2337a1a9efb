// Asks for the length of a new scale bar and, on a calibrated view, its unit.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

class ZtScaleBarDlg : public QDialog
{
    Q_OBJECT
public:
    // maxPixels: the longest bar allowed, in pixels (0: no limit); resolution: pixels
    // per metre of the view, to measure a length in a unit against it.
    ZtScaleBarDlg(bool calibrated, int unit, QWidget* parent = nullptr, double maxPixels = 0.0,
                  double resolution = 0.0);
    float length() const;
    int unit() const;

    QLineEdit* lengthEdit;
    QComboBox* unitCombo = nullptr;
public slots:
    void onAccept();

private:
    bool m_calibrated;
    double m_maxPixels;
    double m_resolution;
};
