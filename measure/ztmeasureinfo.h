// The measurement result table: one row per shape of the current view's manager, one
// column per property, every cell a property editor. Clicks, selections and edits go
// back as table messages (postTableMsg) that the main window hands to the manager.
// InfoTable is the table widget inside, also used upright by the property dialog.
#pragma once

#include "measuremessages.h"
#include "measurerecord.h"

#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>

#include <functional>

class InfoDialog;
class QKeyEvent;
class QTimer;
class ZtMeasureItem;

class InfoTable : public QTableWidget
{
    Q_OBJECT
public:
    // horizontal: one column per title (the result table); otherwise one row per title
    // (the property dialog).
    InfoTable(const QStringList& titles, bool horizontal, QWidget* parent = nullptr);
    // The item of a cell; a row without its items gets them first when the table has a
    // row builder.
    ZtMeasureItem* itemAt(int row, int column) const;
    // Gives a row its cell items on demand (the result table makes them only for the
    // rows it shows).
    void setRowBuilder(std::function<void(int)> builder) { m_rowBuilder = std::move(builder); }

signals:
    void tableCellSingleClicked(QModelIndex index);
    void tableCellDoubleClicked(QModelIndex index);
public slots:
    void onSingleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTimer* m_clickTimer;
    QModelIndex m_pressed;
    QPoint m_pressPos;
    std::function<void(int)> m_rowBuilder;
};

// Equal in every field but the index; the numbers within 1e-6, the points fuzzily.
bool sameMeasureRecord(const MeasureRecord& a, const MeasureRecord& b);
// A point of a record limited to the image, in the unit of the record's coordinates.
QPointF clampRecordPoint(const QPointF& point);

class ZtMeasureInfo : public QWidget
{
    Q_OBJECT
public:
    explicit ZtMeasureInfo(QWidget* parent = nullptr);

    void appendRecord(const MeasureRecord& record);
    // Replaces every row with one per record, in one pass.
    void setRecords(const QList<MeasureRecord>& records);
    void removeRecord(int row);
    void updateRecord(const MeasureRecord& record);
    MeasureRecord recordAt(int row) const;
    QList<MeasureRecord> records() const { return m_records; }
    int rowCount() const { return m_records.size(); }
    void setCurrentRecord(int row, bool exclusive);
    void clearSelection(bool takeFocus);
    void selectAll(bool takeFocus);
    void handleKeyPress(QKeyEvent* event, bool takeFocus);
    void setColumnsVisible(const QList<bool>& flags);
    // Ctrl+A, with Ctrl known from the modifier state or from the event.
    static bool isSelectAllKey(const QKeyEvent* event);

    InfoTable* table() const { return m_table; }
    InfoDialog* dialog() const { return m_dialog; }
    QList<int> selectedRows() const { return m_selected; }
    // The rows whose cells hold their items now.
    int builtRowCount() const { return m_builtRows.size(); }

signals:
    void postTableMsg(eMMsg msg, int value);

public slots:
    void onCellSingleClicked(QModelIndex index);
    void onCellDoubleClicked(QModelIndex index);
    void onContentChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Rows are added and removed one message at a time; a second change before the event
    // loop runs again starts a run, in which painting waits and no row has items, so that
    // a run of any length costs each row once. syncRows ends the run, scrolls to the
    // bottom when asked and gives the rows shown (and only those) their items.
    void rowsChanging();
    void syncRows();
    void buildRow(int row);
    void releaseRow(int row);
    void releaseAllRows();
    bool isBuilt(int row) const;
    // Handles a key as handleKeyPress does; true (and the event accepted) when it acted.
    bool takeKey(QKeyEvent* event, bool takeFocus);
    void fillRow(int row, const MeasureRecord& record);
    void applySelection(bool takeFocus);
    void setRowConnected(int row, bool connected);

    QList<MeasureRecord> m_records;
    InfoTable* m_table;
    InfoDialog* m_dialog;
    QStringList m_titles;
    int m_anchor = -1;
    QList<int> m_selected;
    // The first cell of every row with items; they follow the rows' moves.
    QList<QPersistentModelIndex> m_builtRows;
    QTimer* m_syncTimer;
    bool m_inRun = false;
    bool m_scrollPending = false;
    bool m_syncing = false;
};
