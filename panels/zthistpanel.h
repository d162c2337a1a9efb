// The histogram panel: the histogram drawing, a channel list, and buttons for default and
// automatic levels. The histogram arrives on the camera library's thread at the frame
// rate; setHistogram keeps only the newest copy in one slot and posts at most one apply to
// the GUI thread, so a busy GUI never piles up blocks, and a copy that arrives while the
// panel is folded away or hidden is dropped there.
#pragma once

#include "ztpanel.h"

#include <QMutex>

#include <array>
#include <atomic>

class QComboBox;
class QPushButton;
class ZtHistWidget;

class ZtHistPanel : public ZtPanel
{
    Q_OBJECT
public:
    explicit ZtHistPanel(QWidget* parent);

    // 1 grey only, 0 red, green, blue and rgb (rgb chosen); other values leave it empty.
    void setMonochrome(int mono);
    void setChannel(int channel);
    void setLevels(const ushort* low, const ushort* high);
    // From any thread: 1,024 values (red, green, blue, grey), copied before returning.
    // The caller stops the delivery before it destroys the panel.
    void setHistogram(const float* data);

    // Applies posted but not yet applied (0 or 1).
    int pendingBlocks() const { return pending.load(); }
    // Copies dropped because the panel was folded away or hidden when they arrived.
    int droppedBlocks() const { return dropped; }

    ZtHistWidget* histWidget() const { return widget; }
    QComboBox* channelBox() const { return channels; }
    QPushButton* defaultsButton() const { return defaults; }
    QPushButton* autoButton() const { return automatic; }

signals:
    void levelChanged(ushort* low, ushort* high);
    void currentIndexChanged(int index);
    void clickedHisDft(bool checked);
    void clickedHisAuto(bool checked);
    void histPanelHideStatusChanged(int type);

protected:
    void initTitle() override;
    void initWidgets() override;
    void onHideStatusChanged() override;

private:
    void applyLatest();

    ZtHistWidget* widget = nullptr;
    QComboBox* channels = nullptr;
    QPushButton* defaults = nullptr;
    QPushButton* automatic = nullptr;
    QWidget* parentWidget;

    QMutex slotMutex;
    std::array<float, 1024> latest{};
    std::atomic<int> pending{0};
    int dropped = 0;
};
