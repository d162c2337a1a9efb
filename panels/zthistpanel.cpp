// The histogram panel and its hand-off from the camera library's thread.
#include "zthistpanel.h"

#include "panelheader.h"
#include "startup.h"
#include "zthistwidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QMutexLocker>
#include <QPushButton>

#include <algorithm>

// Moves histograms to the drawing in two steps: setHistogram fills latest and queues applyLatest,
// which runs in the panel's own thread and passes a copy to the widget. slotMutex guards latest,
// and pending tells whether a call is queued. Channel and levels go to the widget directly, so
// those setters belong on the GUI thread.
ZtHistPanel::ZtHistPanel(QWidget* parent) : ZtPanel(nullptr), parentWidget(parent)
{
    init();
}

void ZtHistPanel::initTitle()
{
    makePanelHeader(this, ":/images/histogram.png", "ids_histogram", parentWidget);
}

void ZtHistPanel::initWidgets()
{
    widget = new ZtHistWidget;
    widget->setFixedHeight(dpiScaled(120));
    channels = new QComboBox;
    channels->addItems({lookupString("ids_red"), lookupString("ids_green"), lookupString("ids_blue"),
                        lookupString("ids_rgb")});
    channels->setCurrentIndex(3);
    // The list does not drive the drawing, its index only goes out as a signal, so the channel is
    // set separately. 3 is the index of the rgb entry.
    widget->setChannel(3);
    defaults = new QPushButton(lookupString("ids_defaults"));
    automatic = new QPushButton(lookupString("ids_auto"));
    connect(widget, &ZtHistWidget::levelChanged, this, &ZtHistPanel::levelChanged);
    connect(channels, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZtHistPanel::currentIndexChanged);
    connect(defaults, &QPushButton::clicked, this, &ZtHistPanel::clickedHisDft);
    connect(automatic, &QPushButton::clicked, this, &ZtHistPanel::clickedHisAuto);
    auto* grid = new QGridLayout;
    grid->addWidget(widget, 0, 0, 7, 8);
    grid->addWidget(channels, 7, 0, 1, 2);
    grid->addWidget(defaults, 7, 2, 1, 3);
    grid->addWidget(automatic, 7, 5, 1, 3);
    body = new QGroupBox;
    body->setLayout(grid);
}

void ZtHistPanel::onHideStatusChanged()
{
    emit histPanelHideStatusChanged(9);
}

void ZtHistPanel::setMonochrome(int mono)
{
    channels->clear();
    if (mono == 1) {
        channels->addItem(lookupString("ids_gray"));
        // Grey is channel 4 but list index 0, so the channel is set explicitly, after the index
        // signals that clear and addItem cause.
        widget->setChannel(4);
    } else if (mono == 0) {
        channels->addItems({lookupString("ids_red"), lookupString("ids_green"), lookupString("ids_blue"),
                            lookupString("ids_rgb")});
        channels->setCurrentIndex(3);
        widget->setChannel(3);
    }
}

void ZtHistPanel::setChannel(int channel)
{
    widget->setChannel(channel);
}

void ZtHistPanel::setLevels(const ushort* low, const ushort* high)
{
    widget->setLevels(low, high);
}

void ZtHistPanel::setHistogram(const float* data)
{
    bool post = false;
    {
        QMutexLocker lock(&slotMutex);
        std::copy(data, data + latest.size(), latest.begin());
        // A block already on its way takes this newer copy with it.
        post = pending.exchange(1) == 0;
    }
    // Three calls before the GUI thread runs applyLatest read 0, 1 and 1 from pending: one post,
    // which takes the third copy.
    if (post)
        QMetaObject::invokeMethod(this, &ZtHistPanel::applyLatest, Qt::QueuedConnection);
}

void ZtHistPanel::applyLatest()
{
    std::array<float, 1024> copy;
    {
        QMutexLocker lock(&slotMutex);
        copy = latest;
        // Cleared under the same lock as the copy: a block stored later sees 0 and posts again,
        // even if this one is dropped below.
        pending.store(0);
    }
    // Folded into the dock bar the body shows even when collapsed.
    if (isHidden() || (collapsed && !folded)) {
        ++dropped;
        return;
    }
    widget->setHistogram(copy.data());
}
