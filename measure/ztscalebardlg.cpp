// The scale-bar dialog.
#include "ztscalebardlg.h"

#include "dialogbuttons.h"
#include "measureunits.h"
#include "shapenames.h"
#include "textdictionary.h"
#include "ztmessagebox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cfloat>
#include <cmath>

ZtScaleBarDlg::ZtScaleBarDlg(bool calibrated, int unit, QWidget* parent, double maxPixels, double resolution)
    : QDialog(parent)
    , m_calibrated(calibrated)
    , m_maxPixels(maxPixels)
    , m_resolution(resolution)
{
    setWindowTitle(lookupString("ids_scalebar"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMaximizeButtonHint);
    lengthEdit = new QLineEdit(this);
    auto* first = new QHBoxLayout;
    first->addWidget(lengthEdit);
    if (calibrated) {
        unitCombo = new QComboBox(this);
        unitCombo->addItem(lookupString("IDD_CALIBRATE.pi"));
        unitCombo->addItems(calibratedUnitNames(QString()));
        unitCombo->setEditable(true);
        unitCombo->lineEdit()->setReadOnly(true);
        unitCombo->setCurrentIndex(std::clamp(unit, 0, unitCombo->count() - 1));
        first->addWidget(unitCombo);
    } else {
        first->addWidget(new QLabel(lookupString("IDD_CALIBRATE.pi"), this));
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(first);
    QPushButton* ok = addCancelOkRow(this, layout);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::released, this, &ZtScaleBarDlg::onAccept);
    lengthEdit->setFocus();
    setFixedSize(sizeHint());
}

float ZtScaleBarDlg::length() const
{
    bool ok = false;
    const float value = toHalfWidthText(lengthEdit->text()).trimmed().toFloat(&ok);
    return ok && std::isfinite(value) ? value : 0.0f;
}

int ZtScaleBarDlg::unit() const
{
    return m_calibrated && unitCombo ? unitCombo->currentIndex() : 0;
}

void ZtScaleBarDlg::onAccept()
{
    const float value = length();
    bool fits = value > FLT_MIN;
    if (fits && m_maxPixels > 0.0) {
        // A bar of many times the image could not be drawn or moved sensibly.
        const double pixels = value / unitFactor(m_resolution, unit());
        fits = std::isfinite(pixels) && pixels <= m_maxPixels;
    }
    if (!fits) {
        ZtMessageBox(this, lookupString("ids_inputv"), 128, 128).execute();
        return;
    }
    accept();
}
