// The low-light exposure panel.
#include "ztllexppanel.h"

#include "sliderrow.h"

// Shows gain with one decimal; init() runs here so its virtual calls reach this class.
ZtLLExpPanel::ZtLLExpPanel(QWidget* owner) : ZtExpPanel(owner, false, true)
{
    init();
}

void ZtLLExpPanel::setGainText(int value)
{
    gainRow()->setValueText(QString::number(double(value), 'f', 1));
}
