// The time-lapse dialog: capture every live frame or every n seconds (1 to 3600), a number
// of images (1 to 9999) or no limit, and where and under which names to save them. The
// choices stay between openings, also after Cancel.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class ZtSavePanel;

class ZtAutoCaptureDlg : public QDialog
{
public:
    explicit ZtAutoCaptureDlg(QWidget* parent = nullptr);

    // Seconds between captures; 0 captures on every live frame.
    int interval() const;
    // Images to take; 0 for no limit.
    int count() const;

    ZtSavePanel* savePage = nullptr;
    QRadioButton* everyFrameRadio = nullptr;
    QRadioButton* intervalRadio = nullptr;
    QSpinBox* intervalSpin = nullptr;
    QCheckBox* countCheck = nullptr;
    QSpinBox* countSpin = nullptr;

    QPushButton* okButton() const { return ok; }
    QPushButton* cancelButton() const { return cancel; }

private:
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
