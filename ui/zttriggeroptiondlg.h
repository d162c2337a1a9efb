// The options of triggered capture: what happens to each triggered frame (nothing, a new
// tab, or saved by the embedded save page's rules), and the input/output line settings of
// cameras with lines. The combo choices stay as the user left them between openings, also
// after Cancel; the record and the show mode are handed in before each opening and read
// back after acceptance.
#pragma once

#include "iooptions.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class ZtSavePanel;

class ZtTriggerOptionDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ZtTriggerOptionDlg(QWidget* parent = nullptr);

    void setShowMode(const int& mode);
    void setIoOptions(const IoOptions& record);
    void setIoControlSupported(const bool& supported);

    bool ioTabShown = true;
    QTabWidget* tabs = nullptr;
    QWidget* showModePage = nullptr;
    QWidget* ioPage = nullptr;
    QButtonGroup* showModeGroup = nullptr;
    ZtSavePanel* savePage = nullptr;
    int showMode = 0;
    QComboBox* lineCombo = nullptr;
    QComboBox* gpioModeCombo = nullptr;
    QComboBox* activationCombo = nullptr;
    QComboBox* inverterCombo = nullptr;
    QComboBox* outputModeCombo = nullptr;
    QComboBox* strobeTypeCombo = nullptr;
    QComboBox* counterSourceCombo = nullptr;
    QComboBox* auxSourceCombo = nullptr;
    QSpinBox* debouncerSpin = nullptr;
    QSpinBox* triggerDelaySpin = nullptr;
    QSpinBox* strobeDelaySpin = nullptr;
    QSpinBox* strobeDurationSpin = nullptr;
    QSpinBox* userValueSpin = nullptr;
    QSpinBox* counterValueSpin = nullptr;
    QLabel* formatLabel = nullptr;
    QPushButton* resetButton = nullptr;
    IoOptions options;

    QPushButton* okButton() const { return ok; }
    QPushButton* cancelButton() const { return cancel; }

signals:
    void counterReset();

public slots:
    void onTriggerModeClicked(int index);
    void onLsComboIndexChanged(int index);
    void onGmComboIndexChanged(int index);
    void onOmComboIndexChanged(int index);
    void onAccept();

private:
    QWidget* buildShowModePage();
    QWidget* buildIoPage();
    // The debouncer field that belongs to a line: GPIO0's own, none for the isolated
    // output, the isolated one otherwise.
    int debouncerFor(int line) const;

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
