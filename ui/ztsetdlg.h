// The settings dialog: six pages behind a column of page buttons (save rules, language,
// result-table columns, default shape appearance, stored calibrations, live stitching).
// It stores nothing itself: the main window pushes its values in before every run and
// takes them back only after OK.
#pragma once

#include "shapeproperty.h"
#include "textdictionary.h"

#include <QDialog>
#include <QList>
#include <QWidget>

class QButtonGroup;
class QListWidget;
class QListWidgetItem;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class ZtCalibManagerPanel;
class ZtMeasureItem;
class ZtSavePanel;

class ZtLangPanel : public QWidget
{
    Q_OBJECT
public:
    // Lists "Default" and the languages whose file is in the folder.
    explicit ZtLangPanel(QWidget* parent = nullptr, const QString& folder = languageFolder());
    // Selects the row whose code is exactly the code; nothing for a code not listed.
    void setLanguage(const QString& code);
    QString language() const;
    QList<QRadioButton*> buttons;
    QList<int> rows; // the languageTable row of each button
};

class ZtOptionPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ZtOptionPanel(QWidget* parent = nullptr);
    void setColumnStates(const QList<bool>& states);
    QList<bool> columnStates() const;
    QListWidget* list;
public slots:
    void onItemClicked(QListWidgetItem* item);
};

class PropTreeItem : public QWidget
{
    Q_OBJECT
public:
    PropTreeItem(int penWidth, const QColor& color, int penStyle, QWidget* parent = nullptr);
    void setValues(int penWidth, const QColor& color, int penStyle);
    void values(int& penWidth, QColor& color, int& penStyle) const;
    ZtMeasureItem* widthItem;
    ZtMeasureItem* colorItem;
    ZtMeasureItem* styleItem;
signals:
    void treeItemChanged();
};

class ZtShapeSetPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ZtShapeSetPanel(QWidget* parent = nullptr);
    void setShapeProperties(const QList<ShapeProperty>& properties);
    QList<ShapeProperty> shapeProperties() const { return m_properties; }
    PropTreeItem* editorOf(int type) const { return m_editors.value(type); }
    QTreeWidget* tree;
public slots:
    void onDefBtnClicked();
    void onTreeItemChanged();

private:
    QList<PropTreeItem*> m_editors;
    QList<ShapeProperty> m_properties;
};

class ZtStitchSetPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ZtStitchSetPanel(QWidget* parent = nullptr);
    // An id outside 0 .. 4 keeps that group's previous choice.
    void setStitchOptions(int precision, int threshold);
    void stitchOptions(int& precision, int& threshold) const;
    QButtonGroup* precisionGroup;
    QButtonGroup* thresholdGroup;
};

class ZtSetDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ZtSetDlg(QWidget* parent = nullptr);

    QButtonGroup* pageButtons;
    QTabWidget* pages;
    ZtSavePanel* savePage;
    ZtLangPanel* langPage;
    ZtOptionPanel* optionPage;
    ZtShapeSetPanel* shapePage;
    ZtCalibManagerPanel* calibrationPage;
    ZtStitchSetPanel* stitchPage;

public slots:
    void onButtonClicked(int id);
};
