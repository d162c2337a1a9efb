// The small modal dialog in which the text of a text shape is typed; it accepts only a
// text of at least one character.
#pragma once

#include <QDialog>

class QTextEdit;

class TextEditDialog : public QDialog
{
    Q_OBJECT
public:
    TextEditDialog(const QString& text, QWidget* parent = nullptr);
    QString text() const;
    QTextEdit* textBox() const { return m_edit; }
public slots:
    void onAccept();

private:
    QTextEdit* m_edit;
};
