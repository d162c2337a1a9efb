// The scale-bar dialog.
#include "ztscalebardlg.h"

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
        const QString abbrum = lookupString("ids_abbrum");
        unitCombo->addItems({lookupString("IDD_CALIBRATE.pi"), lookupString("ids_nm") + QStringLiteral("(nm)"),
                             lookupString("ids_um") + QStringLiteral("(") + abbrum + QStringLiteral(")"),
                             lookupString("ids_mm") + QStringLiteral("(mm)"),
                             lookupString("ids_cm") + QStringLiteral("(cm)"),
                             lookupString("ids_m") + QStringLiteral("(m)"),
                             lookupString("ids_in") + QStringLiteral("(in)")});
        unitCombo->setEditable(true);
        unitCombo->lineEdit()->setReadOnly(true);
        unitCombo->setCurrentIndex(std::clamp(unit, 0, unitCombo->count() - 1));
        first->addWidget(unitCombo);
    } else {
        first->addWidget(new QLabel(lookupString("IDD_CALIBRATE.pi"), this));
    }
    auto* cancel = new QPushButton(lookupString("ids_cancel"), this);
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(lookupString("ids_ok"), this);
    ok->setAutoDefault(true);
    auto* second = new QHBoxLayout;
    second->addWidget(cancel);
    second->addWidget(ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &ZtScaleBarDlg::onAccept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(first);
    layout->addLayout(second);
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
