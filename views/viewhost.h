// What the views ask of the main window: the save dialog's remembered filter and folder,
// the quick-save path of an image, whether shapes are saved as a layer or drawn in, and
// the resolution in force. The main window installs its own host; without one the views
// work with no remembered filter or folder, no quick-save path, layer saving and no
// resolution, and boxes have no parent.
#pragma once

#include <QString>

class QWidget;

class ViewHost
{
public:
    virtual ~ViewHost();

    // The parent of the views' message boxes.
    virtual QWidget* window() const;
    virtual QString defaultImgFmt() const;
    virtual void setDefaultImgFmt(const QString& filter);
    virtual QString defaultWorkDir() const;
    virtual void setDefaultWorkDir(const QString& folder);
    // A new path for a quick-saved image; empty when none could be made (the main window
    // has then said so).
    virtual QString makeQuickSavePath();
    virtual bool measureWithLayer() const;
    // Pixels per metre stored with saved shapes; 0 when uncalibrated.
    virtual double currentResolution() const;
    // A processing view's run has ended: the advanced tool bar switches its mode off and
    // its actions on (enabled true) or off.
    virtual void resetAdvancedBar(bool enabled);
};

// The installed host, or a default one when none is installed; never null.
ViewHost* viewHost();
void setViewHost(ViewHost* host);
