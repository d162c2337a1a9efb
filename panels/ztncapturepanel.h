// The standard capture panel: snap, record and the two resolution lists.
#pragma once

#include "ztcapturepanel.h"

class QGridLayout;
class QVBoxLayout;

class ZtNCapturePanel : public ZtCapturePanel
{
    Q_OBJECT
public:
    explicit ZtNCapturePanel(QWidget* owner);

protected:
    void initWidgets() override;
};

// The top of the standard capture panel, which the OEM panel shows too: the two buttons
// side by side, below them the live and still lists with their captions.
void layOutCaptureControls(QVBoxLayout* layout, QPushButton* snap, QPushButton* record, QComboBox* preview,
                           QComboBox* still);
