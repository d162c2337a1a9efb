// ZtAdvBar: the tool bar that switches the two processing modes of the live image on and
// off, live stitching (Alt+T) and extended depth of field (Alt+F). It knows nothing of
// cameras: `process` says which mode the user toggled, and only one mode runs at a time.
#pragma once

#include <QToolBar>

class QAction;

enum eAdvMode { ADV_STITCH = 0, ADV_EDF = 1 };
Q_DECLARE_METATYPE(eAdvMode)

class ZtAdvBar : public QToolBar
{
    Q_OBJECT

public:
    explicit ZtAdvBar(QWidget* parent = nullptr);

    // Ends whichever mode the bar believes is on, by emitting `process` for it.
    void stopProcess();
    void setActionsEnabled(bool enabled);

    QAction* stitchAction() const { return stitch; }
    QAction* edfAction() const { return edf; }
    bool isStitching() const { return stitchOn; }
    bool isEdfOn() const { return edfOn; }

signals:
    void process(eAdvMode mode);

public slots:
    void onEVFActionClicked();
    void onEDFActionClicked();

private:
    QAction* stitch = nullptr;
    QAction* edf = nullptr;
    bool stitchOn = false;
    bool edfOn = false;
};
