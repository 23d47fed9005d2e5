#include "QXVTessalyMainView.h"

#include "constants/QXVMessageNames.h"
#include "services/QXVProcessorInterface.h"
#include "ui/play/QXVModMatrixDestinationGroups.h"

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
    instrumentView = std::make_unique<QXVInstrumentView>(processorInterface);
    addChildComponent(*instrumentView);
    effectPanel = std::make_unique<QXVTessalyEffectPanel>(processorInterface);
    addChildComponent(*effectPanel);
    browserView = std::make_unique<QXVBrowserView>(processorInterface);
    addChildComponent(*browserView);
    modulatorPopupView = std::make_unique<QXVTessalyModulatorPopupView>(processorInterface);
    addChildComponent(*modulatorPopupView);
    modMatrixView = std::make_unique<QXVModMatrixView>(processorInterface);
    addChildComponent(*modMatrixView);
    pages[0] = instrumentView.get();
    pages[1] = effectPanel.get();
    pages[2] = browserView.get();
    addAndMakeVisible(floatingPresetView);
    addAndMakeVisible(topBar);
    onboardingView = std::make_unique<QXVTessalyOnboardingView>(processorInterface);
    addChildComponent(*onboardingView);
    highlightOverlay = std::make_unique<QXVHighlightOverlay>();
    addChildComponent(*highlightOverlay);
    createUserPackView = std::make_unique<QXVCreateUserPackView>(processorInterface);
    addChildComponent(*createUserPackView);
    finishModMatrix();
    bringFloatingPanelsToFront();
    resized();
    listenForMessage(QXVMessageNames::SHOW_VIEW);
}

QXVTessalyMainView::~QXVTessalyMainView() = default;

void QXVTessalyMainView::finishModMatrix()
{
    auto& panel = modMatrixView->getPanel();
    auto& listBox = panel.getListBox();
    auto* processor = getProcessorInterface();
    if (auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr)
        buildModMatrixDestinationGroups(listBox.getDestinationMenu(), *graph);
    // The modulator menu falls into the macros, the envelope and slot modulators, and the MIDI sources.
    listBox.getModulatorMenu().separatorSources.insert({3, 40});
    auto& overlay = modMatrixView->getSelectionOverlay();
    overlay.addFreeRectangle({-1, 43, 82, 669});
    overlay.addFreeRectangle(juce::Rectangle<int>(80, 496, 1020, 73).expanded(1));
}

void QXVTessalyMainView::resized()
{
    QXVMainViewBase::resized();
    topBar.setBounds(0, 0, getWidth(), topBarHeight);
    floatingPresetView.setTopLeftPosition(getWidth() / 2 - QXVTessalyFloatingPresetView::viewWidth / 2, 0);
    playView->setBounds(getLocalBounds());
    leftBar.setBounds(0, topBarHeight, 90, 675);
    modulationToolbar.setBounds(80, 496, 1020, 73);
    bottomPanel->setBounds(bottomPanelBounds());
    instrumentView->setBounds(93, 44, 994, 452);
    effectPanel->setBounds(93, 44, 994, 452);
    modulatorPopupView->setBounds(93, 569, 994, 142);
    onboardingView->setBounds(getLocalBounds());
    highlightOverlay->setBounds(getLocalBounds());
    createUserPackView->setBounds(getLocalBounds());
    browserView->setBounds(93, 44, 994, 667);
    modMatrixView->setBounds(getLocalBounds());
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
