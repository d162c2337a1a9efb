// The Cancel / OK row at the bottom of the measurement dialogs.
#pragma once

class QBoxLayout;
class QDialog;
class QPushButton;

// Adds a row of a stretch, Cancel (not auto-default; released: reject) and OK to the
// layout and returns OK, for the caller to connect. cancel, when given, receives Cancel.
QPushButton* addCancelOkRow(QDialog* dialog, QBoxLayout* layout, QPushButton** cancel = nullptr);
