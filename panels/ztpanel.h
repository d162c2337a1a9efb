// The base of every camera panel: a header (ZtNavBar) above a body (a group box with the
// controls). A click on the header folds the body away or back; while the camera dock is
// shrunk into the dock bar the panel is "folded": narrower, body always shown, header
// clicks ignored. Derived panels build header and body in initTitle and initWidgets and
// call init() as the last step of their constructor.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

class QGroupBox;
class QVBoxLayout;
class ZtNavBar;

class ZtPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ZtPanel(QWidget* parent = nullptr);
    ~ZtPanel() override;

    virtual bool isCollapsed() const { return collapsed; }
    bool isFolded() const { return folded; }

    // Second phase of construction: header, body and layout, through the virtual calls.
    void init();
    void setFolded(bool bFolder);
    void toggleFolded();
    // The body with every control in it; the header stays enabled.
    void setBodyEnabled(bool enable);
    // While held, the body stays disabled whatever setBodyEnabled says; released, it is as
    // setBodyEnabled last said. The header stays enabled either way.
    void setBodyHeld(bool held);
    // The file for the normal and the disabled mode, so a disabled header keeps colours.
    static QIcon makeIcon(QString path);

    ZtNavBar* header = nullptr;
    QGroupBox* body = nullptr;
    QString iconPath; // ":/images/<name>.png", read by the dock bar
    QString title;    // already looked up, read by the dock bar

public slots:
    // Folds the body away or back; ignored while folded.
    void hideGroupBox();

protected:
    virtual void initTitle() = 0;
    virtual void initWidgets() = 0;
    // After every change of the collapsed state made by hideGroupBox.
    virtual void onHideStatusChanged() {}

    QVBoxLayout* panelLayout = nullptr;
    bool collapsed = false;
    bool folded = false;

private:
    void applyFoldedLook();
    void applyBodyEnabled();

    bool bodyEnabled = true;
    bool bodyHeld = false;
};
