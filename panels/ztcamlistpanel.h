// The camera list: one clickable name per camera the last enumeration found, between
// separator lines. A click reports the entry; a second camera of the same kind and name
// is not listed.
#pragma once

#include "ztcamlist.h"
#include "ztpanel.h"

#include <QList>

class QVBoxLayout;
class ZtLabel;

class ZtCamListPanel : public ZtPanel
{
    Q_OBJECT
public:
    explicit ZtCamListPanel(QWidget* parent);

    void addCamera(QString name, int kind, int index);
    // Empties the list; the labels leave the layout at once and are deleted later, so a
    // clear from inside a label's own click is safe.
    void clearCameras();
    QList<ZTCamList> cameras() const { return entries; }

    QVBoxLayout* listLayout() const { return layout; }

signals:
    void camClicked(ZTCamList entry);

public slots:
    void onCamClicked(int row);

protected:
    void initTitle() override;
    void initWidgets() override;

private:
    void addSeparator();
    ZtLabel* lastLabel() const;

    QWidget* parentWidget;
    QVBoxLayout* layout = nullptr;
    QList<ZTCamList> entries;
};
