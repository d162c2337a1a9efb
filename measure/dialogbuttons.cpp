// The Cancel / OK row.
#include "dialogbuttons.h"

#include "textdictionary.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

// Builds the row and wires only Cancel: OK closes nothing until the caller connects it, so a
// dialog can check its edits first. Both buttons are children of the dialog, which deletes them.
QPushButton* addCancelOkRow(QDialog* dialog, QBoxLayout* layout, QPushButton** cancel)
{
    auto* cancelButton = new QPushButton(lookupString("ids_cancel"), dialog);
    cancelButton->setAutoDefault(false);
    auto* ok = new QPushButton(lookupString("ids_ok"), dialog);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancelButton);
    row->addWidget(ok);
    layout->addLayout(row);
    QObject::connect(cancelButton, &QPushButton::released, dialog, &QDialog::reject);
    if (cancel)
        *cancel = cancelButton;
    return ok;
}
