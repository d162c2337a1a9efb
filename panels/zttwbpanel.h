// White balance by colour temperature and tint, with a one-push balance.
#pragma once

#include "ztwbpanel.h"

class ZtTWBPanel : public ZtWBPanel
{
    Q_OBJECT
public:
    explicit ZtTWBPanel(QWidget* owner);
    void setButtonsEnabled(bool on) override;

protected:
    void initWidgets() override;
};
