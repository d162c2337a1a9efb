// The calibration page and the two calibration dialogs.
#include "ztcalibmanagerpanel.h"

#include "dialogbuttons.h"
#include "measureunits.h"
#include "textdictionary.h"
#include "textformat.h"
#include "ztcalibrationdlg.h"
#include "ztmessagebox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Fixed at two decimals, so 0.456 shows as 0.46. The table and both dialogs format through here
// and look alike.
QString resolutionText(double resolution)
{
    return QString::number(resolution, 'f', 2);
}

} // namespace

// ---- The page ----

ZtCalibManagerPanel::ZtCalibManagerPanel(QWidget* parent)
    : QWidget(parent)
{
    table = new QTableWidget(0, 2, this);
    table->setHorizontalHeaderLabels({lookupString("ids_name"), lookupString("ids_res")});
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited in place, so the table stays a mirror of m_calibrations and changes
    // go through the edit dialog.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    editButton = new QPushButton(lookupString("ids_edit"), this);
    deleteButton = new QPushButton(lookupString("ids_del"), this);
    clearButton = new QPushButton(lookupString("IDD_MAG.cla"), this);
    // Both buttons act on the current row and stay disabled until a click on an item enables them
    // in onItemClicked().
    editButton->setEnabled(false);
    deleteButton->setEnabled(false);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    column->addWidget(editButton);
    column->addWidget(deleteButton);
    column->addWidget(clearButton);
    column->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(table);
    layout->addLayout(column);
    connect(editButton, &QPushButton::clicked, this, &ZtCalibManagerPanel::onEditBtnClicked);
    connect(deleteButton, &QPushButton::clicked, this, &ZtCalibManagerPanel::onDeleteBtnClicked);
    connect(clearButton, &QPushButton::clicked, this, &ZtCalibManagerPanel::onClearBtnClicked);
    connect(table, &QTableWidget::itemClicked, this, &ZtCalibManagerPanel::onItemClicked);
    connect(table, &QTableWidget::itemDoubleClicked, this, &ZtCalibManagerPanel::onItemDoubleClicked);
}

// The row must already exist. The table takes ownership of the new items and deletes those they
// replace, so the same call serves a fresh row and an edited one.
void ZtCalibManagerPanel::setRow(int row, const Calibration& c)
{
    auto* name = new QTableWidgetItem(c.Magnification);
    auto* resolution = new QTableWidgetItem(resolutionText(c.Resolution));
    name->setTextAlignment(Qt::AlignCenter);
    resolution->setTextAlignment(Qt::AlignCenter);
    table->setItem(row, 0, name);
    table->setItem(row, 1, resolution);
}

void ZtCalibManagerPanel::setCalibrations(const QList<Calibration>& calibrations)
{
    // Removing from the last row upwards keeps the remaining row numbers valid.
    for (int row = table->rowCount() - 1; row >= 0; --row)
        table->removeRow(row);
    clearButton->setEnabled(!calibrations.isEmpty());
    m_calibrations = calibrations;
    m_origins.clear();
    for (int i = 0; i < m_calibrations.size(); ++i) {
        // Each calibration starts with its own index as origin. Table rows, m_calibrations and
        // m_origins share one index from here on, and every deletion has to keep them in step.
        m_origins.append(i);
        table->insertRow(i);
        setRow(i, m_calibrations.at(i));
    }
}

void ZtCalibManagerPanel::onItemClicked(QTableWidgetItem*)
{
    editButton->setEnabled(true);
    deleteButton->setEnabled(true);
}

void ZtCalibManagerPanel::onItemDoubleClicked(QTableWidgetItem*)
{
    onEditBtnClicked();
}

void ZtCalibManagerPanel::onEditBtnClicked()
{
    // The current row is -1 when the table has none; the range check also protects the list access
    // below.
    const int r = table->currentRow();
    if (r < 0 || r >= m_calibrations.size())
        return;
    // The dialog works on copies of the entry and of the list, so cancelling leaves m_calibrations
    // as it was.
    ZtCalibEditDlg dialog(m_calibrations.at(r), &m_calibrations, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Calibration c;
    c.Magnification = dialog.magnificationCombo->currentText();
    // The result needs no check here, because the dialog's onAccept() has already refused text
    // that does not read as a finite, positive number.
    readUserNumber(dialog.resolutionEdit->text(), c.Resolution);
    // Unit counts from 1 while the combo box counts from 0: the dialog shows unit 3 at index 2,
    // and index 2 is stored as 3 again.
    c.Unit = dialog.unitCombo->currentIndex() + 1;
    m_calibrations[r] = c;
    setRow(r, c);
}

void ZtCalibManagerPanel::onDeleteBtnClicked()
{
    // Any answer other than 128 leaves the list and the table untouched.
    if (ZtMessageBox(this, lookupString("ids_deleteitem"), 192, 128).execute() != 128)
        return;
    const int r = table->currentRow();
    if (r < 0)
        return;
    if (r < m_calibrations.size()) {
        // Both lists lose the same index, so the later entries keep their origins: deleting row 1
        // of three turns the origins 0, 1, 2 into 0, 2.
        m_calibrations.removeAt(r);
        m_origins.removeAt(r);
    }
    table->removeRow(r);
    clearButton->setEnabled(!m_calibrations.isEmpty());
}

void ZtCalibManagerPanel::onClearBtnClicked()
{
    if (ZtMessageBox(this, lookupString("ids_deleteallitem"), 192, 128).execute() != 128)
        return;
    // The origins go together with the calibrations; a leftover entry would refer to a calibration
    // that is no longer in the list.
    m_calibrations.clear();
    m_origins.clear();
    for (int row = table->rowCount() - 1; row >= 0; --row)
        table->removeRow(row);
    clearButton->setEnabled(false);
}

// ---- Editing one calibration ----

ZtCalibEditDlg::ZtCalibEditDlg(const Calibration& calibration, const QList<Calibration>* list, QWidget* parent)
    : QDialog(parent)
    , m_calibration(calibration)
    , m_list(list ? *list : QList<Calibration>())
{
    setWindowTitle(lookupString("ids_edit"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMaximizeButtonHint);
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    magnificationCombo = new QComboBox(box);
    magnificationCombo->setEditable(true);
    magnificationCombo->addItems({"4X", "10X", "20X", "40X", "100X"});
    magnificationCombo->setEditText(calibration.Magnification);
    resolutionEdit = new QLineEdit(resolutionText(calibration.Resolution), box);
    unitCombo = new QComboBox(box);
    unitCombo->addItems(calibratedUnitNames(QString()));
    unitCombo->setEditable(true);
    // The box is editable only in form: its line edit displays the unit, but the user can choose
    // only from the list.
    unitCombo->lineEdit()->setReadOnly(true);
    // Turns the unit, counted from 1, into an index and forces it into 0 to 5, so a stored unit of
    // 0 selects the first entry instead of none.
    unitCombo->setCurrentIndex(std::clamp(calibration.Unit - 1, 0, 5));
    grid->addWidget(new QLabel(lookupString("ids_beilv"), box), 0, 0);
    grid->addWidget(magnificationCombo, 0, 1);
    grid->addWidget(new QLabel(lookupString("ids_res"), box), 1, 0);
    grid->addWidget(resolutionEdit, 1, 1);
    grid->addWidget(new QLabel(lookupString("IDD_CALIBRATE.pm"), box), 1, 2);
    grid->addWidget(new QLabel(lookupString("ids_unit"), box), 2, 0);
    grid->addWidget(unitCombo, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    connect(addCancelOkRow(this, layout), &QPushButton::released, this, [this] { onAccept(); });
}

// Closes the dialog only when the input holds up; after each message it stays open with the text
// as typed. The caller relies on this and reads the fields without checking them again.
void ZtCalibEditDlg::onAccept()
{
    const QString name = magnificationCombo->currentText();
    double resolution = 0.0;
    const bool number = readUserNumber(resolutionEdit->text(), resolution);
    // Finite and positive only: "inf" and "nan" read as numbers too.
    if (name.isEmpty() || !number || !std::isfinite(resolution) || resolution <= 0.0) {
        ZtMessageBox(this, lookupString("ids_inputv"), 128, 128).execute();
        return;
    }
    // An unchanged name is not looked up, since the list contains the edited entry itself and it
    // would clash with its own name. Changing 10X to 20X is refused if 20X is in the list. The
    // comparison is case-sensitive, so 10x and 10X count as different names.
    if (name != m_calibration.Magnification) {
        for (const Calibration& c : qAsConst(m_list)) {
            if (c.Magnification == name) {
                ZtMessageBox(this, formatMessage(lookupString("ids_calibratedlgmagnificationexists"), name), 128, 128)
                    .execute();
                return;
            }
        }
    }
    accept();
}

// ---- Choosing the resolution of an image ----

ZtReadCalibDlg::ZtReadCalibDlg(const QList<Calibration>& calibrations, double resolution, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(lookupString("ids_res"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMaximizeButtonHint);
    // m_values runs parallel to the combo box: index 0 is the custom value, starting as the
    // resolution passed in, and calibration i sits at index i + 1. The loop below adds to both
    // together to keep it so.
    m_values.append(resolution);
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    magnificationCombo = new QComboBox(box);
    magnificationCombo->addItem(lookupString("ids_customize"));
    for (const Calibration& c : calibrations) {
        magnificationCombo->addItem(c.Magnification);
        m_values.append(c.Resolution);
    }
    resolutionEdit = new QLineEdit(resolutionText(resolution), box);
    grid->addWidget(new QLabel(lookupString("ids_beilv"), box), 0, 0);
    grid->addWidget(magnificationCombo, 0, 1);
    grid->addWidget(new QLabel(lookupString("ids_res"), box), 1, 0);
    grid->addWidget(resolutionEdit, 1, 1);
    grid->addWidget(new QLabel(lookupString("IDD_CALIBRATE.pm"), box), 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    connect(addCancelOkRow(this, layout), &QPushButton::released, this, [this] { onAccept(); });
    // Connected only after the box is filled. Adding the first entry to an empty combo box already
    // changes the current index, and the slot would then use resolutionEdit before it is created.
    connect(magnificationCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtReadCalibDlg::onMagnificationIndexChanged);
}

double ZtReadCalibDlg::chosenResolution() const
{
    // An index outside the list, such as -1 for no selection, gives -1, which onAccept() refuses.
    return m_values.value(magnificationCombo->currentIndex(), -1.0);
}

void ZtReadCalibDlg::onMagnificationIndexChanged(int index)
{
    if (index < 0 || index >= m_values.size())
        return;
    resolutionEdit->setText(resolutionText(m_values.at(index)));
    // Only the custom entry can be typed into; for a stored magnification the field just displays
    // its value.
    resolutionEdit->setEnabled(index == 0);
    // The custom entry takes over the last stored value chosen. After picking a calibration of
    // 1.25, going back to index 0 offers 1.25 for editing rather than the resolution the dialog
    // opened with.
    if (index >= 1)
        m_values[0] = m_values.at(index);
}

void ZtReadCalibDlg::onAccept()
{
    // The field is enabled only at the custom entry. A stored calibration is not read back from
    // the text, so it keeps its full precision instead of the two decimals displayed.
    if (resolutionEdit->isEnabled()) {
        double value = 0.0;
        // Not a number, or not a finite one: refused below.
        if (!readUserNumber(resolutionEdit->text(), value) || !std::isfinite(value))
            value = -1.0;
        // Text such as "abc" puts -1 here, and the test below then keeps the dialog open. The next
        // attempt reads the field afresh, or choosing a stored magnification overwrites the value.
        m_values[0] = value;
    }
    if (chosenResolution() < 0.0) {
        ZtMessageBox(this, lookupString("ids_inputv"), 128, 128).execute();
        return;
    }
    accept();
}
