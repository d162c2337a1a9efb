// The property editors of one shape value: visibility and lock buttons, the label
// choice, line width, colour and style, a text, a long text, a number and a point.
// ZtMeasureItem wraps one of them behind one interface chosen by its kind, so a table
// holds one item per cell and reads or writes values without knowing the widget.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPointF>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>

class QLineEdit;

class CButtonItem : public QPushButton
{
    Q_OBJECT
public:
    explicit CButtonItem(QWidget* parent = nullptr);
    virtual void setButtonState(const bool& state) { m_state = state; }
    bool buttonState() const { return m_state; }
signals:
    void buttonStateDidChange();
public slots:
    void onClicked();

protected:
    bool m_state = false;
};

class VisibleItem : public CButtonItem
{
    Q_OBJECT
public:
    using CButtonItem::CButtonItem;
    void setButtonState(const bool& state) override;
};

class LockItem : public CButtonItem
{
    Q_OBJECT
public:
    using CButtonItem::CButtonItem;
    void setButtonState(const bool& state) override;
};

// "None", "All support", then one entry per available label flag from 0x100 down.
class LabelItem : public QComboBox
{
    Q_OBJECT
public:
    explicit LabelItem(QWidget* parent = nullptr);
    void setAvailableFlags(const int& flags);
    void setShownFlags(int flags);
    int availableFlags() const { return m_available; }
    int shownFlags() const { return m_shown; }
signals:
    void labelStatesDidChange();
public slots:
    void onCurrentIndexChanged(int index);

private:
    QList<int> entryFlags() const;
    // Selects the entry that stands for the stored shown flags, without a signal.
    void showShownFlags();
    int m_available = 0;
    int m_shown = 0;
};

class PenWidthItem : public QSpinBox
{
    Q_OBJECT
public:
    PenWidthItem(int width, QWidget* parent = nullptr);
signals:
    void penWidthDidChange();
};

class PenColorItem : public QComboBox
{
    Q_OBJECT
public:
    PenColorItem(const QColor& color, QWidget* parent = nullptr);
    // Selects the first entry of the same red, green and blue; entry 0 when none.
    void setColor(const QColor& color);
    QColor penColor() const;
    static const QStringList& colorNames();
signals:
    void penColorDidChange();
};

class PenStyleItem : public QComboBox
{
    Q_OBJECT
public:
    PenStyleItem(int style, QWidget* parent = nullptr);
signals:
    void penStyleDidChange();
};

// A text (kind 6), long text (kind 7) or number (kind 8) shown as a label and edited in
// place, or in the text dialog for the long text.
class InfoBaseItem : public QLabel
{
    Q_OBJECT
public:
    InfoBaseItem(int kind, QWidget* parent = nullptr);
    void setText(const QString& text);
    void setValue(double value);
    void setEditing(bool editing);
    int kind() const { return m_kind; }
    QString text() const { return m_text; }
    double value() const { return m_number; }
    bool isEditing() const;
    QLineEdit* lineEdit() const { return m_edit; }

    bool editable = false;
    bool locked = false;
signals:
    void contentDidChange();
public slots:
    void onEditingFinish();

private:
    int m_kind;
    QLineEdit* m_edit;
    QString m_text;
    double m_number = -1.0;
};

class InfoPointItem : public QWidget
{
    Q_OBJECT
public:
    explicit InfoPointItem(QWidget* parent = nullptr);
    void setPoint(QPointF point);
    QPointF point() const { return m_point; }
    InfoBaseItem* xItem() const { return m_x; }
    InfoBaseItem* yItem() const { return m_y; }
signals:
    void pointChannged();
public slots:
    void onBaseContentChanged();

private:
    QPointF m_point;
    InfoBaseItem* m_x;
    InfoBaseItem* m_y;
    QLabel* m_open;
    QLabel* m_comma;
    QLabel* m_close;
};

class ZtMeasureItem : public QWidget
{
    Q_OBJECT
public:
    ZtMeasureItem(int kind, QWidget* parent = nullptr);

    int kind() const { return m_kind; }
    QWidget* innerWidget() const { return m_inner; }
    int minimumItemWidth() const;

    // Getters leave the output as the caller set it when the item is of another kind;
    // setters of another kind do nothing.
    void buttonState(bool& out) const;
    void setButtonState(bool state);
    void labelFlags(int& out) const;
    void setLabelFlags(int flags);
    void setAvailableLabels(int flags);
    void penWidth(int& out) const;
    void setPenWidth(const int& width);
    void penColor(QColor& out) const;
    void setPenColor(const QColor& color);
    void penStyle(int& out) const;
    void setPenStyle(const int& style);
    void text(QString& out) const;
    void setText(const QString& text);
    void value(double& out) const;
    void setValue(double value);
    void point(QPointF& out) const;
    void setPoint(const QPointF& point);

    void setEditable(bool editable);
    void setLocked(bool locked);
    bool isEditable() const { return m_editable; }
    bool isLocked() const { return m_locked; }
    // A click at x (item coordinates) on the current row: text, number and point items
    // start editing (a point edits x left of its middle and y right of it).
    void beginEdit(int x);

signals:
    void contentChanged();

private:
    void applyWidgetEnabled();
    int m_kind;
    QWidget* m_inner = nullptr;
    bool m_locked = false;
    bool m_editable = false;
};
