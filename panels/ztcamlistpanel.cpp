// The camera list panel.
#include "ztcamlistpanel.h"

#include "panelheader.h"
#include "ztlabel.h"
#include "ztnavbar.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLayoutItem>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Takes every item out of a layout at once; widgets are hidden and deleted later.
void emptyLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            if (auto* label = qobject_cast<ZtLabel*>(w))
                label->retire();
            else
                w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            emptyLayout(inner);
        }
        delete item;
    }
}

} // namespace

ZtCamListPanel::ZtCamListPanel(QWidget* parent) : ZtPanel(nullptr), parentWidget(parent)
{
    init();
}

void ZtCamListPanel::initTitle()
{
    makePanelHeader(this, ":/images/camera.png", "ids_cameralist", parentWidget);
}

void ZtCamListPanel::initWidgets()
{
    layout = new QVBoxLayout;
    body = new QGroupBox;
    body->setLayout(layout);
    addSeparator();
}

void ZtCamListPanel::addSeparator()
{
    auto* line = new QFrame;
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    layout->addWidget(line);
}

void ZtCamListPanel::addCamera(QString name, int kind, int index)
{
    // A second camera of one kind and name is listed as "Name (2)", a third as "Name (3)".
    const auto listed = [this, kind](const QString& text) {
        return std::any_of(entries.cbegin(), entries.cend(),
                           [&](const ZTCamList& e) { return e.kind == kind && e.name == text; });
    };
    const QString base = name;
    for (int n = 2; listed(name); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    entries.append(ZTCamList{kind, name, index});
    auto* label = new ZtLabel(name, kind, entries.size() - 1);
    QWidget* before = lastLabel();
    layout->addWidget(label);
    addSeparator();
    // Tab goes from the panel's fold arrow through the names in their order.
    if (!before && header)
        before = header->collapseWidget();
    if (before && kind != 0 && before->window() == label->window())
        QWidget::setTabOrder(before, label);
    connect(label, &ZtLabel::onCamClicked, this, &ZtCamListPanel::onCamClicked);
    if (kind != 0 && kind == refocus.kind && name == refocus.name) {
        refocus.kind = -1;
        label->setFocus(Qt::OtherFocusReason);
    }
}

ZtLabel* ZtCamListPanel::lastLabel() const
{
    for (int i = layout->count() - 1; i >= 0; --i)
        if (auto* label = qobject_cast<ZtLabel*>(layout->itemAt(i)->widget()))
            return label;
    return nullptr;
}

void ZtCamListPanel::clearCameras()
{
    // A device that comes or goes lists every camera again: the keyboard user keeps their
    // place instead of the focus running on to the next panel as the names are hidden.
    refocus.kind = -1;
    auto* focused = qobject_cast<ZtLabel*>(QApplication::focusWidget());
    if (focused && body && body->isAncestorOf(focused) && focused->row() >= 0 &&
        focused->row() < entries.size()) {
        refocus = entries.at(focused->row());
        if (header)
            header->collapseWidget()->setFocus(Qt::OtherFocusReason);
    }
    emptyLayout(layout);
    addSeparator();
    entries.clear();
}

void ZtCamListPanel::onCamClicked(int row)
{
    // A label retired by a clear inside an earlier click may still report.
    if (row < 0 || row >= entries.size())
        return;
    const ZTCamList entry = entries.at(row);
    emit camClicked(entry);
}
