// The bit-depth panel.
#include "ztbitdepthpanel.h"

#include "panelheader.h"
#include "radiopair.h"
#include "textformat.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Shared by the first labels and by setBitDepth(), so both are worded alike.
QString bitsText(int bits)
{
    return formatText(lookupString("ids_bits"), bits);
}

} // namespace

ZtBitdepthPanel::ZtBitdepthPanel(QWidget* parent) : ZtPanel(nullptr), parentWidget(parent)
{
    init();
}

void ZtBitdepthPanel::initTitle()
{
    makePanelHeader(this, ":/images/bitdepth.png", "ids_bitdepth", parentWidget);
}

void ZtBitdepthPanel::initWidgets()
{
    low = new QRadioButton(bitsText(8));
    high = new QRadioButton(bitsText(16));
    formats = new QComboBox;
    // Uses clicked because setChecked() does not emit it: a mode set by the program is not
    // reported back as a user's choice.
    connect(low, &QRadioButton::clicked, this, &ZtBitdepthPanel::onClickedBitdepth);
    connect(high, &QRadioButton::clicked, this, &ZtBitdepthPanel::onClickedBitdepth);
    auto* layout = new QVBoxLayout;
    layout->addWidget(low);
    layout->addWidget(high);
    layout->addWidget(formats);
    body = new QGroupBox;
    body->setLayout(layout);
}

void ZtBitdepthPanel::onClickedBitdepth(bool checked)
{
    // Both buttons share this slot, so the mode is read from the pair and not from the sender.
    emit clickedBitdepth(pairMode(low, high), checked);
}

void ZtBitdepthPanel::setBitDepth(int maxBits, int mode, bool checked)
{
    // A maximum of 8 still labels the second button with 16, while 12 gives 12. For an unlisted
    // depth such as 11 the text is built but not used.
    const QString text = bitsText(maxBits == 8 ? 16 : maxBits);
    if (maxBits == 8) {
        low->setEnabled(true);
        high->setEnabled(false);
        high->setText(text);
    } else if (maxBits == 10 || maxBits == 12 || maxBits == 14 || maxBits == 16) {
        low->setEnabled(true);
        high->setEnabled(true);
        high->setText(text);
    }
    // Runs for every depth, including those that leave the labels alone. When the pair does not
    // accept the mode, the whole body is disabled, whatever the buttons' own states are.
    if (!setPairMode(low, high, mode, checked))
        setBodyEnabled(false);
}

void ZtBitdepthPanel::showDepthButtons()
{
    low->show();
    high->show();
    formats->hide();
}

void ZtBitdepthPanel::showPixelFormats()
{
    low->hide();
    high->hide();
    formats->show();
    // Cleared before the signal, since a directly connected receiver fills the list before emit
    // returns; clearing afterwards would wipe the new entries.
    formats->clear();
    emit showPixelFormatName();
}
