// The result table: rows, cells, clicks, keys and edits.
#include "ztmeasureinfo.h"

#include "infodialog.h"
#include "keymodifierflags.h"
#include "measureunits.h"
#include "shapedrawstate.h"
#include "shapenames.h"
#include "ztmeasureitem.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QItemSelection>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The cell kind of each of the 19 columns.
const int columnKinds[] = {ColumnVisible, ColumnLock,      ColumnPlainText, ColumnPlainText, ColumnLabel,
                           ColumnText,    ColumnPoint,     ColumnPoint,     ColumnPoint,     ColumnNumber,
                           ColumnNumber,  ColumnNumber,    ColumnPlainText, ColumnNumber,    ColumnNumber,
                           ColumnNumber,  ColumnLineWidth, ColumnLineColor, ColumnLineStyle};
// The array's order is the column numbering that fillRow and the switch in onContentChanged rely
// on, so a column added or moved here must change there too.
constexpr int columnCount = int(sizeof(columnKinds) / sizeof(columnKinds[0]));

// Exactly (0, 0) stands for a point the record does not have: fillRow makes such a cell read-only,
// and onContentChanged ignores an edit that yields it.
bool isAbsent(const QPointF& point)
{
    return point.x() == 0.0 && point.y() == 0.0;
}

// NaN never equals itself, so without the second test a record holding a NaN measure would always
// count as changed.
bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 || (std::isnan(a) && std::isnan(b));
}

} // namespace

bool sameMeasureRecord(const MeasureRecord& a, const MeasureRecord& b)
{
    auto samePoint = [](const QPointF& p, const QPointF& q) { return p == q; };
    // The index is not compared, so a record matches itself whatever row number it carries. A null
    // and an empty string compare equal in Qt, hence the separate isNull test: null text means the
    // cell cannot be edited.
    return a.type == b.type && a.name == b.name && a.visible == b.visible && a.locked == b.locked &&
           a.penWidth == b.penWidth && a.penStyle == b.penStyle && a.color == b.color &&
           a.labelsAvailable == b.labelsAvailable && a.labelsShown == b.labelsShown && a.text == b.text &&
           a.text.isNull() == b.text.isNull() && samePoint(a.center, b.center) && samePoint(a.start, b.start) &&
           samePoint(a.end, b.end) && a.lengthText == b.lengthText && near(a.angle, b.angle) &&
           near(a.diameter, b.diameter) && near(a.perimeter, b.perimeter) && near(a.area, b.area) &&
           near(a.distance, b.distance) && near(a.width, b.width);
}

// The limits are the image size in the current unit. With a factor of 0.5 and an image 800 pixels
// wide, x may run from 0 to 400: 500 becomes 400, -3 becomes 0, and NaN or infinity becomes 0.
QPointF clampRecordPoint(const QPointF& point)
{
    const double f = currentUnitFactor();
    auto limit = [](double value, double extent) {
        if (!std::isfinite(value))
            return 0.0;
        // std::clamp needs an upper bound no smaller than the lower one, and an invalid QSize has
        // negative sides, so the extent is raised to at least 0.
        return std::clamp(value, 0.0, std::max(0.0, extent));
    };
    return QPointF(limit(point.x(), shapeImageSize.width() * f), limit(point.y(), shapeImageSize.height() * f));
}

// ---- InfoTable ----

InfoTable::InfoTable(const QStringList& titles, bool horizontal, QWidget* parent)
    : QTableWidget(parent)
{
    clear();
    // Horizontal tables have one column per title and a row per record; the other form has one row
    // per title and a single value column.
    if (horizontal) {
        setColumnCount(titles.size());
        setHorizontalHeaderLabels(titles);
        horizontalHeader()->setFrameShape(QFrame::NoFrame);
        horizontalHeader()->setHighlightSections(false);
        verticalHeader()->hide();
        setShowGrid(false);
    } else {
        setRowCount(titles.size());
        setColumnCount(1);
        setVerticalHeaderLabels(titles);
        verticalHeader()->setFrameShape(QFrame::NoFrame);
        verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
        verticalHeader()->setHighlightSections(false);
        verticalHeader()->setDefaultSectionSize(26);
        horizontalHeader()->setStretchLastSection(true);
        horizontalHeader()->hide();
        setShowGrid(true);
    }
    // The mode limits what the view itself selects. ZtMeasureInfo still shows several selected
    // rows because applySelection works on the selection model directly.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click is acted on only when this timer runs out, which gives a double click time to cancel
    // it.
    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    connect(m_clickTimer, &QTimer::timeout, this, &InfoTable::onSingleClicked);
}

ZtMeasureItem* InfoTable::itemAt(int row, int column) const
{
    QWidget* widget = cellWidget(row, column);
    // Rows outside the viewport have no widgets, so the row builder creates them on demand. The
    // range test keeps it from being asked for cells that do not exist.
    if (!widget && m_rowBuilder && row >= 0 && row < rowCount() && column >= 0 && column < columnCount()) {
        m_rowBuilder(row);
        widget = cellWidget(row, column);
    }
    return qobject_cast<ZtMeasureItem*>(widget);
}

void InfoTable::mousePressEvent(QMouseEvent* event)
{
    // The base handler is not called, so the press itself selects nothing. Position and cell are
    // kept for onSingleClicked, which runs 200 ms later.
    m_pressPos = event->pos();
    m_pressed = indexAt(m_pressPos);
    if (!m_pressed.isValid()) {
        setCurrentCell(-1, -1);
        return;
    }
    if (event->button() == Qt::LeftButton)
        m_clickTimer->start(200);
}

void InfoTable::onSingleClicked()
{
    m_clickTimer->stop();
    if (!m_pressed.isValid())
        return;
    // A click on the row that is already current starts editing, with the x position measured from
    // the cell's left edge; a click on another row only makes it current. Both end in the signal.
    if (m_pressed.row() == currentRow()) {
        if (ZtMeasureItem* item = itemAt(m_pressed.row(), m_pressed.column()))
            item->beginEdit(m_pressPos.x() - visualRect(m_pressed).left());
    } else {
        setCurrentIndex(m_pressed);
    }
    emit tableCellSingleClicked(m_pressed);
}

void InfoTable::keyPressEvent(QKeyEvent* event)
{
    // Select-all is the owner's (all rows, told to the manager), not the view's own.
    if (ZtMeasureInfo::isSelectAllKey(event)) {
        event->ignore();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void InfoTable::mouseDoubleClickEvent(QMouseEvent*)
{
    // Stopping the timer keeps the first press from also counting as a single click. Qt sends this
    // event in place of the second press, so m_pressed still holds the cell of the first.
    m_clickTimer->stop();
    if (!m_pressed.isValid())
        return;
    setCurrentIndex(m_pressed);
    emit tableCellDoubleClicked(m_pressed);
}

// ---- ZtMeasureInfo ----

ZtMeasureInfo::ZtMeasureInfo(QWidget* parent)
    : QWidget(parent)
{
    m_titles = propertyColumnNames(true);
    m_table = new InfoTable(m_titles, true, this);
    m_dialog = new InfoDialog(this);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(m_table);
    connect(m_table, &InfoTable::tableCellSingleClicked, this, &ZtMeasureInfo::onCellSingleClicked);
    connect(m_table, &InfoTable::tableCellDoubleClicked, this, &ZtMeasureInfo::onCellDoubleClicked);

    // Every row is as high as its tallest item and every column as wide as its kind's
    // item needs, so rows without items take the room they will have with them.
    int rowHeight = m_table->verticalHeader()->minimumSectionSize();
    for (int column = 0; column < columnCount && column < m_table->columnCount(); ++column) {
        ZtMeasureItem item(columnKinds[column]);
        m_table->setColumnWidth(column, std::max(m_table->columnWidth(column), item.minimumItemWidth()));
        rowHeight = std::max(rowHeight, item.sizeHint().height());
    }
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);

    // A zero interval fires once control is back in the event loop, so any number of row changes
    // made in one go lead to a single syncRows.
    m_syncTimer = new QTimer(this);
    m_syncTimer->setSingleShot(true);
    m_syncTimer->setInterval(0);
    connect(m_syncTimer, &QTimer::timeout, this, &ZtMeasureInfo::syncRows);
    // Scrolling builds the newly shown rows at once, but during a run the rows are still changing
    // and the pending timer does the work.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_inRun)
            syncRows();
    });
    m_table->viewport()->installEventFilter(this);
    m_table->setRowBuilder([this](int row) { buildRow(row); });
}

bool ZtMeasureInfo::eventFilter(QObject* watched, QEvent* event)
{
    // A resize or show can uncover rows without any scrolling. Starting the timer folds a burst of
    // such events into one sync.
    if (watched == m_table->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        m_syncTimer->start();
    return QWidget::eventFilter(watched, event);
}

// Column 0 speaks for the whole row, since buildRow and releaseRow handle all its cells together.
bool ZtMeasureInfo::isBuilt(int row) const
{
    return m_table->cellWidget(row, 0) != nullptr;
}

void ZtMeasureInfo::buildRow(int row)
{
    if (row < 0 || row >= m_records.size() || isBuilt(row))
        return;
    for (int column = 0; column < columnCount && column < m_table->columnCount(); ++column)
        m_table->setCellWidget(row, column, new ZtMeasureItem(columnKinds[column]));
    // A persistent index follows its row when others are inserted or removed above it, so
    // m_builtRows needs no renumbering.
    m_builtRows.append(QPersistentModelIndex(m_table->model()->index(row, 0)));
    fillRow(row, m_records.at(row));
}

void ZtMeasureInfo::releaseRow(int row)
{
    for (int column = 0; column < m_table->columnCount(); ++column) {
        if (QWidget* widget = m_table->cellWidget(row, column)) {
            m_table->removeCellWidget(row, column);
            // At once: a run may release thousands of rows before the loop runs again.
            delete widget;
        }
    }
}

void ZtMeasureInfo::releaseAllRows()
{
    // The list is emptied before the widgets go, so it never names a row that has already been
    // released.
    const QList<QPersistentModelIndex> built = m_builtRows;
    m_builtRows.clear();
    for (const QPersistentModelIndex& first : built) {
        if (first.isValid())
            releaseRow(first.row());
    }
}

// Call this before the records and table change. The first change only starts the timer; a second
// one before it fires begins a run, which releases the built rows and stops repainting until
// syncRows. With three appends in a row, the first keeps its widgets, the second starts the run
// and the third merely restarts the timer.
void ZtMeasureInfo::rowsChanging()
{
    if (m_syncTimer->isActive() && !m_inRun) {
        m_inRun = true;
        m_table->setUpdatesEnabled(false);
        releaseAllRows();
    }
    m_syncTimer->start();
}

void ZtMeasureInfo::syncRows()
{
    // Scrolling to the bottom below can move the scroll bar, whose handler calls syncRows again;
    // the flag stops that nested pass.
    if (m_syncing)
        return;
    m_syncing = true;
    m_syncTimer->stop();
    // Scrolling comes before the visible range is worked out, otherwise widgets would be built for
    // rows about to leave the view.
    if (m_scrollPending) {
        m_scrollPending = false;
        m_table->scrollToBottom();
    }
    // The rows the viewport shows, and one more at each end.
    const int rows = m_records.size();
    // These values form an empty range: with no records or a hidden table, every built row is
    // released and the build loop does not run.
    int first = -1;
    int last = -2;
    if (rows > 0 && m_table->isVisible()) {
        first = m_table->rowAt(0);
        last = m_table->rowAt(m_table->viewport()->height() - 1);
        // rowAt gives -1 where there is no row, as below the last one when the rows do not fill
        // the viewport.
        if (first < 0)
            first = 0;
        if (last < 0)
            last = rows - 1;
        // A viewport taller than any screen still gets a bounded number of rows.
        first = std::max(0, first - 1);
        // If rows 40 to 59 of 1000 are visible, first becomes 39 and last the smallest of 999, 60
        // and 239, so rows 39 to 60 are built.
        last = std::min({rows - 1, last + 1, first + 200});
    }
    QList<QPersistentModelIndex> kept;
    for (const QPersistentModelIndex& index : qAsConst(m_builtRows)) {
        if (!index.isValid())
            continue;
        if (index.row() >= first && index.row() <= last)
            kept.append(index);
        else
            releaseRow(index.row());
    }
    m_builtRows = kept;
    for (int row = first; row <= last; ++row)
        buildRow(row);
    // Repainting resumes only after the visible rows have their widgets, so the half-built table
    // is not drawn.
    if (m_inRun) {
        m_inRun = false;
        m_table->setUpdatesEnabled(true);
    }
    m_syncing = false;
}

void ZtMeasureInfo::appendRecord(const MeasureRecord& record)
{
    const int rows = m_records.size();
    // An index inside the list inserts there, while a negative one or one at or past the end
    // appends. The index fields of records further down are not renumbered, so code that hands a
    // record on sets its index from the row first.
    const int row = record.index >= 0 && record.index < rows ? record.index : rows;
    rowsChanging();
    m_records.insert(row, record);
    m_table->insertRow(row);
    m_scrollPending = true;
}

void ZtMeasureInfo::setRecords(const QList<MeasureRecord>& records)
{
    m_syncTimer->start();
    // Replacing everything is always treated as a run, without waiting for a second change;
    // syncRows turns repainting on again.
    if (!m_inRun) {
        m_inRun = true;
        m_table->setUpdatesEnabled(false);
    }
    releaseAllRows();
    m_records = records;
    m_table->setRowCount(0);
    m_table->setRowCount(records.size());
    m_scrollPending = true;
}

void ZtMeasureInfo::setRowConnected(int row, bool connected)
{
    for (int column = 0; column < m_table->columnCount(); ++column) {
        ZtMeasureItem* item = m_table->itemAt(row, column);
        if (!item)
            continue;
        // itemAt would build a missing row, which is why fillRow checks isBuilt before coming
        // here. The unique connection keeps a repeated call from delivering one edit twice.
        if (connected)
            connect(item, &ZtMeasureItem::contentChanged, this, &ZtMeasureInfo::onContentChanged, Qt::UniqueConnection);
        else
            disconnect(item, &ZtMeasureItem::contentChanged, this, &ZtMeasureInfo::onContentChanged);
    }
}

void ZtMeasureInfo::fillRow(int row, const MeasureRecord& r)
{
    if (!isBuilt(row))
        return;
    // The items are disconnected while they are filled, so a setter that signals a change is not
    // taken for a user's edit and posted as an update.
    setRowConnected(row, false);
    auto cell = [this, row](int column) { return qobject_cast<ZtMeasureItem*>(m_table->cellWidget(row, column)); };
    auto with = [&](int column, bool editable, auto set) {
        if (ZtMeasureItem* item = cell(column)) {
            item->setEditable(editable);
            set(item);
        }
    };
    with(0, true, [&](ZtMeasureItem* i) { i->setButtonState(r.visible); });
    with(1, true, [&](ZtMeasureItem* i) { i->setButtonState(r.locked); });
    with(2, false, [&](ZtMeasureItem* i) { i->setText(shapeGroupName(r.type)); });
    with(3, true, [&](ZtMeasureItem* i) { i->setText(r.name); });
    with(4, true, [&](ZtMeasureItem* i) {
        i->setAvailableLabels(r.labelsAvailable);
        i->setLabelFlags(r.labelsShown);
    });
    with(5, !r.text.isNull(), [&](ZtMeasureItem* i) { i->setText(r.text); });
    with(6, !isAbsent(r.center), [&](ZtMeasureItem* i) { i->setPoint(r.center); });
    with(7, !isAbsent(r.start), [&](ZtMeasureItem* i) { i->setPoint(r.start); });
    with(8, !isAbsent(r.end), [&](ZtMeasureItem* i) { i->setPoint(r.end); });
    // The measured values are results of the shape's geometry and stay read-only; onContentChanged
    // has no case for these columns.
    with(9, false, [&](ZtMeasureItem* i) { i->setValue(r.diameter); });
    with(10, false, [&](ZtMeasureItem* i) { i->setValue(r.perimeter); });
    with(11, false, [&](ZtMeasureItem* i) { i->setValue(r.area); });
    // Nothing carries an edited length text to the shape, so the cell only shows it.
    with(12, false, [&](ZtMeasureItem* i) { i->setText(r.lengthText); });
    with(13, false, [&](ZtMeasureItem* i) { i->setValue(r.angle); });
    with(14, false, [&](ZtMeasureItem* i) { i->setValue(r.distance); });
    with(15, false, [&](ZtMeasureItem* i) { i->setValue(r.width); });
    with(16, true, [&](ZtMeasureItem* i) { i->setPenWidth(r.penWidth); });
    with(17, true, [&](ZtMeasureItem* i) { i->setPenColor(r.color); });
    with(18, true, [&](ZtMeasureItem* i) { i->setPenStyle(r.penStyle); });
    for (int column = 0; column < m_table->columnCount(); ++column) {
        if (ZtMeasureItem* item = cell(column))
            item->setLocked(r.locked);
    }
    setRowConnected(row, true);
}

void ZtMeasureInfo::removeRecord(int row)
{
    // A negative row means all rows, whereas a row past the end is ignored.
    if (row >= 0) {
        if (row < m_records.size()) {
            rowsChanging();
            m_records.removeAt(row);
            m_table->removeRow(row);
        }
        return;
    }
    // Every row at once: from the last to the first, as a run would.
    rowsChanging();
    releaseAllRows();
    m_records.clear();
    m_table->setRowCount(0);
}

void ZtMeasureInfo::updateRecord(const MeasureRecord& record)
{
    if (record.index < 0 || record.index >= m_records.size())
        return;
    // The record is stored even when its row has no widgets; buildRow fills them from the list
    // once the row comes into view.
    m_records[record.index] = record;
    fillRow(record.index, record);
}

MeasureRecord ZtMeasureInfo::recordAt(int row) const
{
    // An out-of-range row yields a hidden record with all measures at 0 rather than an error.
    if (row < 0 || row >= m_records.size()) {
        MeasureRecord empty;
        empty.visible = false;
        empty.angle = empty.diameter = empty.perimeter = empty.area = empty.distance = empty.width = 0.0;
        return empty;
    }
    return m_records.at(row);
}

void ZtMeasureInfo::applySelection(bool takeFocus)
{
    if (takeFocus)
        m_table->setFocus(Qt::OtherFocusReason);
    QItemSelectionModel* model = m_table->selectionModel();
    // The rows of the list as runs of neighbours, selected in one step: row by row, the
    // selection model compares every range with every other.
    QList<int> rows;
    rows.reserve(m_selected.size());
    for (int row : qAsConst(m_selected)) {
        if (row >= 0 && row < m_table->rowCount())
            rows.append(row);
    }
    // The current row is the one chosen last, so it is read before sorting. For 5, 2, 3 it is row
    // 3, and the sorted rows give the ranges 2 to 3 and 5.
    const int current = rows.isEmpty() ? -1 : rows.last();
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int lastColumn = m_table->columnCount() - 1;
    for (int i = 0; i < rows.size();) {
        int j = i;
        // Using <= also lets a row listed twice join its run.
        while (j + 1 < rows.size() && rows.at(j + 1) <= rows.at(j) + 1)
            ++j;
        selection.append(QItemSelectionRange(m_table->model()->index(rows.at(i), 0),
                                             m_table->model()->index(rows.at(j), lastColumn)));
        i = j + 1;
    }
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current cell without disturbing the selection just made.
    if (current >= 0)
        model->setCurrentIndex(m_table->model()->index(current, 0), QItemSelectionModel::NoUpdate);
}

void ZtMeasureInfo::setCurrentRecord(int row, bool exclusive)
{
    if (row < 0)
        return;
    // Exclusive replaces the selection and keeps the current column; otherwise the row is toggled.
    // Neither way posts a message, unlike a click.
    if (exclusive) {
        m_selected.clear();
        const int column = m_table->currentColumn() >= 0 ? m_table->currentColumn() : 0;
        m_table->setCurrentCell(row, column);
        m_selected.append(row);
        return;
    }
    if (m_selected.contains(row))
        m_selected.removeAll(row);
    else
        m_selected.append(row);
    applySelection(true);
}

void ZtMeasureInfo::clearSelection(bool takeFocus)
{
    m_selected.clear();
    applySelection(takeFocus);
    // The range value -1 tells the receiver that nothing is selected.
    emit postTableMsg(MMSG_SELECT_RANGE, -1);
}

void ZtMeasureInfo::selectAll(bool takeFocus)
{
    m_selected.clear();
    for (int row = 0; row < m_records.size(); ++row)
        m_selected.append(row);
    applySelection(takeFocus);
    // Rows 0 to the row count: the row past the last stands for the view's current shape.
    emit postTableMsg(MMSG_SELECT_RANGE, packRowRange(0, int(m_records.size())));
}

void ZtMeasureInfo::handleKeyPress(QKeyEvent* event, bool takeFocus)
{
    takeKey(event, takeFocus);
}

// Returns true only when the key was used up. Ctrl and Shift are recorded yet still return false,
// so they travel on to other handlers.
bool ZtMeasureInfo::takeKey(QKeyEvent* event, bool takeFocus)
{
    if (event->key() == Qt::Key_Control)
        keyModifierFlags |= KeyModifierCtrl;
    else if (event->key() == Qt::Key_Shift)
        keyModifierFlags |= KeyModifierShift;
    if (isSelectAllKey(event)) {
        selectAll(takeFocus);
    } else if (event->key() == Qt::Key_Escape) {
        clearSelection(takeFocus);
    } else {
        return false;
    }
    event->accept();
    return true;
}

bool ZtMeasureInfo::isSelectAllKey(const QKeyEvent* event)
{
    // Ctrl held is also read from the event: its press may have gone to another window.
    return event->key() == Qt::Key_A &&
           ((keyModifierFlags & KeyModifierCtrl) || (event->modifiers() & Qt::ControlModifier));
}

void ZtMeasureInfo::keyPressEvent(QKeyEvent* event)
{
    // A key taken here goes no further, so the main window does not take it again.
    if (!takeKey(event, true))
        QWidget::keyPressEvent(event);
}

void ZtMeasureInfo::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control)
        keyModifierFlags &= ~unsigned(KeyModifierCtrl);
    else if (event->key() == Qt::Key_Shift)
        keyModifierFlags &= ~unsigned(KeyModifierShift);
    QWidget::keyReleaseEvent(event);
}

void ZtMeasureInfo::onCellSingleClicked(QModelIndex index)
{
    const int r = index.row();
    if (r < 0 || r >= m_records.size())
        return;
    if (keyModifierFlags & KeyModifierCtrl) {
        if (m_selected.contains(r))
            m_selected.removeAll(r);
        else
            m_selected.append(r);
        applySelection(true);
        emit postTableMsg(MMSG_SELECT_ADD, r);
    } else if (!(keyModifierFlags & KeyModifierShift)) {
        // A plain click sets the anchor for later Shift clicks. applySelection is not needed
        // because InfoTable makes the row current before it emits the signal.
        m_anchor = r;
        m_selected = {r};
        emit postTableMsg(MMSG_CURRENT_CHANGED, r);
    } else if (m_anchor == -1) {
        m_anchor = r;
    } else {
        // The anchor may name a row that has gone since.
        const int last = m_records.size() - 1;
        // With the anchor at 8, five rows left and a click on row 2, the anchor becomes 4 and rows
        // 2 to 4 are selected. The message keeps the order anchor, then clicked row.
        const int anchor = std::min(m_anchor, last);
        m_selected.clear();
        for (int row = std::min(anchor, r); row <= std::min(std::max(anchor, r), last); ++row)
            m_selected.append(row);
        applySelection(true);
        emit postTableMsg(MMSG_SELECT_RANGE, packRowRange(anchor, r));
    }
}

void ZtMeasureInfo::onCellDoubleClicked(QModelIndex index)
{
    const int r = index.row();
    if (r < 0 || r >= m_records.size())
        return;
    // The row is announced as current before the dialog opens, so this happens even if the dialog
    // is cancelled.
    emit postTableMsg(MMSG_CURRENT_CHANGED, r);
    MeasureRecord record = m_records.at(r);
    record.index = r;
    m_dialog->setRecord(record);
    // The rows may change while the dialog runs: the edit is stored only for the row if
    // it still holds the record the dialog was opened with.
    if (m_dialog->exec() != QDialog::Accepted || r >= m_records.size() ||
        !sameMeasureRecord(m_records.at(r), record))
        return;
    if (sameMeasureRecord(m_dialog->record, m_records.at(r)))
        return;
    // The message carries only the row number, so the new record has to be in the list before it
    // is posted.
    m_records[r] = m_dialog->record;
    m_records[r].index = r;
    emit postTableMsg(MMSG_UPDATE, r);
}

void ZtMeasureInfo::onContentChanged()
{
    // sender() is valid only while a signal is being delivered; a plain call to this slot does
    // nothing.
    auto* item = qobject_cast<ZtMeasureItem*>(sender());
    if (!item)
        return;
    m_table->setFocus(Qt::OtherFocusReason);
    // The row that holds the item now, whatever index its record carried.
    int row = -1;
    int column = -1;
    for (const QPersistentModelIndex& first : qAsConst(m_builtRows)) {
        for (int c = 0; first.isValid() && c < m_table->columnCount() && row < 0; ++c) {
            if (m_table->cellWidget(first.row(), c) == item) {
                row = first.row();
                column = c;
            }
        }
    }
    if (row < 0 || row >= m_records.size())
        return;
    m_table->setCurrentCell(row, column);
    MeasureRecord record = m_records.at(row);
    record.index = row;
    // Columns without a case leave the copy untouched, and the comparison after the switch then
    // ends the call.
    switch (column) {
    case 0:
        item->buttonState(record.visible);
        break;
    case 1:
        item->buttonState(record.locked);
        break;
    case 3:
        item->text(record.name);
        break;
    case 4:
        item->labelFlags(record.labelsShown);
        break;
    case 5:
        item->text(record.text);
        break;
    case 6:
    case 7:
    case 8: {
        QPointF point;
        item->point(point);
        // A cell that yields the absent point leaves the stored one as it was; other values are
        // clamped to the image.
        if (!isAbsent(point)) {
            QPointF& target = column == 6 ? record.center : column == 7 ? record.start : record.end;
            target = clampRecordPoint(point);
        }
        break;
    }
    case 16:
        item->penWidth(record.penWidth);
        break;
    case 17:
        item->penColor(record.color);
        break;
    case 18:
        item->penStyle(record.penStyle);
        break;
    default:
        break;
    }
    // An edit that changes nothing posts no update.
    if (sameMeasureRecord(record, m_records.at(row)))
        return;
    m_records[row] = record;
    emit postTableMsg(MMSG_UPDATE, row);
}

void ZtMeasureInfo::setColumnsVisible(const QList<bool>& flags)
{
    // One flag per column is required; a list of any other length is ignored whole, so columns are
    // never partly switched.
    if (flags.size() != m_table->columnCount())
        return;
    for (int i = 0; i < flags.size(); ++i)
        m_table->setColumnHidden(i, !flags.at(i));
}
