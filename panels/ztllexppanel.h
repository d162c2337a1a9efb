// The exposure panel of cameras with low-light compensation and no exposure target.
#pragma once

#include "ztexppanel.h"

class ZtLLExpPanel : public ZtExpPanel
{
    Q_OBJECT
public:
    explicit ZtLLExpPanel(QWidget* owner);
    // The value with one decimal: 100 is 100.0.
    void setGainText(int value) override;
};
