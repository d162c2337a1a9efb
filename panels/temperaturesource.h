// Where a panel reads the open camera's temperature: the control panel answers with the
// current camera's temperature text (without its label), or nothing while no camera is
// open. Tests stand a fake in.
#pragma once

#include <QString>

class TemperatureSource
{
public:
    virtual ~TemperatureSource() = default;
    virtual QString temperatureInfo() const = 0;
};
