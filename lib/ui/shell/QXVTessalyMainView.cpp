#include "QXVTessalyMainView.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVChannelNameMaps.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVModulationSources.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVLog.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVModMatrixDestinationGroups.h"
#include "ui/shell/QXVEditorBase.h"

#include <QXVBinaryData.h>

#include <cmath>
#include <utility>

namespace
{
constexpr int firstModulationSource = 0;
using QXVChannelNames::numModulationSources;
constexpr int numMacros = 4;
constexpr int ampEnvelopeSource = QXVModulationSources::ampEnvelope;

QXVCredits::CreditsList productCredits()
{
    QXVCredits::CreditsList list;
    QXVCredits::buildCreditsList(list);
    return list;
}

juce::ValueTree sessionTree(QXVProcessorInterface* processorInterface)
{
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    return session != nullptr ? session->tree : juce::ValueTree();
}

juce::var storedDefaultView(QXVProcessorInterface* processorInterface)
{
    auto* settings = processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr;
    return settings != nullptr ? settings->getProperty(viewKeys().DEFAULT_VIEW, juce::String()) : juce::var();
}
} // namespace

QXVProcessorInterface* QXVTessalyMainView::withStartViewDefaults(QXVProcessorInterface* processorInterface)
{
    // The largest pictures the views below draw are decoded on threads of
    // their own while the views are built (the first editor of a process; a
    // later one finds them kept); the background is resampled there as well,
    // for the size the first paint will likely draw it at.
    using namespace QXVBinaryData;
    const auto plate = expectedPixelSize(processorInterface);
    QXVEmbeddedImages::prefetch({{backplate_dark_png, backplate_dark_pngSize, plate.x, plate.y},
                                 {Wavetable_Panel_Backplate_png, Wavetable_Panel_Backplate_pngSize},
                                 {Sub_Panel_Backplate_png, Sub_Panel_Backplate_pngSize},
                                 {Filter_Panel_Backplate_png, Filter_Panel_Backplate_pngSize},
                                 {FM_Panel_Backplate_png, FM_Panel_Backplate_pngSize},
                                 {Mixer_Panel_Backplate_png, Mixer_Panel_Backplate_pngSize},
                                 {Chord_Panel_Backplate_png, Chord_Panel_Backplate_pngSize},
                                 {Arp_Panel_Backplate_png, Arp_Panel_Backplate_pngSize}});
    if (auto* settings = processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr)
        settings->setPropertyIfAbsent(viewKeys().DEFAULT_VIEW, 0);
    // A project that stored its page keeps it; a new one starts on the user's default page.
    auto tree = sessionTree(processorInterface);
    if (tree.isValid() && !tree.hasProperty(viewKeys().SELECTED_PANEL_ID))
        setDefaultProperty(
            tree, viewKeys().SELECTED_PANEL_ID,
            validStoredView(processorInterface, storedDefaultView(processorInterface), "DEFAULT_VIEW"));
    return processorInterface;
}

juce::Point<int> QXVTessalyMainView::expectedPixelSize(QXVProcessorInterface* processorInterface)
{
    auto* settings = processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr;
    double editorScale = settings != nullptr ? settings->getEditorScaleFactor().value_or(1.0) : 1.0;
    // As the editor opens: on a display, a scale too large for it is replaced
    // by the nearest that fits.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display != nullptr)
    {
        const auto size = std::make_pair(display->userArea.getWidth(), display->userArea.getHeight());
        const auto fits = [&size](double s)
        { return QXVSettingRules::editorScaleFits(s, size, designWidth, designHeight); };
        if (!fits(editorScale))
            editorScale = QXVSettingRules::nearestFittingEditorScale(editorScale, fits);
    }
    // The editor is sized to whole pixels and the view fitted to its width.
    const double fitted = std::floor(designWidth * editorScale + 0.5) / designWidth;
    const double scale = fitted * (display != nullptr ? display->scale : 1.0);
    return {juce::roundToInt(designWidth * scale), juce::roundToInt(designHeight * scale)};
}

QXVTessalyMainView::QXVTessalyMainView(QXVProcessorInterface* processorInterface)
    : QXVMainViewBase(withStartViewDefaults(processorInterface), QXVBinaryData::Auth_Header_Tessaly_svg,
                      QXVBinaryData::Auth_Header_Tessaly_svgSize, productCredits()),
      playView(std::make_unique<QXVTessalyPlayView>(processorInterface, true)), leftBar(processorInterface),
      modulationToolbar(processorInterface),
      bottomPanel(std::make_unique<QXVBottomPanel>(processorInterface)),
      floatingPresetView(processorInterface), topBar(processorInterface)
{
    // Added back to front: the order below is the z-order (the layout then
    // puts the play view behind all, and the base's floating panels go on top).
    addAndMakeVisible(leftBar);
    addChildComponent(*playView);
    instrumentView = std::make_unique<QXVInstrumentView>(processorInterface);
    addChildComponent(*instrumentView);
    effectPanel = std::make_unique<QXVEffectsView>(processorInterface);
    addChildComponent(*effectPanel);
    browserView = std::make_unique<QXVBrowserView>(processorInterface);
    addChildComponent(*browserView);
    addChildComponent(modulationToolbar); // shown with the engine and effects pages
    addAndMakeVisible(*bottomPanel);
    modulatorPopupView = std::make_unique<QXVTessalyModulatorPopupView>(processorInterface);
    addChildComponent(*modulatorPopupView);
    modMatrixView = std::make_unique<QXVModMatrixView>(processorInterface);
    addChildComponent(*modMatrixView);
    addAndMakeVisible(floatingPresetView);
    // The macro knobs stay playable while the preset popup is open.
    floatingPresetView.setExemptParameters({0, 1, 2, 3});
    addAndMakeVisible(topBar);
    pages = {instrumentView.get(), effectPanel.get(), browserView.get(), playView.get()};
    onboardingView = std::make_unique<QXVTessalyOnboardingView>(processorInterface);
    onboardingView->setComponentID("OnboardingView"); // how the base finds it for BEGIN_ONBOARDING
    addChildComponent(*onboardingView);
    highlightOverlay = std::make_unique<QXVHighlightOverlay>();
    addChildComponent(*highlightOverlay);
    createUserPackView = std::make_unique<QXVCreateUserPackView>(processorInterface);
    addChildComponent(*createUserPackView);

    setHighlightDefaults();
    for (const auto* name :
         {QXVMessageNames::SHOW_VIEW, QXVMessageNames::SHOW_EXPLORE_VIEW,
          QXVMessageNames::OPEN_CREATE_USER_PACK_POPUP, QXVMessageNames::LOGOUT_FINISHED_WITH_SUCCESS})
        listenForMessage(name);
    finishModMatrix();
    bringFloatingPanelsToFront();
    playView->addComponentListener(this);
    updateOpacity();
    resized();
    // The start page arrives as a message, as every page switch does, now that
    // everything that listens for it is built: the first frame shows it. (Left
    // to a later turn of the message loop, a host that drives the loop slowly
    // showed an editor without a page meanwhile.)
    _showDefaultView();
}

QXVTessalyMainView::~QXVTessalyMainView()
{
    playView->removeComponentListener(this);
    pages = {};
}

void QXVTessalyMainView::setHighlightDefaults()
{
    auto* processor = getProcessorInterface();
    auto* modulation = processor != nullptr ? processor->getModulationManager() : nullptr;
    if (modulation == nullptr)
        return;
    // Every source but the macros has a popup the editor may reopen.
    auto& remembered = modulation->getQuickViewState().quickViewModulators;
    remembered.clear();
    for (int source = firstModulationSource + numMacros; source < numModulationSources; ++source)
        remembered.push_back(source);

    auto& highlight = modulation->getHighlightState();
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        highlight.setDefaultModToHighlight(ampEnvelopeSource);
        return;
    }
    // Built elsewhere: the listeners hear of it on the message thread, if the state still exists.
    juce::WeakReference<QXVModulationHighlightState> weak(&highlight);
    juce::MessageManager::callAsync(
        [weak]
        {
            if (auto* state = weak.get())
                state->setDefaultModToHighlight(ampEnvelopeSource);
        });
}

void QXVTessalyMainView::finishModMatrix()
{
    auto& panel = modMatrixView->getPanel();
    auto& listBox = panel.getListBox();
    auto* processor = getProcessorInterface();
    if (auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr)
        buildModMatrixDestinationGroups(listBox.getDestinationMenu(), *graph);
    // The modulator menu falls into the macros, the envelope and slot modulators, and the MIDI sources.
    listBox.getModulatorMenu().separatorSources.insert({3, 40});
    // The panel sits 40 pixels right of the middle, clear of the left bar.
    panel.placementOffset = {40, 0};
    auto& overlay = modMatrixView->getSelectionOverlay();
    overlay.addFreeRectangle({-1, 43, 82, 669});
    overlay.addFreeRectangle(juce::Rectangle<int>(80, 496, 1020, 73).expanded(1));
}

void QXVTessalyMainView::paint(juce::Graphics& g)
{
    // The play page brings its own backdrop; the other pages stand on the plate.
    if (playView->isVisible())
    {
        shadowComposite.handBack();
        return;
    }
    // Opaque to the framework: where the plate lets anything through, the
    // editor's fill it stands on is drawn here first.
    const auto area = getLocalBounds().toFloat();
    const auto paintPlate = [this, area](juce::Graphics& pg, const juce::Component* painting)
    {
        // Taken as it is first drawn, not as the view is built: its decode
        // (and its copy at the likely size) runs on a thread of its own meanwhile.
        if (!background.getSource().isValid())
            background.setSource(QXVEmbeddedImages::get(QXVBinaryData::backplate_dark_png,
                                                        QXVBinaryData::backplate_dark_pngSize));
        background.prepare(pg, area);
        if (!background.isWhollyOpaque())
        {
            const juce::Graphics::ScopedSaveState saved(pg);
            pg.excludeClipRegion(background.getOpaqueBoundsIn(area));
            pg.fillAll(juce::Colour(QXVEditorBase::backgroundColour));
        }
        background.draw(pg, area, painting);
    };
    // Mostly copied from one image that holds the pages' shadows as well (the
    // plate is always the same picture: its file tells it).
    const auto key = static_cast<juce::uint64>(
        reinterpret_cast<juce::pointer_sized_uint>(QXVBinaryData::backplate_dark_png));
    if (!shadowComposite.draw(
            g, [&](juce::Graphics& ig) { paintPlate(ig, nullptr); }, key))
        paintPlate(g, this);
}

void QXVTessalyMainView::componentVisibilityChanged(juce::Component& component)
{
    if (&component == playView.get())
        updateOpacity();
}

void QXVTessalyMainView::updateOpacity()
{
    setOpaque(!playView->isVisible());
}

void QXVTessalyMainView::resized()
{
    QXVMainViewBase::resized();
    topBar.setBounds(0, 0, getWidth(), topBarHeight);
    floatingPresetView.setTopLeftPosition(getWidth() / 2 - floatingPresetView.getWidth() / 2, 0);
    leftBar.setBounds(0, topBarHeight, 90, 675);
    playView->setBounds(getLocalBounds());
    playView->toBack();
    instrumentView->setBounds(93, 44, 994, 452);
    effectPanel->setBounds(93, 44, 994, 452);
    browserView->setBounds(93, 44, 994, 667);
    bottomPanel->setBounds(bottomPanelBounds());
    modulatorPopupView->setBounds(93, 569, 994, 142);
    modulationToolbar.setBounds(80, 496, 1020, 73);
    createUserPackView->setBounds(getLocalBounds());
    onboardingView->setBounds(getLocalBounds());
    highlightOverlay->setBounds(getLocalBounds());
    modMatrixView->setBounds(getLocalBounds());
}

void QXVTessalyMainView::handleMessage(const QXVMessage* message)
{
    QXVMainViewBase::handleMessage(message);
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::OPEN_CREATE_USER_PACK_POPUP)
    {
        _hideAllFloatingPanels(getProcessorInterface());
        createUserPackView->setVisible(true);
    }
    else if (name == QXVMessageNames::SHOW_VIEW)
        showView(static_cast<QXVMainPage::Page>(QXVSettingRules::intValue(message->value1, -1)));
    else if (name == QXVMessageNames::SHOW_EXPLORE_VIEW)
        showView(QXVMainPage::Explore);
    else if (name == QXVMessageNames::LOGOUT_FINISHED_WITH_SUCCESS)
        _showDefaultView();
    repaint();
}

void QXVTessalyMainView::showView(QXVMainPage::Page view)
{
    if (view < 0 || view >= numViews)
        return;
    // What is hidden runs no frame callback: a strip or page going away has
    // its callbacks suspended, one coming back gets them again before it
    // shows (a page that suspends some of its own again does so as it shows).
    const auto setShown = [](juce::Component& component, bool shown)
    {
        if (shown)
        {
            if (!component.isVisible())
            {
                QXVComponent::setFrameCallbacksSuspendedBelow(component, false);
                component.setVisible(true);
            }
            return;
        }
        component.setVisible(false);
        QXVComponent::setFrameCallbacksSuspendedBelow(component, true);
    };
    for (auto* page : pages)
        if (page != nullptr && page != pages[static_cast<size_t>(view)])
            setShown(*page, false);
    if (auto* shownPage = pages[static_cast<size_t>(view)])
        setShown(*shownPage, true);
    setShown(modulationToolbar, view == QXVMainPage::Engine || view == QXVMainPage::Effects);
    setShown(*bottomPanel, view != QXVMainPage::Explore);
    modulatorPopupView->followPage(view);

    auto* processor = getProcessorInterface();
    auto tree = sessionTree(processor);
    if (tree.isValid())
        tree.setProperty(viewKeys().SELECTED_PANEL_ID, view, nullptr);
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::SELECTED_PANEL_ID_CHANGED, {}, {}, {}, {});
}

void QXVTessalyMainView::_showDefaultView()
{
    auto* processor = getProcessorInterface();
    const auto tree = sessionTree(processor);
    const auto& key = viewKeys().SELECTED_PANEL_ID;
    const int view = tree.hasProperty(key)
                         ? validStoredView(processor, tree.getProperty(key), "SELECTED_PANEL_ID")
                         : validStoredView(processor, storedDefaultView(processor), "DEFAULT_VIEW");
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::SHOW_VIEW, view, {}, {}, {});
}

int QXVTessalyMainView::validStoredView(QXVProcessorInterface* processorInterface, const juce::var& stored,
                                        const char* what)
{
    const bool present = !stored.isVoid() && stored.toString().isNotEmpty();
    const int view = QXVSettingRules::intValue(stored, -1);
    if (view >= 0 && view < numViews)
        return view;
    if (present && processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << "Stored " << what << " " << stored.toString()
                                  << " is not one of the pages 0 to 3; the editor opens on the Engine page";
    return 0;
}
