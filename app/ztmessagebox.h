// The one message and question dialog: a text, a separator and a right-aligned row of
// buttons chosen by flag bits. It returns the flag of the clicked button, or 64 (cancel)
// when it is closed or left with Escape. The text shows as markup when it looks like
// markup (the label's own detection); text from outside goes in through formatMessage or
// plainMessage, so that it shows as it is.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QVariantList>

class QHBoxLayout;

class ZtMessageButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    int flag = 0;
};

class ZtMessageBox : public QDialog
{
    Q_OBJECT
public:
    // Button flags; the buttons always appear in the order of buttonOrder.
    enum Flag {
        No = 1,
        Yes = 2,
        NoToAll = 4,
        YesToAll = 8,
        Continue = 16,
        Reselect = 32,
        Cancel = 64,
        Ok = 128,
    };

    ZtMessageBox(QWidget* parent, const QString& text, int buttons, int defaultButton);

    // Runs the dialog modally: the flag of the clicked button, 64 when it was rejected.
    // While questions are dismissed it shows nothing and gives 64 at once.
    int execute();

    // Set when the program closes without asking (the session's end, SIGTERM): from then
    // on nobody answers, so no box of the program shows any more.
    static void setQuestionsDismissed(bool dismissed);
    static bool questionsDismissed();

    void addButton(int flag, const QString& text);
    void addButtons(int buttons);

public slots:
    void messageBtnClicked();

private:
    QHBoxLayout* buttonRow = nullptr;
    int result = 0;
    int defaultButton = 0;
};

// A text that shows in the box exactly as it stands, whatever markup it holds.
QString plainMessage(const QString& text);

// A message text with values put in as formatText does, where the string values come from
// outside (file names, paths, names the user typed, a camera's or library's texts): they
// show as they are. A text that is markup itself keeps its markup.
QString formatMessage(const QString& text, const QVariantList& values);

template <typename... Values>
QString formatMessage(const QString& text, const Values&... values)
{
    return formatMessage(text, QVariantList{QVariant(values)...});
}
