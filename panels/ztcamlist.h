// One entry of the camera list: the kind of camera (0 the "no camera" placeholder, 1 USB,
// 2 network, 3 standard video capture), its display name and its position in the device
// list of its kind.
#pragma once

#include <QMetaType>
#include <QString>

struct ZTCamList {
    int kind = 0;
    QString name;
    int index = 0;

    bool operator==(const ZTCamList& o) const { return kind == o.kind && name == o.name && index == o.index; }
    bool operator!=(const ZTCamList& o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(ZTCamList)
