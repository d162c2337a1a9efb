// The camera list: one clickable name per camera the last enumeration found, between
// separator lines. A click reports the entry; a second camera of the same kind and name
// is listed with a number after its name.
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

    // Lists one camera; one whose kind and name are listed already gets the next free
    // number after its name ("Name (2)"), which its entry carries.
    void addCamera(QString name, int kind, int index);
    // Empties the list; the labels leave the layout at once and are deleted later, so a
    // clear from inside a label's own click is safe. A name with the keyboard focus hands it
    // to the panel's fold arrow, and gets it back if the next listing has it again.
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
    // The entry whose name had the keyboard focus when the list was cleared (kind -1: none).
    ZTCamList refocus{-1, QString(), 0};
};
