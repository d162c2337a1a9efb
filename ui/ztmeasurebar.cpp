// The measurement tool bar.
#include "ztmeasurebar.h"

#include "startup.h"
#include "textdictionary.h"
#include "ztaction.h"

#include <QActionGroup>
#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

namespace {
// Builds the tool bar from a table of drawing tools and turns clicks and list changes into
// signals. The tools share one exclusive group, whose single triggered signal becomes clicked with
// the tool's id. Position 0 of the unit list is the pixel and position 0 of the magnification list
// is "NA", so calibrations start at 1. Setting the layer mode or checking the select tool from
// code is silent, whereas setting a unit or magnification reports a change just as a user's choice
// does.
QIcon measureIcon(const char* name)
{
    return QIcon(QStringLiteral(":/images/measure/") + QLatin1String(name) + QStringLiteral(".svg"));
}
} // namespace

ZtMeasureBar::ZtMeasureBar(QWidget* parent)
    : QToolBar(parent)
{
    scaleBarAction = new QAction(measureIcon("scalebar"), lookupString("ids_scalebar"), this);
    deleteAllAction = new QAction(measureIcon("delete"), lookupString("IDD_LAYER_DELETE.tl"), this);
    deleteAllAction->setEnabled(false);
    layerAction = new QAction(measureIcon("layernorm"), QStringLiteral("Layer Mode"), this);
    calibrateAction = new QAction(measureIcon("calibration"), lookupString("ids_calibrate"), this);
    exportAction = new QAction(measureIcon("export"), lookupString("ids_exportcsv"), this);
    exportAction->setEnabled(false);
    toolGroup = new QActionGroup(this);
    toolGroup->setExclusive(true);

    unitCombo = new QComboBox(this);
    unitCombo->setToolTip(lookupString("ids_unit"));
    unitCombo->addItem(lookupString("ids_pixel"));
    unitCombo->addItems(calibratedUnitNames(QString()));
    magnificationCombo = new QComboBox(this);
    magnificationCombo->setToolTip(lookupString("ids_beilv"));
    magnificationCombo->setFixedWidth(dpiScaled(90));
    magnificationCombo->addItem(QStringLiteral("NA"));

    struct Tool {
        int id;
        const char* icon;
        const char* key;
        QList<int> variants;
        QList<const char*> variantIcons;
    };
    // The order here is the order in the bar. ACT_SELECT has to stay first, because the layout
    // below and checkSelectTool() both take the group's first action for it. Where a tool has
    // variants, its own id leads the list and variantIcons holds one icon per variant in the same
    // order.
    const QList<Tool> tools = {
        {ACT_SELECT, "select", "ids_toolbarselect", {}, {}},
        {ACT_POINT, "point", "ids_point", {}, {}},
        {ACT_ARROW, "arrow", "ids_arrow", {}, {}},
        {ACT_ANGLE, "angle", "ids_angle", {ACT_ANGLE, ACT_ANGLE_4PT}, {"angle1", "angle2"}},
        {ACT_LINE, "arbline", "ids_line", {ACT_LINE, ACT_HLINE, ACT_VLINE}, {"arbline", "hline", "vline"}},
        {ACT_PARALLEL, "parallel", "ids_parallel", {ACT_PARALLEL, ACT_TWO_PARALLELS}, {"parallel", "twoParallel"}},
        {ACT_VERTICAL, "vtline", "ids_vertical", {ACT_VERTICAL, ACT_VERTICAL_4PT}, {"vtline2", "vtline1"}},
        {ACT_ARC, "arc", "ids_arc", {}, {}},
        {ACT_CURVE, "curve", "ids_curve", {}, {}},
        {ACT_RECT, "rectangle", "ids_rect", {}, {}},
        {ACT_ELLIPSE, "ellipse", "ids_ellipse", {}, {}},
        {ACT_CIRCLE, "circle", "ids_circle", {ACT_CIRCLE, ACT_CIRCLE_2PT, ACT_CIRCLE_3PT}, {"circle1", "circle2", "circle3"}},
        {ACT_TWO_CIRCLES, "twoCircles", "ids_twocircles", {ACT_TWO_CIRCLES, ACT_TWO_CIRCLES_3PT}, {"twoCircles1", "twoCircles2"}},
        {ACT_ANNULUS, "annulus", "ids_annulus", {}, {}},
        {ACT_POLYGON, "polygon", "ids_polygon", {}, {}},
        {ACT_TEXT, "text", "ids_text", {}, {}},
    };
    for (const Tool& tool : tools) {
        ZtAction* action = nullptr;
        if (tool.variants.isEmpty()) {
            action = new ZtAction(tool.id, this);
        } else {
            QList<QIcon> icons;
            for (const char* icon : tool.variantIcons)
                icons.append(measureIcon(icon));
            action = new ZtAction(tool.id, tool.variants, icons, this);
        }
        action->setIcon(measureIcon(tool.icon));
        action->setText(lookupString(tool.key));
        action->setCheckable(true);
        toolGroup->addAction(action);
    }
    connect(toolGroup, &QActionGroup::triggered, this, &ZtMeasureBar::onActionClicked);

    addWidget(unitCombo);
    addWidget(magnificationCombo);
    addSeparator();
    const QList<QAction*> actions = toolGroup->actions();
    addAction(actions.first());
    addSeparator();
    // Starts at 1 because the first action already stands alone between two separators.
    for (int i = 1; i < actions.size(); ++i)
        addAction(actions.at(i));
    addAction(scaleBarAction);
    addSeparator();
    addAction(calibrateAction);
    addSeparator();
    addAction(layerAction);
    addAction(exportAction);
    addSeparator();

    setStyleSheet(QStringLiteral(";"));
    setAllowedAreas(Qt::TopToolBarArea);
    setFloatable(false);
    setIconSize(QSize(toolIconSize, toolIconSize));

    // Connected only after both lists are filled; adding the first entry to an empty combo box
    // changes its index from -1 to 0, which would otherwise go out as a user's choice.
    connect(unitCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ZtMeasureBar::curUnitChanged);
    connect(magnificationCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtMeasureBar::curMagnifyChanged);
    connect(scaleBarAction, &QAction::triggered, this, &ZtMeasureBar::scaleBarClicked);
    connect(calibrateAction, &QAction::triggered, this, &ZtMeasureBar::calibrationClicked);
    connect(deleteAllAction, &QAction::triggered, this, &ZtMeasureBar::deleteAllClicked);
    connect(exportAction, &QAction::triggered, this, &ZtMeasureBar::exportClicked);
    connect(layerAction, &QAction::triggered, this, &ZtMeasureBar::onLayerClicked);
    // The whole bar starts disabled. setToolsEnabled() switches single controls only, so the owner
    // also has to enable the bar itself.
    setEnabled(false);
}

// The id is read from the action when it triggers, not when it was connected. An action that is
// not a ZtAction is ignored.
void ZtMeasureBar::onActionClicked(QAction* action)
{
    if (auto* tool = qobject_cast<ZtAction*>(action))
        emit clicked(eActType(tool->id));
}

// Icon and text show the mode now in force, not the one a click would switch to.
void ZtMeasureBar::showLayerMode()
{
    layerAction->setIcon(measureIcon(m_layerMode ? "layernorm" : "layerburn"));
    layerAction->setText(m_layerMode ? QStringLiteral("Layer Mode") : QStringLiteral("Burn Mode"));
}

// Flips the mode before emitting, so the signal carries the new value and layerMode() already
// agrees with it inside a receiver.
void ZtMeasureBar::onLayerClicked()
{
    m_layerMode = !m_layerMode;
    showLayerMode();
    emit saveWithLayer(m_layerMode);
}

// Emits nothing, so a caller can restore a mode without getting saveWithLayer back.
void ZtMeasureBar::setLayerMode(bool withLayer)
{
    m_layerMode = withLayer;
    showLayerMode();
}

// Example of keeping by name: the combo holds "NA", "4x", "10x" with "10x" chosen at 2. A new list
// of "10x" and "20x" puts it at 1, so 1 is selected and reported. If the position number ends up
// the same, no signal is sent.
void ZtMeasureBar::setMagnifications(const QList<Calibration>& calibrations, int chosenPosition)
{
    // Without a position given, the chosen calibration stays chosen by its name wherever
    // the new list puts it; when the list no longer holds it, the choice falls back to "NA"
    // rather than to whatever took its place. The list changes silently and the new
    // position is reported once.
    const int remembered = magnificationCombo->currentIndex();
    const QString chosen = remembered >= 1 ? magnificationCombo->currentText() : QString();
    int position = 0;
    {
        // Without the blocker, clear() would report -1 and the first addItem() 0 before the real
        // position is known.
        const QSignalBlocker blocker(magnificationCombo);
        magnificationCombo->clear();
        magnificationCombo->addItem(QStringLiteral("NA"));
        for (const Calibration& c : calibrations)
            magnificationCombo->addItem(c.Magnification);
        if (chosenPosition >= 0) {
            // A position past the end of the new list falls back to 0, "NA".
            position = chosenPosition < magnificationCombo->count() ? chosenPosition : 0;
        } else {
            // Position 0 doubles as "not found yet": the search starts after "NA" and stops at the
            // first match, so of two calibrations with the same name the earlier one is chosen.
            // The null string marks that no calibration was chosen before.
            for (int i = 1; i < magnificationCombo->count() && !chosen.isNull() && position == 0; ++i) {
                if (magnificationCombo->itemText(i) == chosen)
                    position = i;
            }
        }
        magnificationCombo->setCurrentIndex(position);
    }
    if (position != remembered)
        emit curMagnifyChanged(position);
}

// Leaves the layer, export and delete actions alone; setShapeActionsEnabled() governs those
// separately.
void ZtMeasureBar::setToolsEnabled(bool enabled)
{
    for (QAction* action : toolGroup->actions())
        action->setEnabled(enabled);
    scaleBarAction->setEnabled(enabled);
    calibrateAction->setEnabled(enabled);
    unitCombo->setEnabled(enabled);
    magnificationCombo->setEnabled(enabled);
}

void ZtMeasureBar::setShapeActionsEnabled(bool enabled)
{
    exportAction->setEnabled(enabled);
    deleteAllAction->setEnabled(enabled);
    layerAction->setEnabled(enabled);
}

// Clamps an index outside the list to its nearest end; "NA" keeps the upper bound from falling
// below 0. A real change emits curMagnifyChanged.
void ZtMeasureBar::setCurrentMagnification(int index)
{
    magnificationCombo->setCurrentIndex(std::clamp(index, 0, magnificationCombo->count() - 1));
}

// Clamped in the same way, with the pixel entry as the one that is always there. A real change
// emits curUnitChanged.
void ZtMeasureBar::setCurrentUnit(int index)
{
    unitCombo->setCurrentIndex(std::clamp(index, 0, unitCombo->count() - 1));
}

// setChecked() does not raise triggered, so the button changes without a clicked signal; a caller
// that needs the tool itself switched has to do that separately.
void ZtMeasureBar::checkSelectTool()
{
    const QList<QAction*> actions = toolGroup->actions();
    if (!actions.isEmpty())
        actions.first()->setChecked(true);
}
