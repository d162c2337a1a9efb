// Tab widget: close prompts, the tab context menu and the modified marker.
#include "zttabwidget.h"

#include "startup.h"
#include "textdictionary.h"
#include "textformat.h"
#include "ztmessagebox.h"
#include "ztview.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>

#include <algorithm>

ZtTabWidget::ZtTabWidget(QWidget* parent) : QTabWidget(parent)
{
    // A tab as narrow as a short title ("1*") leaves nothing to click beside its close
    // cross: every tab keeps room for the title.
    setStyleSheet(QStringLiteral("QStackedWidget{background-color:rgb(171,171,171);border:none;}"
                                 "QTabBar::tab{min-width:%1px;}")
                      .arg(dpiScaled(96)));
    setTabsClosable(true);
    connect(this, &QTabWidget::tabCloseRequested, this, &ZtTabWidget::closeWidgetAt);
    setUsesScrollButtons(true);
    tabBar()->installEventFilter(this);

    tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    menu = new QMenu(this);
    QAction* closeAct = menu->addAction(lookupString("nccls"));
    QAction* closeOthersAct = menu->addAction(lookupString("nccla"));
    connect(closeAct, &QAction::triggered, this, &ZtTabWidget::onCloseAct);
    connect(closeOthersAct, &QAction::triggered, this, &ZtTabWidget::onCloseOtherAct);
    connect(tabBar(), &QWidget::customContextMenuRequested, this, [this] { menu->exec(QCursor::pos()); });
}

bool ZtTabWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tabBar() && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            closeWidgetAt(tabBar()->tabAt(mouse->localPos().toPoint()));
            return true;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

int ZtTabWidget::askToSave(int index, int buttons)
{
    // The user sees the image the question is about, and its name where the text has a
    // place for it.
    setCurrentIndex(index);
    QString text = lookupString("IDD_PROMTSAVE.com");
    if (text.contains(QLatin1String("%s"))) {
        QString name = tabText(index);
        if (name.endsWith(QLatin1Char('*')))
            name.chop(1);
        text = formatMessage(text, name);
    }
    ZtMessageBox box(this, text, buttons, ZtMessageBox::Yes);
    return box.execute();
}

bool ZtTabWidget::finishTab(int index, bool save, bool keepUnsaved)
{
    auto* view = qobject_cast<ZtView*>(widget(index));
    // A save may ask for a path: the image it is about is the one shown.
    if (save)
        setCurrentIndex(index);
    if (!view->closeView(save) && keepUnsaved)
        return false;
    removeTab(index);
    delete view;
    return true;
}

bool ZtTabWidget::closeWidgetAt(int index)
{
    auto* view = qobject_cast<ZtView*>(widget(index));
    if (!view)
        return false;
    bool save = false;
    if (view->isModified()) {
        const int answer = askToSave(index, ZtMessageBox::Yes | ZtMessageBox::No | ZtMessageBox::Cancel);
        if (answer == ZtMessageBox::Cancel)
            return false;
        save = answer == ZtMessageBox::Yes;
    }
    return finishTab(index, save, true);
}

void ZtTabWidget::onCloseAct()
{
    closeWidgetAt(currentIndex());
}

void ZtTabWidget::onCloseOtherAct()
{
    closeAllExcept(currentIndex());
}

bool ZtTabWidget::closeAllExcept(int skip)
{
    int toAll = 0;
    bool cancelled = false;
    // Unchanged views whose save failed, said in one box at the end rather than one each.
    QStringList unsaved;
    for (int i = count() - 1; i >= 0 && !cancelled; --i) {
        if (i == skip)
            continue;
        auto* view = qobject_cast<ZtView*>(widget(i));
        if (!view)
            continue;
        const bool modified = view->isModified();
        bool save = false;
        if (toAll == 0) {
            if (modified) {
                const int buttons = i != 0 ? ZtMessageBox::Yes | ZtMessageBox::No | ZtMessageBox::YesToAll |
                                                 ZtMessageBox::NoToAll | ZtMessageBox::Cancel
                                           : ZtMessageBox::Yes | ZtMessageBox::No | ZtMessageBox::Cancel;
                const int answer = askToSave(i, buttons);
                if (answer == ZtMessageBox::Cancel) {
                    cancelled = true;
                    break;
                }
                if (answer == ZtMessageBox::YesToAll || answer == ZtMessageBox::NoToAll)
                    toAll = answer;
                save = answer == ZtMessageBox::Yes || answer == ZtMessageBox::YesToAll;
            }
        } else {
            // "Yes to all" saves every later view, changed or not (an unchanged JPEG is
            // copied as it is, so its picture loses nothing).
            save = toAll == ZtMessageBox::YesToAll;
        }
        if (save && !modified)
            view->gatherSaveFailures(&unsaved);
        // A save of a changed view that did not complete counts as Cancel: this tab and
        // those before it stay. An unchanged view has nothing to lose (its file, on a
        // read-only card or share, may simply not take the save): it closes anyway.
        if (!finishTab(i, save, modified))
            cancelled = true;
    }
    if (!unsaved.isEmpty()) {
        std::reverse(unsaved.begin(), unsaved.end()); // in the order of the tabs
        // The box grows with its text: past a screenful of names, the rest are counted.
        const int named = 10;
        QStringList lines = unsaved.mid(0, named);
        if (unsaved.size() > named)
            lines << formatText(lookupString("ids_savefilesmore"), int(unsaved.size() - named));
        const QString text =
            unsaved.size() == 1
                ? formatMessage(lookupString("ids_savefilefail2"), unsaved.first())
                : formatMessage(lookupString("ids_savefilesfail"), lines.join(QLatin1Char('\n')));
        ZtMessageBox box(this, text, ZtMessageBox::Ok, ZtMessageBox::Ok);
        box.execute();
    }
    return !cancelled;
}

void ZtTabWidget::closeAllWithoutSaving()
{
    for (int i = count() - 1; i >= 0; --i) {
        if (qobject_cast<ZtView*>(widget(i)))
            finishTab(i, false, false);
        else
            removeTab(i);
    }
}

void ZtTabWidget::markCurrentModified(const bool& modified)
{
    const int index = currentIndex();
    QString text = tabText(index);
    if (text.isEmpty())
        return;
    if (modified) {
        if (!text.endsWith(QLatin1Char('*')))
            text += QLatin1Char('*');
    } else {
        text.remove(QLatin1Char('*'));
    }
    setTabText(index, text);
}
