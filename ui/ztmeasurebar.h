// The measurement tool bar: the drawing tools (some with a drop-down of related tools),
// the display unit and magnification lists, the scale bar, calibration, the layer/burn
// switch and the CSV export. It keeps no measurement state: every user action becomes a
// signal the main window handles.
#pragma once

#include "calibration.h"
#include "measuretools.h"
#include "measureunits.h"

#include <QList>
#include <QMetaType>
#include <QToolBar>

Q_DECLARE_METATYPE(eActType)

class QActionGroup;
class QComboBox;

class ZtMeasureBar : public QToolBar
{
    Q_OBJECT
public:
    explicit ZtMeasureBar(QWidget* parent = nullptr);

    // chosenPosition: the combo entry to choose (0 "NA", i the calibration i - 1); -1
    // keeps the chosen calibration by its name.
    void setMagnifications(const QList<Calibration>& calibrations, int chosenPosition = -1);
    void setToolsEnabled(bool enabled);
    void setShapeActionsEnabled(bool enabled);
    void setCurrentMagnification(int index);
    void setCurrentUnit(int index);
    void checkSelectTool();
    void setLayerMode(bool withLayer);
    bool layerMode() const { return m_layerMode; }

    QAction* scaleBarAction;
    QAction* deleteAllAction;
    QAction* layerAction;
    QAction* calibrateAction;
    QAction* exportAction;
    QActionGroup* toolGroup;
    QComboBox* unitCombo;
    QComboBox* magnificationCombo;

signals:
    void clicked(eActType type);
    void curUnitChanged(int index);
    void curMagnifyChanged(int index);
    void scaleBarClicked();
    void calibrationClicked();
    void deleteAllClicked();
    void exportClicked();
    void saveWithLayer(bool withLayer);

public slots:
    void onActionClicked(QAction* action);
    void onLayerClicked();

private:
    void showLayerMode();
    bool m_layerMode = true;
};
