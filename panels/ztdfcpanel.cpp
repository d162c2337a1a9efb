// The dark-field correction panel.
#include "ztdfcpanel.h"

ZtDfcPanel::ZtDfcPanel(QWidget* parent)
    : ZtCorrectionPanel(parent, ":/images/dfc.png", "ids_dfc", "IDD_CAMERADFC.tip")
{
    // Run from this constructor, where virtual calls already reach this class's overrides.
    init();
}

void ZtDfcPanel::onClickedDfcCapture()
{
    emit clickedDfcCapture();
}
