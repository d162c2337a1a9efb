// The standard exposure panel: automatic exposure with its target, exposure time, gain.
#pragma once

#include "ztexppanel.h"

class ZtNExpPanel : public ZtExpPanel
{
    Q_OBJECT
public:
    explicit ZtNExpPanel(QWidget* owner);
    // value / 100 with two decimals: 100 is 1.00.
    void setGainText(int value) override;

protected:
    quint64 exposureMicroseconds(qint64 value) const override;
};
