// The histogram drawing: red, green, blue and grey curves as translucent filled polygons
// over a 0..255 axis, and the low (magenta) and high (cyan) level markers of the shown
// channel, which the mouse grabs within 3 pixels and drags. The colour curves share one
// scale so their heights compare; the grey curve has its own.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>

class ZtHistWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Bins = 256;
    static constexpr int Values = 4 * Bins;

    explicit ZtHistWidget(QWidget* parent = nullptr);

    // Copies the 1,024 values (red, green, blue, grey), normalises and repaints.
    void setHistogram(const float* data);
    // 0 red, 1 green, 2 blue, 3 the three colours together, 4 grey. Choosing 3 merges the
    // colour levels into one pair and sends it.
    void setChannel(int channel);
    // Four lows and four highs (red, green, blue, grey); repaints, sends nothing.
    void setLevels(const ushort* low, const ushort* high);

    int channel() const { return shown; }
    float curveValue(int curve, int bin) const { return curves[size_t(curve * Bins + bin)]; }
    ushort lowLevel(int pair) const { return lows[size_t(pair)]; }
    ushort highLevel(int pair) const { return highs[size_t(pair)]; }
    bool isDraggingLow() const { return dragLow; }
    bool isDraggingHigh() const { return dragHigh; }

signals:
    void levelChanged(ushort* low, ushort* high);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The level pair that belongs to the shown channel; -1 for a code without one.
    int pairIndex() const;
    // The curve's height in pixels from the top at x, on the straight edges between bins.
    double curveY(int curve, double x, int plotHeight) const;
    // Into the curve layer, which the paint then draws in one go.
    void drawCurve(int curve, const QColor& colour, int plotHeight);
    void drawLevels(QPainter& painter, int plotHeight, int fontHeight);
    void sendLevels();

    bool dragLow = false;
    bool dragHigh = false;
    quint8 shown = 0;
    std::array<ushort, 4> lows{{0, 0, 0, 0}};
    std::array<ushort, 4> highs{{255, 255, 255, 255}};
    std::array<float, Values> curves{};
    QImage layer; // the curves of one paint, kept to spare an allocation per paint
};
