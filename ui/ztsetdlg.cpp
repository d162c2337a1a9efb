// The settings dialog and its language, column, shape and stitching pages.
#include "ztsetdlg.h"

#include "shapenames.h"
#include "textdictionary.h"
#include "ztcalibmanagerpanel.h"
#include "ztmeasureitem.h"
#include "ztsavepanel.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Builds a dialog of six pages, switched by a column of exclusive buttons whose ids equal the tab
// positions. The pages exchange values with the caller through setters and getters. OK and Cancel
// only end the dialog with accepted or rejected; nothing is applied or restored here, so the
// caller decides what to do with the values. Most pages keep their values in the widgets alone,
// while the shape page also holds a full record per shape type that its editors update.
constexpr int shapeTypeCount = 25;
// Counts the whole language table, not just the installed languages. The dialog's size is computed
// from it, so a longer table makes the dialog larger.
constexpr int languageRows = int(sizeof(languageTable) / sizeof(languageTable[0]));
} // namespace

// ---- Language ----

ZtLangPanel::ZtLangPanel(QWidget* parent, const QString& folder)
    : QWidget(parent), rows(installedLanguageRows(folder))
{
    auto* box = new QGroupBox(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(10, 5, 10, 5);
    // rows holds positions in languageTable, and buttons grows in the same order. With rows {0,
    // 5}, button 1 stands for languageTable[5]. setLanguage() and language() rely on this pairing.
    for (int row : rows) {
        // The default entry has a translated label; the others show the display name from the
        // table, stored as UTF-16.
        const bool isDefault = qstrcmp(languageTable[row].code, "def") == 0;
        auto* button = new QRadioButton(
            isDefault ? lookupString("ids_default") : QString::fromUtf16(languageTable[row].displayName), box);
        buttons.append(button);
        boxLayout->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(lookupString("ids_miscte"), this));
    layout->addWidget(box);
    layout->addSpacing(10);
    layout->addStretch(1);
}

// A code without a button here, such as a language that is not installed, leaves the choice as it
// was.
void ZtLangPanel::setLanguage(const QString& code)
{
    for (int i = 0; i < rows.size(); ++i) {
        if (code == QLatin1String(languageTable[rows.at(i)].code)) {
            buttons.at(i)->setChecked(true);
            return;
        }
    }
}

// Returns a null string when no button is checked, which is the case until setLanguage() finds a
// match or the user picks one.
QString ZtLangPanel::language() const
{
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.at(i)->isChecked())
            return QString::fromLatin1(languageTable[rows.at(i)].code);
    return QString();
}

// ---- Result-table columns ----

ZtOptionPanel::ZtOptionPanel(QWidget* parent)
    : QWidget(parent)
{
    list = new QListWidget(this);
    list->setAlternatingRowColors(true);
    const QStringList titles = propertyColumnNames(true);
    // The item's row is the column's position, and the state lists of setColumnStates() and
    // columnStates() use the same order.
    for (int i = 0; i < titles.size(); ++i) {
        auto* item = new QListWidgetItem(titles.at(i), list);
        item->setCheckState(Qt::Checked);
        // The visibility, lock and type columns always show.
        item->setFlags(i < 3 ? Qt::NoItemFlags : Qt::ItemIsEnabled);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(list);
    connect(list, &QListWidget::itemClicked, this, &ZtOptionPanel::onItemClicked);
}

// The items lack the user-checkable flag, so Qt does not toggle them itself and a click anywhere
// on the row does it here. Adding that flag would make a click on the box toggle twice.
void ZtOptionPanel::onItemClicked(QListWidgetItem* item)
{
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// A list of the wrong length is ignored as a whole, since its entries could not be matched to
// columns; the current states stay.
void ZtOptionPanel::setColumnStates(const QList<bool>& states)
{
    if (states.size() != list->count())
        return;
    for (int i = 0; i < states.size(); ++i)
        list->item(i)->setCheckState(states.at(i) ? Qt::Checked : Qt::Unchecked);
}

QList<bool> ZtOptionPanel::columnStates() const
{
    QList<bool> states;
    for (int i = 0; i < list->count(); ++i)
        states.append(list->item(i)->checkState() == Qt::Checked);
    return states;
}

// ---- Default shape appearance ----

PropTreeItem::PropTreeItem(int penWidth, const QColor& color, int penStyle, QWidget* parent)
    : QWidget(parent)
{
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    grid->setSpacing(0);
    grid->setContentsMargins(5, 5, 5, 5);
    widthItem = new ZtMeasureItem(ColumnLineWidth, box);
    colorItem = new ZtMeasureItem(ColumnLineColor, box);
    styleItem = new ZtMeasureItem(ColumnLineStyle, box);
    // Labels and editors are paired by position, so both arrays have to keep the same order.
    const char* keys[] = {"ids_linewidth", "ids_linecolor", "ids_linestyle"};
    ZtMeasureItem* items[] = {widthItem, colorItem, styleItem};
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(new QLabel(lookupString(keys[row]), box), row, 0);
        grid->addWidget(items[row], row, 1);
    }
    // Set before the signals are connected, so the starting values are not reported as an edit.
    setValues(penWidth, color, penStyle);
    for (ZtMeasureItem* item : items)
        connect(item, &ZtMeasureItem::contentChanged, this, &PropTreeItem::treeItemChanged);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
}

void PropTreeItem::setValues(int penWidth, const QColor& color, int penStyle)
{
    widthItem->setPenWidth(penWidth);
    colorItem->setPenColor(color);
    styleItem->setPenStyle(penStyle);
}

// Reads the current values from the three editors into the caller's variables; nothing is cached
// in between.
void PropTreeItem::values(int& penWidth, QColor& color, int& penStyle) const
{
    widthItem->penWidth(penWidth);
    colorItem->penColor(color);
    styleItem->penStyle(penStyle);
}

ZtShapeSetPanel::ZtShapeSetPanel(QWidget* parent)
    : QWidget(parent)
{
    tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::NoSelection);
    // Each pass adds one tree entry, one editor and one record, so the shape type is the index
    // into both m_editors and m_properties.
    for (int type = 0; type < shapeTypeCount; ++type) {
        auto* top = new QTreeWidgetItem(tree, {shapeTypeName(type)});
        auto* child = new QTreeWidgetItem(top);
        auto* editor = new PropTreeItem(0, QColor("red"), 0);
        // The tree takes ownership of the editor, which is why it is created without a parent;
        // m_editors only refers to it.
        tree->setItemWidget(child, 0, editor);
        connect(editor, &PropTreeItem::treeItemChanged, this, &ZtShapeSetPanel::onTreeItemChanged);
        m_editors.append(editor);
        m_properties.append(defaultShapeProperty(type));
    }
    tree->expandAll();
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(lookupString("IDD_PROP.set"), this));
    auto* defaults = new QPushButton(lookupString("ids_default"), this);
    row->addWidget(defaults);
    connect(defaults, &QPushButton::clicked, this, &ZtShapeSetPanel::onDefBtnClicked);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(tree);
    layout->addSpacing(10);
}

void ZtShapeSetPanel::setShapeProperties(const QList<ShapeProperty>& properties)
{
    // One record per shape type; a shorter list leaves the missing types as they were.
    for (int type = 0; type < shapeTypeCount && type < properties.size(); ++type) {
        m_properties[type] = properties.at(type);
        // The three values are set one after another. Blocking the editor's signal keeps
        // onTreeItemChanged() from copying a half-updated set back into the record.
        const QSignalBlocker blocker(m_editors.at(type));
        m_editors.at(type)->setValues(properties.at(type).penWidth, properties.at(type).color,
                                      properties.at(type).penStyle);
    }
}

void ZtShapeSetPanel::onTreeItemChanged()
{
    // The editor's own position in the list gives its shape type.
    const int type = m_editors.indexOf(qobject_cast<PropTreeItem*>(sender()));
    if (type < 0)
        return;
    // Writes into the stored record in place, so only width, colour and style change and its other
    // fields keep their values.
    ShapeProperty& p = m_properties[type];
    m_editors.at(type)->values(p.penWidth, p.color, p.penStyle);
}

// Resets all types on this page only, and drops the old records completely, including fields that
// the editors do not show.
void ZtShapeSetPanel::onDefBtnClicked()
{
    m_properties.clear();
    for (int type = 0; type < shapeTypeCount; ++type) {
        // The blocker matters here because m_properties is being rebuilt: while type 3 is handled
        // it holds only records 0 to 2, and a signal would make onTreeItemChanged() index past its
        // end.
        const QSignalBlocker blocker(m_editors.at(type));
        m_editors.at(type)->setValues(0, defaultShapeColor(type), 0);
        // The remaining fields come from the shape's default record; the three set below match
        // what the editor was just given.
        ShapeProperty p = defaultShapeProperty(type);
        p.penWidth = 0;
        p.penStyle = 0;
        p.color = defaultShapeColor(type);
        m_properties.append(p);
    }
}

// ---- Live stitching ----

ZtStitchSetPanel::ZtStitchSetPanel(QWidget* parent)
    : QWidget(parent)
{
    // Makes one titled box of radio buttons and hands its button group back through the reference.
    // A button's id is its position in keys, so "ids_lower" is 0 and "ids_higher" is 4, and those
    // ids are the numbers the options use.
    auto group = [this](const QString& title, const QList<const char*>& keys, QButtonGroup*& buttons) {
        auto* box = new QGroupBox(title, this);
        auto* boxLayout = new QVBoxLayout(box);
        buttons = new QButtonGroup(this);
        for (int id = 0; id < keys.size(); ++id) {
            auto* button = new QRadioButton(lookupString(keys.at(id)), box);
            buttons->addButton(button, id);
            boxLayout->addWidget(button);
        }
        return box;
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group(lookupString("ids_precs") + QStringLiteral("(") + lookupString("ids_stitchpre") +
                                QStringLiteral(")"),
                            {"ids_lower", "ids_low", "ids_medium", "ids_high", "ids_higher"}, precisionGroup));
    layout->addWidget(group(lookupString("ids_threshold") + QStringLiteral("(") + lookupString("ids_stitchthr") +
                                QStringLiteral(")"),
                            {"ids_smaller", "ids_small", "ids_medium", "ids_large", "ids_larger"}, thresholdGroup));
    layout->addSpacing(10);
    layout->addStretch(1);
}

// button() returns null for an id outside the group, so a value such as 7 leaves that group's
// choice alone while the other is still applied.
void ZtStitchSetPanel::setStitchOptions(int precision, int threshold)
{
    if (QAbstractButton* button = precisionGroup->button(precision))
        button->setChecked(true);
    if (QAbstractButton* button = thresholdGroup->button(threshold))
        button->setChecked(true);
}

void ZtStitchSetPanel::stitchOptions(int& precision, int& threshold) const
{
    // A group with nothing chosen keeps the caller's value.
    if (precisionGroup->checkedId() >= 0)
        precision = precisionGroup->checkedId();
    if (thresholdGroup->checkedId() >= 0)
        threshold = thresholdGroup->checkedId();
}

// ---- The dialog ----

ZtSetDlg::ZtSetDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setStyleSheet(QStringLiteral(";"));
    auto* left = new QFrame(this);
    left->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    pageButtons = new QButtonGroup(this);
    pageButtons->setExclusive(true);
    // The order has to match the order in which the pages are added below, because a button's id
    // is used directly as the tab index.
    const char* keys[] = {"ids_save", "ids_misclang", "ids_measurelist", "ids_object", "ids_beilv", "ids_stitch"};
    for (int id = 0; id < 6; ++id) {
        auto* button = new QPushButton(lookupString(keys[id]), left);
        button->setCheckable(true);
        pageButtons->addButton(button, id);
        leftLayout->addWidget(button);
    }
    leftLayout->addStretch(1);
    // Matches the tab widget, which shows its first page at the start. idClicked is sent only for
    // clicks, so this would not switch pages by itself.
    pageButtons->button(0)->setChecked(true);
    connect(pageButtons, &QButtonGroup::idClicked, this, &ZtSetDlg::onButtonClicked);

    auto* right = new QFrame(this);
    right->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    pages = new QTabWidget(right);
    // The buttons on the left take the place of the tab bar.
    pages->tabBar()->hide();
    savePage = new ZtSavePanel(true);
    langPage = new ZtLangPanel;
    optionPage = new ZtOptionPanel;
    shapePage = new ZtShapeSetPanel;
    calibrationPage = new ZtCalibManagerPanel;
    stitchPage = new ZtStitchSetPanel;
    // The pages are created without a parent; addTab() places them in the tab widget, which then
    // owns them.
    for (QWidget* page : {static_cast<QWidget*>(savePage), static_cast<QWidget*>(langPage),
                          static_cast<QWidget*>(optionPage), static_cast<QWidget*>(shapePage),
                          static_cast<QWidget*>(calibrationPage), static_cast<QWidget*>(stitchPage)})
        pages->addTab(page, QString());
    rightLayout->addWidget(pages);

    auto* rows = new QHBoxLayout;
    rows->setSpacing(5);
    rows->addWidget(left);
    rows->addWidget(right, 1);
    auto* cancel = new QPushButton(lookupString("ids_cancel"), this);
    auto* ok = new QPushButton(lookupString("ids_ok"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    connect(ok, &QPushButton::released, this, &QDialog::accept);
    connect(cancel, &QPushButton::released, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rows);
    layout->addLayout(buttons);

    // Sized from the font: 21 rows of the language page.
    const int h = QFontMetrics(font()).height();
    // Multiplying before the integer division keeps the half: with 21 rows and a font height of
    // 16, the width is 336 * 7 / 2 = 1176 and the height 336 * 5 / 2 = 840. With 7 / 2 worked out
    // first, the factor would drop to 3.
    setFixedSize(languageRows * h * 7 / 2, languageRows * h * 5 / 2);
    // Gives the focus to the frame itself rather than to one of the buttons or fields.
    right->setFocus();
}

void ZtSetDlg::onButtonClicked(int id)
{
    pages->setCurrentIndex(id);
}
