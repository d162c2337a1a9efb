// The enumerator of standard video-capture devices: one object for the whole program. It
// lists nothing until the video-capture back end is part of this build.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

struct UvcDevice {
    QString path; // the device path with its "vid_" and "pid_" parts
    QString name; // shown in the camera list, also the camera's settings group
};

class UvcEnumerator : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    virtual QList<UvcDevice> devices();

signals:
    void scmosHotPlug(QString str);
};
