// What the control panel needs of the main window: making and adding views, the current
// and the live view, the calibration, the time-lapse and advanced tool bar switches, the
// dock bar and the status bar. The main window implements it and installs itself; tests
// install a fake. With none installed the control panel cannot open a camera.
#pragma once

#include <QString>

class QImage;
class ZtCamera;
class ZtImageView;
class ZtVideoView;
class ZtView;

class CtrlPanelHost
{
public:
    virtual ~CtrlPanelHost();

    virtual ZtVideoView* createVideoView() = 0;
    virtual ZtImageView* createImageView(bool unsaved) = 0;
    virtual void addView(ZtView* view, QString title, int width, int height, double resolution,
                         bool makeCurrent) = 0;
    // The live view, wherever it is; null when none.
    virtual ZtView* findVideoView() const = 0;
    // Removes the live view's tab without closing a camera: the camera it showed has
    // closed already, or a new live view takes its place.
    virtual void closeLiveView() {}
    // Before a camera opens whose live view will take the place of a live tab left from
    // an earlier camera: shapes drawn on that tab are saved or given up as at the close of
    // a tab; false when the user keeps them (the camera is then not opened).
    virtual bool mayReplaceLiveView() { return true; }
    // The view of the current tab; null when none.
    virtual ZtView* activeView() const = 0;
    // Pixels per metre of the current calibration, 0 when uncalibrated.
    virtual double calibrationResolution() const = 0;
    virtual void resetAdvancedBar(bool cameraOpen) = 0;
    virtual void setTimeLapseEnabled(bool enabled) = 0;
    // A series of the capture panel starts or ends; the window may refuse a start by
    // clearing started.
    virtual void startCaptureSeries(bool& started) = 0;
    virtual QString nextAutoCapturePath() = 0;
    virtual void updateStatusBar() = 0;
    // The dock bar gets one action per offered panel.
    virtual void reLayoutActions() = 0;
    // A message in the status bar for three seconds, or until the next one when kept (a
    // newer one replaces it either way).
    virtual void showStatusMessage(const QString& text, bool kept = false) = 0;
    // The camera in use (null when none) and whether it has input/output lines.
    virtual void setOpenCamera(ZtCamera* camera) = 0;
    virtual void setIoControlSupported(bool supported) = 0;
    // A modal count-down of the given seconds while the camera waits.
    virtual void showWaitDialog(int seconds) = 0;
    // Writes an RGB888 image as a new FITS file at path, or at the next free name when
    // another file took path meanwhile (path then names it); false when nothing was written.
    virtual bool writeFitsImage(QString& path, const QImage& image) = 0;
};

CtrlPanelHost* ctrlPanelHost();
void setCtrlPanelHost(CtrlPanelHost* host);
