// The capture panel of the OEM edition for USB cameras: the standard capture controls,
// then motor focus, the light source, a timed capture series and a date, time and
// temperature watermark. The series settings live in the settings store between sessions.
#pragma once

#include "ztoemcapturepanel.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QVariant>

class QCheckBox;
class QLabel;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTimer;
class TemperatureSource;

class ZtOemCapturePanel_MORAV : public ZtOemCapturePanel
{
    Q_OBJECT
public:
    // Control group of setCtrlEnabled: series, focus, light and watermark controls.
    enum { SeriesControls = 15 };

    explicit ZtOemCapturePanel_MORAV(QWidget* owner);
    ~ZtOemCapturePanel_MORAV() override;

    // The camera's temperature for the watermark; none gives an empty temperature.
    void setTemperatureSource(TemperatureSource* source) { temperature = source; }

    void setCtrlEnabled(int which, bool enable) override;
    void setFocusRange(int value, int min, int max) override;
    void setLightRange(int value, int min, int max) override;
    void setSeriesRunning(const bool& running) override;
    int captureInterval() override;
    int captureCount() override;
    int captureTotalTime() override;
    int captureLightComp() override;

    // 0 loop, 1 count, 2 total time.
    void setCaptureMode(int mode);
    int mode() const { return captureMode; }
    bool isSeriesRunning() const { return seriesRunning; }

    // For tests and the contact sheet.
    QPushButton* coarseAddButton() const { return coarseAdd; }
    QPushButton* coarseReduceButton() const { return coarseReduce; }
    QPushButton* fineAddButton() const { return fineAdd; }
    QPushButton* fineReduceButton() const { return fineReduce; }
    QSlider* focusSlider() const { return focus; }
    QLabel* focusMaximumLabel() const { return focusMax; }
    QLabel* focusMinimumLabel() const { return focusMin; }
    QSlider* lightSlider() const { return light; }
    QLabel* lightValueLabel() const { return lightLabel; }
    QSpinBox* intervalMinutesBox() const { return intervalMinutes; }
    QSpinBox* intervalSecondsBox() const { return intervalSeconds; }
    QRadioButton* loopRadio() const { return loopMode; }
    QRadioButton* countRadio() const { return countMode; }
    QRadioButton* totalRadio() const { return totalMode; }
    QSpinBox* countBox() const { return countSpin; }
    QSpinBox* totalHoursBox() const { return totalHours; }
    QSpinBox* totalMinutesBox() const { return totalMinutes; }
    QCheckBox* lightCheck() const { return lightBox; }
    QSpinBox* leadBox() const { return lead; }
    QPushButton* startButton() const { return start; }
    QLabel* dateValueLabel() const { return dateLabel; }
    QLabel* timeValueLabel() const { return timeLabel; }
    QLabel* temperatureValueLabel() const { return tempLabel; }
    QCheckBox* dateCheck() const { return dateBox; }
    QCheckBox* timeCheck() const { return timeBox; }
    QCheckBox* temperatureCheck() const { return tempBox; }
    bool watermarkTimerRunning() const;

public slots:
    void onCoarseAddCkbClicked();
    void onCoarseReduceCkbClicked();
    void onFineAddCkbClicked();
    void onFineReduceCkbClicked();
    void onFocusSliderReleased();
    void onLightSliderMoved(int val);
    void onCapModeRadioClicked();
    void onCapCompCkbClicked();
    void onCapBtnClicked();
    void onInfoCkbClicked();
    void onInfoTimeout();

protected:
    void initWidgets() override;

private:
    QWidget* makeFocusGroup();
    QWidget* makeLightGroup();
    QWidget* makeSeriesGroup();
    QWidget* makeWatermarkGroup();
    void stepFocus(int step);
    void readSettings();
    void writeSettings();
    // Every key the panel keeps with the value it would store now.
    QList<QPair<QString, QVariant>> settingsValues() const;
    // The values last read from the store or written to it, by key.
    QMap<QString, QVariant> storedValues;
    void startWatermarkTimer();
    void stopWatermarkTimer();

    int coarseStep = 10;
    int fineStep = 2;
    int defaultInterval = 300;
    int defaultCount = 10;
    int defaultTotalTime = 86400;
    int defaultLead = 3;

    QPushButton* coarseAdd = nullptr;
    QPushButton* coarseReduce = nullptr;
    QPushButton* fineAdd = nullptr;
    QPushButton* fineReduce = nullptr;
    QSlider* focus = nullptr;
    QLabel* lightLabel = nullptr;
    QSlider* light = nullptr;
    QSpinBox* intervalMinutes = nullptr;
    QSpinBox* intervalSeconds = nullptr;
    QRadioButton* loopMode = nullptr;
    QRadioButton* countMode = nullptr;
    QSpinBox* countSpin = nullptr;
    QRadioButton* totalMode = nullptr;
    QSpinBox* totalHours = nullptr;
    QSpinBox* totalMinutes = nullptr;
    QCheckBox* lightBox = nullptr;
    QSpinBox* lead = nullptr;
    QPushButton* start = nullptr;
    QLabel* dateLabel = nullptr;
    QLabel* timeLabel = nullptr;
    QLabel* tempLabel = nullptr;
    QCheckBox* dateBox = nullptr;
    QCheckBox* timeBox = nullptr;
    QCheckBox* tempBox = nullptr;
    QLabel* focusMax = nullptr;
    QLabel* focusMin = nullptr;
    QTimer* watermarkTimer = nullptr;
    int captureMode = 0;
    int lightValue = -1;
    // A camera gave the light slider its range this session; until then the slider's
    // value means nothing and the remembered level is kept as it was read.
    bool lightRangeKnown = false;
    // Set while the program moves the focus or light slider.
    bool programMove = false;
    // Kept as a flag rather than read back from the button's text, which may be empty
    // in a language file that lacks it.
    bool seriesRunning = false;
    TemperatureSource* temperature = nullptr;
};
