// ZtTabWidget: the tabs of the main window's centre, one view each. Closing a tab asks
// whether to save a modified view; the tab of a modified view whose save does not complete
// stays open.
#pragma once

#include <QTabWidget>

class QMenu;

class ZtTabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit ZtTabWidget(QWidget* parent);

    // Closes every tab but the one at skip, from the last to the first, asking about
    // each modified view; after "Yes to all" every later view is saved, changed or not,
    // and after "No to all" none. False when the user cancelled or the save of a modified
    // view did not complete; the tabs not closed by then stay. An unmodified view whose
    // save did not complete closes all the same; one box at the end names every such
    // view's file.
    bool closeAllExcept(int skip);
    // Closes every tab, from the last to the first, without asking and without saving.
    void closeAllWithoutSaving();
    // Adds or removes the "*" that marks the current tab's view as modified.
    void markCurrentModified(const bool& modified);
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* contextMenu() const { return menu; }
    // Makes tab index current and asks whether to save its view, naming it; the flag of
    // the answer.
    int askToSave(int index, int buttons);

public slots:
    // Closes one tab, asking first when its view is modified. False when the tab stays.
    bool closeWidgetAt(int index);
    void onCloseAct();
    void onCloseOtherAct();

private:
    // Ends the view of tab index (saving when asked) and removes the tab. When the save
    // does not complete, the tab stays (false) if keepUnsaved, else it goes all the same.
    bool finishTab(int index, bool save, bool keepUnsaved);

    QMenu* menu = nullptr;
};
