// The base of the OEM edition's capture panel (it adds nothing to the capture panel), and
// the test that tells the OEM edition.
#pragma once

#include "ztcapturepanel.h"

// The edition is the OEM one exactly when the maker name is "Morav".
bool isOemEdition();

class ZtOemCapturePanel : public ZtCapturePanel
{
    Q_OBJECT
protected:
    using ZtCapturePanel::ZtCapturePanel;
};
