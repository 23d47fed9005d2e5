/*
 * Switches one area between the two filter panels, the FM and AM page and the mixer, and keeps the
 * filters' routing in step with the synth's state. A tab message drives the switch: handleMessage
 * shows or hides the children, builds a missing page and stores the tab in the session tree, and
 * the constructor posts the same message to restore the stored tab. The routing is one boolean in
 * the synth's state tree, mirrored into the two toggles and into both panels. It is read at
 * construction and after a preset load, and written by a click.
 */
#include "QXVFilterModArea.h"

#include "ui/toolkit/QXVEmbeddedImages.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVShadowCover.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/instrument/QXVAMFMView.h"
#include "ui/instrument/QXVFilterPanel.h"
#include "ui/instrument/QXVInstrumentTabBar.h"
#include "ui/instrument/QXVMixerPanel.h"
#include "ui/toolkit/QXVButton.h"

#include <QXVBinaryData.h>

#include <cmath>

namespace
{
// Gives an invalid tree when a service is missing. Reading a property from it yields the caller's
// default, and the writers check isValid() first.
juce::ValueTree sessionTree(QXVProcessorInterface* processorInterface)
{
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    return session != nullptr ? session->tree : juce::ValueTree();
}

juce::ValueTree synthState(QXVProcessorInterface* processorInterface)
{
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    return graph != nullptr ? graph->getNodeStateTree(QXVFilterModArea::synthModule) : juce::ValueTree();
}

int intOf(const juce::var& value, int fallback)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return static_cast<int>(value);
    if (value.isDouble())
    {
        const double d = static_cast<double>(value);
        return std::isfinite(d) ? static_cast<int>(juce::jlimit(-1.0e6, 1.0e6, d)) : fallback;
    }
    return fallback;
}

// Null means that no event is sent for the tab.
const char* analyticsNameOf(int tab)
{
    switch (tab)
    {
    case 3:
        return "Filters";
    case 4:
        return "FM";
    case 5:
        return "Mixer";
    default:
        return nullptr;
    }
}
} // namespace

int QXVFilterModArea::storedProcessingTab(QXVProcessorInterface* processorInterface)
{
    const auto stored =
        sessionTree(processorInterface).getProperty(viewKeys().INSTRUMENT_VIEW_SELECTED_TAB_FILTER_MOD);
    const int tab = intOf(stored, 3);
    return tab >= 3 && tab <= 5 ? tab : 3;
}

QXVFilterModArea::QXVFilterModArea(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setName("Filters");
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);
    backplate.setSource(QXVEmbeddedImages::get(QXVBinaryData::Filter_Panel_Backplate_png,
                                               QXVBinaryData::Filter_Panel_Backplate_pngSize));

    filterPanel1 = std::make_unique<QXVFilterPanel>(processorInterface);
    addAndMakeVisible(*filterPanel1);
    filterPanel2 = std::make_unique<QXVFilterPanel>(processorInterface);
    addAndMakeVisible(*filterPanel2);
    // Needed both ways: each panel repaints its sibling when its power or sources change, and
    // panel 2 reads panel 1's toggles to draw its inputs.
    filterPanel1->setSiblingPanel(filterPanel2.get());
    filterPanel2->setSiblingPanel(filterPanel1.get());
    filterPanel1->setFilterIndex(1);
    filterPanel2->setFilterIndex(2);

    const auto makeRoutingButton = [this, processorInterface](const char* text)
    {
        auto button = std::make_unique<QXVButton>(processorInterface);
        button->setStyle(QXVButtonLook::TextOne);
        button->setButtonText(text);
        if (auto* style = button->style.get())
        {
            style->font = QXVFonts::inter10();
            style->colourOn = QXVPalette::violet2;
            style->colourOnOver = QXVPalette::violet1;
        }
        // The handler sets both toggles itself.
        button->setClickingTogglesState(false);
        // The handler gets the button's address to tell which of the two was pressed.
        auto* raw = button.get();
        button->onClick = [this, raw] { _onRoutingButtonClicked(raw); };
        addAndMakeVisible(*button);
        return button;
    };
    seriesButton = makeRoutingButton("Series");
    parallelButton = makeRoutingButton("Parallel");

    // Listening starts once the panels and routing buttons exist, because handleMessage uses them
    // without a null check. The post comes after it so that the area can receive its own message.
    listenForMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    if (auto* bus = processorInterface != nullptr ? processorInterface->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED,
                         storedProcessingTab(processorInterface), {}, {}, {});

    applyRoutingProperty();
    const auto& texts = QXVEffectHelpTexts::filter();
    seriesButton->setTooltip(texts.seriesRouting);
    parallelButton->setTooltip(texts.parallelRouting);
    // Kept last, as resized() places the panels and buttons unchecked.
    setSize(286, 406);
}

QXVFilterModArea::~QXVFilterModArea()
{
    // The handlers capture this, so they are cleared before the children go.
    seriesButton->onClick = nullptr;
    parallelButton->onClick = nullptr;
    parallelButton.reset();
    seriesButton.reset();
    mixerPanel.reset();
    amfmView.reset();
    filterPanel2.reset();
    filterPanel1.reset();
}

juce::String QXVFilterModArea::getTitle() const
{
    return QXVInstrumentTab::textOf(processingTab);
}

// A missing property, or one that is no number, reads as series.
bool QXVFilterModArea::readParallel() const
{
    const auto value = synthState(getProcessorInterface()).getProperty("VoiceFiltersParallel", false);
    return value.isBool() || value.isInt() || value.isInt64() || value.isDouble() ? static_cast<bool>(value)
                                                                                  : false;
}

// Pulls the stored routing into the view. The toggles are set without notification, so following
// the property never looks like a click.
void QXVFilterModArea::applyRoutingProperty()
{
    const bool parallel = readParallel();
    parallelButton->setToggleState(parallel, juce::dontSendNotification);
    seriesButton->setToggleState(!parallel, juce::dontSendNotification);
    // The panels draw filter 1's inputs on filter 2 only in series: they follow the stored routing.
    for (auto* panel : {filterPanel1.get(), filterPanel2.get()})
        if (panel->parallelRouting != parallel)
        {
            panel->parallelRouting = parallel;
            panel->repaint();
        }
}

// Derives both toggles from which button was pressed rather than flipping them, so pressing
// "Series" twice leaves series on and exactly one toggle is lit.
void QXVFilterModArea::_onRoutingButtonClicked(QXVButton* clicked)
{
    const bool parallel = clicked == parallelButton.get();
    parallelButton->setToggleState(parallel, juce::dontSendNotification);
    seriesButton->setToggleState(!parallel, juce::dontSendNotification);
    if (auto state = synthState(getProcessorInterface()); state.isValid())
        state.setProperty("VoiceFiltersParallel", parallel, nullptr);
    for (auto* panel : {filterPanel1.get(), filterPanel2.get()})
        if (panel->parallelRouting != parallel)
        {
            panel->parallelRouting = parallel;
            panel->repaint();
        }
}

void QXVFilterModArea::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
    {
        applyRoutingProperty();
        return;
    }
    if (message->name != QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED)
        return;
    const int v = intOf(message->value1, 0);
    // Limits the tab to 0 to 5: -1 becomes 0 and 9 becomes 5. Tabs 0 to 2 then return below and
    // leave the shown page and the stored tab as they are.
    const int n = v < 0 ? 0 : (v >= 5 ? 5 : v);
    auto tree = sessionTree(getProcessorInterface());
    const auto& key = viewKeys().INSTRUMENT_VIEW_SELECTED_TAB_FILTER_MOD;
    // Read before the new tab is stored further down, so that the two can be compared for the
    // analytics event.
    const int p = intOf(tree.getProperty(key), 3);
    if (n < 3)
        return;
    const bool filters = n == 3;
    for (juce::Component* c : {static_cast<juce::Component*>(filterPanel1.get()),
                               static_cast<juce::Component*>(filterPanel2.get()),
                               static_cast<juce::Component*>(seriesButton.get()),
                               static_cast<juce::Component*>(parallelButton.get())})
        c->setVisible(filters);
    if (showBackplate != filters)
    {
        showBackplate = filters;
        repaint();
    }
    // Only the wanted page is built. The other may still be null, hence the checks before the
    // visibility is set.
    if (n == 4)
        getAMFMView();
    else if (n == 5)
        getMixerPanel();
    if (amfmView != nullptr)
        amfmView->setVisible(n == 4);
    if (mixerPanel != nullptr)
        mixerPanel->setVisible(n == 5);
    processingTab = n;
    if (tree.isValid())
        tree.setProperty(key, n, nullptr);
    // Choosing the stored tab again sends no event, and neither does the constructor's message
    // when it repeats a valid stored tab.
    if (n != p)
        if (const char* name = analyticsNameOf(n))
            if (auto* analytics = getProcessorInterface() != nullptr
                                      ? getProcessorInterface()->getAnalyticsManager()
                                      : nullptr)
                analytics->trackInterfaceEvent("panel_opened", {{"name", name}});
}

void QXVFilterModArea::paint(juce::Graphics& g)
{
    ++paintCount;
    if (showBackplate)
        backplate.draw(g, getLocalBounds().toFloat(), this);
}

void QXVFilterModArea::resized()
{
    const int w = getWidth(), h = getHeight();
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 8.0f);
    getShadow().setShadowPath(outline);
    QXVShadowCover::setCoveredArea(*this, getLocalBounds()); // the opaque plate
    // At 286 x 406 each button is 143 x 24 and starts at y = 382, just where filter panel 2 ends
    // (190 + 192). Panel 1 ends at 191, so the panels share one pixel row.
    const int bh = juce::jmin(h, 24), bw = juce::jmin(w, w / 2);
    seriesButton->setBounds(0, h - bh, bw, bh);
    parallelButton->setBounds(w - bw, h - bh, bw, bh);
    filterPanel1->setBounds(0, 0, 286, 191);
    filterPanel2->setBounds(0, 190, 286, 192);
    // A page built later is laid out by addLatePage instead.
    for (auto* page :
         {static_cast<juce::Component*>(amfmView.get()), static_cast<juce::Component*>(mixerPanel.get())})
        if (page != nullptr)
            page->setBounds(0, 0, w, h);
}

QXVAMFMView& QXVFilterModArea::getAMFMView()
{
    if (amfmView == nullptr)
    {
        amfmView = std::make_unique<QXVAMFMView>(getProcessorInterface());
        addLatePage(*amfmView);
    }
    return *amfmView;
}

QXVMixerPanel& QXVFilterModArea::getMixerPanel()
{
    if (mixerPanel == nullptr)
    {
        // Assigned before addLatePage runs, which recognises the mixer by comparing the page with
        // this pointer.
        mixerPanel = std::make_unique<QXVMixerPanel>(getProcessorInterface());
        addLatePage(*mixerPanel);
    }
    return *mixerPanel;
}

// Inserts a page at a fixed depth whichever is built first. With the constructor's children at 0
// to 3, the first page goes to 4. A mixer built after the FM and AM page goes to 5; built before
// it, the mixer is pushed from 4 to 5 when the other page is inserted.
void QXVFilterModArea::addLatePage(juce::Component& page)
{
    // The z-order of the area built with all its pages: the filters, the
    // routing buttons, the FM and AM page, then the mixer.
    int index = getIndexOfChildComponent(parallelButton.get()) + 1;
    if (&page == mixerPanel.get() && amfmView != nullptr)
        index = juce::jmax(index, getIndexOfChildComponent(amfmView.get()) + 1);
    // Added without being shown: handleMessage decides on visibility, so a page merely asked for
    // through its getter stays hidden.
    addChildComponent(page, index);
    page.setBounds(getLocalBounds());
    // As suspended as the area itself (a hidden page of the editor is).
    setFrameCallbacksSuspendedBelow(page, isFrameCallbackSuspended());
}
