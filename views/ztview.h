// ZtView: one tab of the main window. It puts an image canvas between two scroll bars
// and gives the rest of the program one interface for the live image, still images and
// processed images: zoom steps and the fit to the window, the pan the bars drive, and
// saving through the save dialog or to a quick-save path.
#pragma once

#include "framepicture.h"
#include "measuremessages.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QScrollBar;
class QUndoStack;
class ZtMeasureManager;

enum eViewType {
    VIEW_LIVE = 0,
    VIEW_IMAGE = 1,
    VIEW_PROCESSED = 2,
};
Q_DECLARE_METATYPE(eViewType)

// The zoom steps in percent; index 8 is 100 %.
extern const int zoomScaleTable[13];

class ZtView : public QWidget
{
    Q_OBJECT

public:
    explicit ZtView(QWidget* parent);
    ~ZtView() override;

    // Zooms to the largest step that shows the whole image, never above 100 %.
    void fitToWindow();
    // The step of the current zoom; the 100 % step when the zoom is none of them.
    int currentScaleIndex();
    void zoomToIndex(int index);
    // Ranges, values and visibility of both bars for a zoom.
    void updateScrollBars(const double& scale);
    // Writes the image: to the quick-save path, or to a path the user chooses. Returns
    // the written file's name (the whole path for a quick save), empty when nothing was
    // written.
    QString save(bool quick, bool withLayer);
    // The path the last quick save could not write whole (the image, or its shapes);
    // empty when it wrote everything or made no path.
    QString failedQuickSavePath() const { return failedQuickSave; }
    // While set, a save through the dialog or in place whose file could not be written
    // adds its path to `failed` instead of saying so: the caller tells the user once for
    // several views. Null says it again at each failure.
    void gatherSaveFailures(QStringList* failed) { gatheredFailures = failed; }
    bool isFitted() const { return fitted; }
    bool isBusy() const { return busy; }

    QScrollBar* verticalScrollBar() const { return verticalBar; }
    QScrollBar* horizontalScrollBar() const { return horizontalBar; }

public slots:
    virtual void allocFrame(int w, int h);
    virtual void refreshImageSize();
    virtual ZtMeasureManager* measureManager();
    virtual QPointF centerPoint();
    virtual double visibleImageWidth();
    virtual QString sizeText();
    virtual QString resolutionText();
    virtual bool isModified();
    virtual bool isLive();
    virtual void setBusy(const bool& busy);
    virtual double scale();
    virtual void setFrame(const void* data, int w, int h) = 0;
    // The newest live picture (Format_RGB32, shared with the camera: hold it only while it
    // is shown). Views that show no live frames ignore it.
    virtual void setPicture(const LivePicture& picture);
    virtual eViewType viewType() = 0;
    virtual QImage image();
    virtual bool canMeasure();
    // Ends the view before its tab goes, saving first when asked. False when a save was
    // asked and did not complete (cancelled or failed): the tab must stay.
    virtual bool closeView(bool save);
    virtual void setWatermark(const QString& text);
    virtual QString watermark();
    virtual QString askSavePath();
    virtual void setScale(const double& scale);
    virtual QSize viewportSize();
    virtual QSize imageSize();
    virtual QSize canvasSize();
    virtual bool writeImage(const QString& path, const bool& withLayer);
    virtual void setPanY(const int& y);
    virtual void setPanX(const int& x);
    virtual QPoint panOffset();

    void onVerScrollBarChanged(int y);
    void onHorScrollBarChanged(int x);

signals:
    void customMeasureMsg(eMMsg msg, int value);
    void profileMsg(int* data, int row, bool gray);
    void close(eViewType type);
    void scaleIndexChanged(int index);
    void canvChanged();
    void canUndoChanged(bool bchanged);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The view's shapes count as changed while the stack is away from its clean state
    // (the last open or save); canUndoChanged reports each change of that.
    void followChanges(QUndoStack* stack);
    // True when the last successful write stored the image but not its shapes; the user
    // is told after the write.
    virtual bool lastWriteLostShapes() { return false; }
    // Asked once the save path is known, before anything is written: false when the user
    // keeps the file as it is (nothing is saved then).
    virtual bool confirmWrite(const QString& path, bool withLayer)
    {
        Q_UNUSED(path);
        Q_UNUSED(withLayer);
        return true;
    }

    bool fitted = false;
    bool busy = false;
    QHBoxLayout* canvasRow = nullptr;
    QScrollBar* verticalBar = nullptr;
    QScrollBar* horizontalBar = nullptr;

private:
    QString failedQuickSave;
    QStringList* gatheredFailures = nullptr;
};
