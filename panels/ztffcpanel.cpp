// The flat-field correction panel.
#include "ztffcpanel.h"

// Turns a capture click on the shared form into a signal carrying quantity().
ZtFfcPanel::ZtFfcPanel(QWidget* parent)
    : ZtCorrectionPanel(parent, ":/images/ffc.png", "ids_ffc", "IDD_CAMERAFFC.tip")
{
    init();
}

void ZtFfcPanel::onClickedFfcCapture()
{
    emit clickedFfcCapture(quantity());
}
