/*
 * Maps bus messages and clicks on the cross onto two transitions: showModulator() puts a source's
 * view into the popup, closePopup() takes the source away. Both set shownModulator before the
 * visibility changes, because setVisible() derives the stored module number from it. The highlight
 * selection, the quick-view entry and the session property have to agree with shownModulator, so
 * new ways to open or close belong behind these two. Hidden is not the same as closed: a hidden
 * popup may still hold its source, and the handlers treat the two states differently.
 */
#include "ui/modulation/QXVModulatorPopupView.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVMessageNames.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVLooks.h"

#include <algorithm>

namespace
{
constexpr juce::uint32 closeIconColour = 0xfff2f2f5;
constexpr juce::uint32 closeIconHoverColour = 0xffc9c9d2;

// Also turns away numModulationSources, the value shownModulator holds after construction, so
// has_value() alone does not prove that there is a source.
bool isModulationSource(int k) noexcept
{
    return k >= 0 && k < QXVModulatorPopupView::numModulationSources;
}
} // namespace

const char QXVModulatorPopupView::closeIconSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20" fill="none">)"
    R"(<path d="M5 5L10 9.99914L15 5L5 15L10.0004 10L15 15" stroke="white" stroke-linecap="round" )"
    R"(stroke-linejoin="round"/></svg>)";

QXVModulatorPopupView::QXVModulatorPopupView(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    // The popup itself is only a frame: presses land on the content or the cross.
    setInterceptsMouseClicks(false, true);

    listenForMessage(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW);
    listenForMessage(QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::CLOSE_MODULATOR_POPUP);

    closeButton = std::make_unique<QXVButton>(processorInterface);
    closeButton->setStyle(QXVButtonLook::FlatSVG);
    // sizeof counts the terminating zero, which is no part of the SVG text.
    closeButton->style->icon = QXVSvg(closeIconSvg, sizeof(closeIconSvg) - 1);
    closeButton->style->colourOff = juce::Colour(closeIconColour);
    closeButton->style->colourOffOver = juce::Colour(closeIconHoverColour);
    closeButton->setClickingTogglesState(false);
    closeButton->setTooltip("Close Modulator Popup");
    closeButton->onClick = [this] { closePopup(); };
    addAndMakeVisible(*closeButton);
}

// The cross goes before the content view (member order), then the component.
QXVModulatorPopupView::~QXVModulatorPopupView()
{
    // Messages are cut off while the content view and the cross still exist, since the handlers
    // use both.
    unlistenAll();
}

void QXVModulatorPopupView::showModulator(int k)
{
    if (!isModulationSource(k))
        return;
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    // Source 0 sits in module 3 and source 46 in module 49; the other methods undo this with - 3.
    const int moduleNumber = k + 3;
    const int nodeType = graph != nullptr ? graph->getNodeType(moduleNumber) : -1;

    // Must precede setVisible(), which would otherwise store the module of the source shown
    // before.
    shownModulator = k;
    if (contentView != nullptr)
        removeChildComponent(contentView.get());
    // The old view goes as the new one takes its place.
    contentView = createModulatorView(k, moduleNumber, nodeType);
    if (contentView == nullptr)
        return;
    // Behind the cross, which stays in front.
    addAndMakeVisible(*contentView, 0);
    // Needed even when the popup is already open, as this call writes the new source's module
    // number to the session.
    setVisible(true);

    if (auto* modulation = processor != nullptr ? processor->getModulationManager() : nullptr)
        modulation->getHighlightState().setSelectedModulator(k);
    rememberInQuickView(k);
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::MODULATOR_POPUP_OPENED, k, {}, {}, {});
    // A switch of source leaves the popup's size alone, so nothing else would give the new view
    // its bounds.
    resized();
}

void QXVModulatorPopupView::closePopup()
{
    if (!isVisible())
    {
        // Hidden behind the Play page: forget the source quietly, so that the
        // way back to the Engine page does not reopen what was closed.
        if (shownModulator.has_value() && isModulationSource(*shownModulator))
        {
            shownModulator.reset();
            storePopupModule(-1);
        }
        return;
    }
    // Emptied before setVisible(false), which then stores -1; with source 5 still held it would
    // store 8, as for a popup that is merely hidden.
    shownModulator.reset();
    setVisible(false);
    auto* processor = getProcessorInterface();
    if (auto* modulation = processor != nullptr ? processor->getModulationManager() : nullptr)
        modulation->getHighlightState().resetSelectedModulator();
    setQuickViewEntry(-1);
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::MODULATOR_POPUP_CLOSED, {}, {}, {}, {});
}

void QXVModulatorPopupView::setVisible(bool shouldBeVisible)
{
    if (shownModulator.has_value() && isModulationSource(*shownModulator))
        storePopupModule(*shownModulator + 3);
    else
        storePopupModule(shouldBeVisible ? getDefaultModuleNumber() : -1);
    QXVComponent::setVisible(shouldBeVisible);
}

void QXVModulatorPopupView::resized()
{
    if (contentView != nullptr)
        contentView->setBounds(getLocalBounds());
    // In a popup 300 wide the cross starts at x = 277 and ends 3 pixels before the right edge.
    closeButton->setBounds(getWidth() - closeButtonSize - 3, 1, closeButtonSize, closeButtonSize);
}

void QXVModulatorPopupView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW)
    {
        const juce::var& keep = message->value2;
        // A request without value2 counts as one that may toggle the popup closed; the number 1
        // keeps it open.
        const bool keepOpen = !keep.isVoid() && !keep.isUndefined() && static_cast<int>(keep) == 1;
        // A request for the source on show ends here, closed or kept open.
        if (showQuickView(static_cast<int>(message->value1), keepOpen))
            return;
    }
    else if (name == QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED)
        followSwappedNode(static_cast<int>(message->value1), static_cast<int>(message->value2));
    else if (name == QXVMessageNames::PRESET_LOAD_FINISHED)
        followPresetLoad();
    else if (name == QXVMessageNames::CLOSE_MODULATOR_POPUP)
        closePopup();
    handleOtherMessage(*message);
}

void QXVModulatorPopupView::handleOtherMessage(const QXVMessage&) {}

bool QXVModulatorPopupView::showQuickView(int k, bool keepOpen)
{
    if (!isModulationSource(k))
        return false;
    // Visibility is part of the test because a source held by a hidden popup has to be shown, not
    // closed. An empty shownModulator equals no k.
    if (isVisible() && shownModulator == k)
    {
        // The same source again toggles the popup, unless asked to keep it.
        if (!keepOpen)
            closePopup();
        return true;
    }
    // A source kept behind another page is shown again, as any other.
    showModulator(k);
    if (contentView == nullptr)
        return false;
    // "panel_opened" goes to the session's record of the interface, not to the back-end.
    auto* processor = getProcessorInterface();
    if (auto* analytics = processor != nullptr ? processor->getAnalyticsManager() : nullptr)
    {
        const auto id = contentView->getComponentID().isNotEmpty() ? contentView->getComponentID()
                                                                   : contentView->getName();
        analytics->trackInterfaceEvent("panel_opened", nlohmann::json{{"name", id.toStdString()}});
    }
    return false;
}

void QXVModulatorPopupView::followSwappedNode(int oldModule, int newModule)
{
    // A swap from module 5 to 7 concerns the popup when source 2 is held, and source 4 then
    // replaces it. A new module outside the sources is ignored.
    if (!shownModulator.has_value() || *shownModulator != oldModule - 3 || !isModulationSource(newModule - 3))
        return;
    if (isVisible())
        showModulator(newModule - 3);
    else
    {
        // Hidden behind another page: the page switch back reopens the new one.
        shownModulator = newModule - 3;
        // No setVisible() runs on this path, so the property is written directly.
        storePopupModule(newModule);
    }
}

// A preset can make the shown module's group select another member. The group is looked up through
// the module on show, and its present choice is shown instead; a module without a group stays as
// it is.
void QXVModulatorPopupView::followPresetLoad()
{
    if (!isVisible() || !shownModulator.has_value() || !isModulationSource(*shownModulator))
        return;
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (graph == nullptr)
        return;
    const int module = *shownModulator + 3;
    const int group = graph->getNodeProcessorGroup(module);
    if (group < 0 || group == QXVAudioGraphManagerInterface::noProcessorGroup)
        return;
    const int selected = graph->getSelectedModuleOfGroup(group);
    // An unchanged choice is skipped, which spares the content view from being rebuilt.
    if (selected != module && isModulationSource(selected - 3))
        showModulator(selected - 3);
}

// The null undo manager keeps opening and closing the popup out of the undo history.
void QXVModulatorPopupView::storePopupModule(int moduleNumber)
{
    auto* processor = getProcessorInterface();
    if (auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr)
        session->tree.setProperty(juce::Identifier(MOD_POPUP_NODE_ID()), moduleNumber, nullptr);
}

void QXVModulatorPopupView::rememberInQuickView(int k)
{
    auto* processor = getProcessorInterface();
    auto* modulation = processor != nullptr ? processor->getModulationManager() : nullptr;
    if (modulation == nullptr)
        return;
    const auto& listed = modulation->getQuickViewState().quickViewModulators;
    // A source that is not listed leaves the previous entry standing instead of clearing it.
    if (std::find(listed.begin(), listed.end(), k) != listed.end())
        setQuickViewEntry(k);
}

void QXVModulatorPopupView::setQuickViewEntry(int k)
{
    auto* processor = getProcessorInterface();
    if (auto* modulation = processor != nullptr ? processor->getModulationManager() : nullptr)
        modulation->getQuickViewState().shownModulator = k;
}
