// The scale-bar dialog.
#include "ztscalebardlg.h"

#include "dialogbuttons.h"
#include "measureunits.h"
#include "shapenames.h"
#include "textdictionary.h"
#include "textformat.h"
#include "ztmessagebox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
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

namespace {

// A length as the user may type it back: at most six significant digits, rounded down,
// so that the longest length named is one the dialog takes.
QString lengthDownText(double value)
{
    const int decimals = std::clamp(5 - int(std::floor(std::log10(value))), 0, 15);
    const double scale = std::pow(10.0, decimals);
    // The nudge keeps a whole count that the unit conversion left just below it whole.
    const double rounded = std::floor(value * scale * (1.0 + 1e-12)) / scale;
    QString text = QString::number(rounded, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace

void ZtScaleBarDlg::onAccept()
{
    const float value = length();
    if (!(value > FLT_MIN)) {
        ZtMessageBox(this, lookupString("ids_inputv"), 128, 128).execute();
        return;
    }
    if (m_maxPixels > 0.0) {
        // A bar of many times the image could not be drawn or moved sensibly. The number
        // is read as a float: one within its rounding of the longest bar is that bar.
        const double factor = unitFactor(m_resolution, unit());
        const double pixels = value / factor;
        const double longest = m_maxPixels * factor;
        if (!(std::isfinite(pixels) && pixels <= m_maxPixels * (1.0 + FLT_EPSILON))) {
            QString text = lookupString("ids_inputv");
            if (std::isfinite(longest) && longest > 0.0) {
                const QString unitName = m_calibrated && unitCombo ? unitCombo->currentText()
                                                                   : lookupString("IDD_CALIBRATE.pi");
                text = formatText(lookupString("ids_scalebartoolong"), lengthDownText(longest), unitName);
            }
            ZtMessageBox(this, text, 128, 128).execute();
            return;
        }
    }
    accept();
}
