// Actions for ModalAnswers that answer the program's message box: click the button of a
// flag, noting the text the box shows and the flags of its buttons first.
#pragma once

#include "modalanswers.h"
#include "ztmessagebox.h"

#include <QLabel>
#include <QStringList>
#include <QTextDocument>

#include <algorithm>

namespace TestSupport {

// The text a label shows: its markup obeyed where the label takes the text as markup.
inline QString shownText(const QLabel* label)
{
    const QString text = label->text();
    const Qt::TextFormat format = label->textFormat();
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

struct SeenBox {
    QString text; // as shown
    QList<int> flags; // left to right
};

// Clicks the button of the flag; a box without it is rejected (answer 64).
inline ModalAnswers::Action clickBoxButton(int flag, QList<SeenBox>* seen = nullptr)
{
    return [flag, seen](QWidget* modal) {
        auto* box = qobject_cast<ZtMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        QList<ZtMessageButton*> buttons = box->findChildren<ZtMessageButton*>();
        std::sort(buttons.begin(), buttons.end(), [](ZtMessageButton* a, ZtMessageButton* b) {
            return a->geometry().x() < b->geometry().x();
        });
        if (seen) {
            SeenBox entry;
            for (QLabel* label : box->findChildren<QLabel*>())
                entry.text += shownText(label);
            for (ZtMessageButton* button : buttons)
                entry.flags << button->flag;
            seen->append(entry);
        }
        for (ZtMessageButton* button : buttons) {
            if (button->flag == flag) {
                button->click();
                return;
            }
        }
        box->reject();
    };
}

} // namespace TestSupport
