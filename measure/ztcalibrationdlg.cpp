// The calibration dialog.
#include "ztcalibrationdlg.h"

#include "measureunits.h"
#include "shapenames.h"
#include "textdictionary.h"
#include "textformat.h"
#include "ztmessagebox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

// Works out a calibration from the line's length in pixels and the real length the user types, and
// hands the result on by signals. Edits of the length or the unit run through updateResolution,
// which sets m_resolution, and then updateOk, which enables the buttons to match. Input that is
// not a number is read as 0.0 by readUserNumber; the division then gives infinity or NaN, which
// updateOk refuses. OK and Cancel both end in onFinished, the one place that emits
// calibrationComplete.
bool readUserNumber(const QString& text, double& value)
{
    bool ok = false;
    value = toHalfWidthText(text).trimmed().toDouble(&ok);
    if (!ok)
        value = 0.0;
    return ok;
}

namespace {
const QStringList magnificationPresets = {QStringLiteral("4X"), QStringLiteral("10X"), QStringLiteral("20X"),
                                          QStringLiteral("40X"), QStringLiteral("100X")};
// Metres per unit of the unit list (nm .. inch): the factor that turns pixels per unit
// into pixels per metre.
const double perMetre[] = {1e9, 1e6, 1e3, 100.0, 1.0, 1.0 / 0.0254};
} // namespace

// The signals are connected only after the fields are filled, so filling them runs no slot. The
// stored calibrations are copied: names added elsewhere while the dialog is open are not seen by
// the duplicate check in onOk.
ZtCalibrationDlg::ZtCalibrationDlg(const QList<Calibration>& stored, bool withApply, QWidget* parent)
    : QDialog(parent)
    , m_stored(stored)
{
    setWindowTitle(lookupString("ids_calibrate"));
    // The dialog is not modal, so it is kept on top to stay visible while the user works in the
    // window behind it.
    setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint) & ~Qt::WindowContextHelpButtonHint &
                   ~Qt::WindowMaximizeButtonHint);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    magnificationCombo = new QComboBox(this);
    magnificationCombo->setEditable(true);
    magnificationCombo->addItems(magnificationPresets);
    // Adding items to an empty combo box selects the first one. Clearing the selection leaves the
    // name blank, so OK stays disabled until the user picks or types a magnification.
    magnificationCombo->setCurrentIndex(-1);
    magnificationCombo->setEditText(QString());
    actualLengthEdit = new QLineEdit(this);
    unitCombo = new QComboBox(this);
    unitCombo->setEditable(true);
    // The user can pick a unit but not type one, so the text shown agrees with the current index,
    // which selects the conversion factor.
    unitCombo->lineEdit()->setReadOnly(true);
    unitCombo->addItems(calibratedUnitNames(QStringLiteral(" ")));
    unitCombo->setCurrentIndex(0);
    pixelLengthEdit = new QLineEdit(this);
    pixelLengthEdit->setEnabled(false);
    resolutionEdit = new QLineEdit(this);
    resolutionEdit->setEnabled(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(lookupString("ids_beilv"), this), 0, 0);
    grid->addWidget(magnificationCombo, 0, 1);
    grid->addWidget(new QLabel(lookupString("IDD_CALIBRATE.ac"), this), 1, 0);
    grid->addWidget(actualLengthEdit, 1, 1);
    grid->addWidget(unitCombo, 1, 2);
    grid->addWidget(new QLabel(lookupString("IDD_CALIBRATE.pi"), this), 2, 0);
    grid->addWidget(pixelLengthEdit, 2, 1);
    grid->addWidget(new QLabel(lookupString("ids_res"), this), 3, 0);
    grid->addWidget(resolutionEdit, 3, 1);
    grid->addWidget(new QLabel(lookupString("IDD_CALIBRATE.pm"), this), 3, 2);

    cancelButton = new QPushButton(lookupString("ids_cancel"), this);
    // With auto default off here and on Apply, the Enter key goes to OK.
    cancelButton->setAutoDefault(false);
    okButton = new QPushButton(lookupString("ids_ok"), this);
    okButton->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    if (withApply) {
        applyButton = new QPushButton(lookupString("ids_apply"), this);
        applyButton->setAutoDefault(false);
        buttons->addWidget(applyButton);
        connect(applyButton, &QPushButton::clicked, this, &ZtCalibrationDlg::onApply);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(okButton, &QPushButton::clicked, this, &ZtCalibrationDlg::onOk);
    connect(actualLengthEdit, &QLineEdit::textChanged, this, &ZtCalibrationDlg::onActualLengthEditTextChanged);
    connect(unitCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtCalibrationDlg::onCurUnitIndexChanged);
    connect(magnificationCombo, &QComboBox::editTextChanged, this, &ZtCalibrationDlg::onMagnificationEditChanged);
    connect(this, &QDialog::finished, this, &ZtCalibrationDlg::onFinished);
    magnificationCombo->setFocus();
}

// Pixels divided by the real length, times the units in a metre: 500 pixels over 100 of the second
// unit give 500 / 100 * 1e6 = 5,000,000 pixels per metre. The pixel length is read back from its
// field, so it takes part rounded to two decimals.
void ZtCalibrationDlg::updateResolution(double actual)
{
    double pixels = 0.0;
    readUserNumber(pixelLengthEdit->text(), pixels);
    // The index is -1 when nothing is selected; clamping keeps the table access in range.
    const int unit = std::clamp(unitCombo->currentIndex(), 0, 5);
    m_resolution = pixels / actual * perMetre[unit];
    resolutionEdit->setText(QString::number(m_resolution, 'f', 2));
}

void ZtCalibrationDlg::updateOk()
{
    // Only a finite, positive resolution may be stored: a negative, zero, NaN or
    // infinite one would make every calibrated value meaningless.
    const bool valid = !m_actualText.isEmpty() && !resolutionEdit->text().isEmpty() &&
                       std::isfinite(m_resolution) && m_resolution > 0.0;
    // OK also needs a magnification name to store the result under; Apply passes on the resolution
    // alone and does without.
    okButton->setEnabled(valid && !magnificationCombo->currentText().isEmpty());
    if (applyButton)
        applyButton->setEnabled(valid);
}

// Takes a new length of the calibration line in pixels. A change of up to 1e-6 is ignored, so a
// repeated report of the same length does not discard the resolution already worked out.
void ZtCalibrationDlg::onLengthChanged(double length)
{
    if (std::fabs(length - m_pixelLength) <= 1e-6)
        return;
    m_pixelLength = length;
    pixelLengthEdit->setText(QString::number(length, 'f', 2));
    // The empty text resets the resolution, which belonged to the previous pixel length, and
    // disables OK until the real length is edited again.
    onActualLengthEditTextChanged(QString());
}

void ZtCalibrationDlg::onActualLengthEditTextChanged(const QString& text)
{
    m_actualText = text;
    if (!text.isEmpty()) {
        double actual = 0.0;
        readUserNumber(text, actual);
        updateResolution(actual);
    } else {
        m_resolution = 0.0;
        resolutionEdit->clear();
    }
    updateOk();
}

// Uses the remembered text, since the real length itself has not changed; without one there is
// nothing to convert.
void ZtCalibrationDlg::onCurUnitIndexChanged(int)
{
    if (!m_actualText.isEmpty()) {
        double actual = 0.0;
        readUserNumber(m_actualText, actual);
        updateResolution(actual);
        updateOk();
    }
}

void ZtCalibrationDlg::onMagnificationEditChanged(const QString&)
{
    updateOk();
    m_magnification = magnificationCombo->currentText();
}

// Closes the dialog only when the name is new. The comparison is exact, so 10X and 10x count as
// different names; on a match the message is shown and the dialog stays open for another name.
void ZtCalibrationDlg::onOk(bool)
{
    m_magnification = magnificationCombo->currentText();
    if (!okButton->isEnabled())
        return;
    for (const Calibration& c : qAsConst(m_stored)) {
        if (c.Magnification == m_magnification) {
            ZtMessageBox(this, formatMessage(lookupString("ids_calibratedlgmagnificationexists"), m_magnification), 128,
                         128)
                .execute();
            return;
        }
    }
    accept();
}

// Unlike OK, the Apply button is enabled from the start, so the check here keeps the initial
// resolution of 0.0 from being emitted.
void ZtCalibrationDlg::onApply()
{
    if (std::isfinite(m_resolution) && m_resolution > 0.0)
        emit calibrationApply(m_resolution);
}

void ZtCalibrationDlg::onFinished(int result)
{
    if (result == QDialog::Accepted) {
        Calibration c;
        c.Magnification = m_magnification;
        c.Resolution = m_resolution;
        // Stored units count from 1 while the list counts from 0: the third entry, index 2, is
        // stored as 3.
        c.Unit = std::clamp(unitCombo->currentIndex(), 0, 5) + 1;
        emit calibrationComplete(c);
    } else {
        emit calibrationComplete(Calibration());
    }
}
