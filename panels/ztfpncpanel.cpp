// The fixed-pattern correction panel.
#include "ztfpncpanel.h"

// Reads quantity() at the moment of the click and emits it for capture.
ZtFpncPanel::ZtFpncPanel(QWidget* parent)
    : ZtCorrectionPanel(parent, ":/images/fpnc.png", "ids_fpnc", nullptr)
{
    init();
}

void ZtFpncPanel::onClickedFpncCapture()
{
    emit clickedFpncCapture(quantity());
}
