// The header of every camera panel: icon and title on the left, a collapse button on the
// right. A click anywhere on it asks the panel to fold its body away or back; while the
// panel sits folded beside the dock bar the header only shows the centred title.
#pragma once

#include <QIcon>
#include <QToolBar>

class QHBoxLayout;
class QPushButton;
class ZtToolButton;

class ZtNavBar : public QToolBar
{
    Q_OBJECT
public:
    ZtNavBar(QIcon icon, QString label, QWidget* parent);
    ~ZtNavBar() override;

    void setFolded(bool value);
    void toggleFolded();
    bool isFolded() const { return folded; }
    // The collapse button shows "expansion" when collapsed, else "collapse".
    void updateCollapseIcon(bool collapsed);

    ZtToolButton* titleWidget() const { return titleButton; }
    QPushButton* collapseWidget() const { return collapseButton; }

signals:
    void switchHideStatus();

public slots:
    void initBar(QIcon icon, QString label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout(bool folded);
    void restoreCursor();
    // "Fold <title>" or "Unfold <title>" for screen readers.
    void nameCollapseButton(bool collapsed);
    // A click on the title or the collapse button; nothing while folded.
    void requestToggle();

    QWidget* content = nullptr;
    QHBoxLayout* contentLayout = nullptr;
    ZtToolButton* titleButton = nullptr;
    QPushButton* collapseButton = nullptr;
    bool folded = false;
    QString panelTitle;
    // The pointing hand pushed on entering; popped on leaving whatever the folded state
    // is by then, so the application cursor never stays a hand.
    bool cursorPushed = false;
};
