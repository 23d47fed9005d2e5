#include "QXVTessalyMainView.h"

#include <QXVBinaryData.h>

namespace
{
QXVCredits::CreditsList productCredits()
{
    QXVCredits::CreditsList list;
    QXVCredits::buildCreditsList(list);
    return list;
}
} // namespace

QXVTessalyMainView::QXVTessalyMainView(QXVProcessorInterface* processorInterface)
    : QXVMainViewBase(processorInterface, QXVBinaryData::Tessaly_Logo_No_Icon_svg,
                      QXVBinaryData::Tessaly_Logo_No_Icon_svgSize, productCredits()),
      floatingPresetView(processorInterface), topBar(processorInterface)
{
    // The views of the product go here; the floating panels stay above them.
    addAndMakeVisible(floatingPresetView);
    addAndMakeVisible(topBar);
    bringFloatingPanelsToFront();
    resized();
}

QXVTessalyMainView::~QXVTessalyMainView() = default;

void QXVTessalyMainView::resized()
{
    QXVMainViewBase::resized();
    topBar.setBounds(0, 0, getWidth(), topBarHeight);
    floatingPresetView.setTopLeftPosition(getWidth() / 2 - QXVTessalyFloatingPresetView::viewWidth / 2, 0);
}
