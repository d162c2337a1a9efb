// The page that edits the image and the video save targets (folder, sub-folder rule,
// naming rule, prefix, file type) with a preview of the next name, and that makes the
// names of files written without a dialog. Each page keeps its own copy of both targets
// and its own sequence counter.
#pragma once

#include "savenamer.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class ZtSavePanel : public QWidget
{
    Q_OBJECT
public:
    // withKindChoice: the page offers the image/video choice; without it the page shows
    // and edits the image target only and passes the video target through.
    explicit ZtSavePanel(bool withKindChoice, QWidget* parent = nullptr);

    void settings(SaveSettings& image, SaveSettings& video) const;
    void setSettings(const SaveSettings& image, const SaveSettings& video);

    // The full path of a new file for the image or the video target; empty when its
    // folder cannot be made.
    QString generateFileName(bool video);

    int counter() const { return namer.counter(); }
    void setCounter(int value) { namer.setCounter(value); }
    void setClock(SaveClock clock);

public slots:
    void onBrowsePath();
    void onCurPrefixChanged(QString prefix);
    void onCurSubPathChanged(int index);
    void onCurRulesChanged(int index);
    void onCurTypeChanged(int index);
    void onImageClicked(bool on);
    void onVideoClicked(bool on);

private:
    bool showingVideo() const;
    SaveSettings& shownRecord() { return namer.record(showingVideo()); }
    void showRecord(bool image);
    void updatePreview();

    bool withKindChoice;
    SaveNamer namer;

    QPushButton* browseButton = nullptr;
    QLineEdit* pathEdit = nullptr;
    QLineEdit* prefixEdit = nullptr;
    QComboBox* subPathList = nullptr;
    QComboBox* typeList = nullptr;
    QComboBox* rulesList = nullptr;
    QLabel* previewLabel = nullptr;
    QRadioButton* imageChoice = nullptr;
    QRadioButton* videoChoice = nullptr;
};
