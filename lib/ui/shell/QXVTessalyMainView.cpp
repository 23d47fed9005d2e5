#include "QXVTessalyMainView.h"

#include "constants/QXVMessageNames.h"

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
      playView(std::make_unique<QXVTessalyPlayView>(processorInterface)), leftBar(processorInterface),
      modulationToolbar(processorInterface),
      bottomPanel(std::make_unique<QXVBottomPanel>(processorInterface)), floatingPresetView(processorInterface),
      topBar(processorInterface)
{
    // The views of the product go here, the play view behind all; the floating panels stay above them.
    pages[3] = playView.get();
    addAndMakeVisible(*playView);
    playView->toBack();
    addAndMakeVisible(leftBar);
    addChildComponent(modulationToolbar); // shown with the engine and effects pages
    addAndMakeVisible(*bottomPanel);
    addAndMakeVisible(floatingPresetView);
    addAndMakeVisible(topBar);
    bringFloatingPanelsToFront();
    resized();
    listenForMessage(QXVMessageNames::SHOW_VIEW);
}

QXVTessalyMainView::~QXVTessalyMainView() = default;

void QXVTessalyMainView::resized()
{
    QXVMainViewBase::resized();
    topBar.setBounds(0, 0, getWidth(), topBarHeight);
    floatingPresetView.setTopLeftPosition(getWidth() / 2 - QXVTessalyFloatingPresetView::viewWidth / 2, 0);
    playView->setBounds(getLocalBounds());
    leftBar.setBounds(0, topBarHeight, 90, 675);
    modulationToolbar.setBounds(80, 496, 1020, 73);
    bottomPanel->setBounds(bottomPanelBounds());
}

void QXVTessalyMainView::handleMessage(const QXVMessage* message)
{
    QXVMainViewBase::handleMessage(message);
    if (message != nullptr && message->name == QXVMessageNames::SHOW_VIEW)
        showView(static_cast<int>(message->value1));
}

void QXVTessalyMainView::showView(int view)
{
    if (view < 0 || view >= static_cast<int>(pages.size()) || pages[static_cast<size_t>(view)] == nullptr)
        return;
    for (auto* page : pages)
        if (page != nullptr)
            page->setVisible(page == pages[static_cast<size_t>(view)]);
}
