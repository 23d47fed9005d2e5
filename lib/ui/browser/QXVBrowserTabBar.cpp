/*
 * Builds and paints the browser's three tabs and keeps one of them selected. A click changes no
 * toggle state by itself: the tab posts a message with its index, and the bar, which listens for
 * that message, sets the toggle states and repaints. Those button states are the only record of
 * the selection, read back by painting, iconColour and getSelectedIndex. A tab needs setTabIndex
 * after construction, because that call creates its meter and supplies its text and icon.
 */
#include "QXVBrowserTabBar.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "constants/QXVViewColours.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

namespace
{
// iconSize is the byte length of the SVG data; left and right name the two sources handed to the
// meter.
struct TabInfo
{
    const char* text;
    const char* tooltip;
    const char* icon;
    int iconSize;
    const char* left;
    const char* right;
};

// Returns null outside 0 to 2, which covers a tab's initial index of -1, so callers must test the
// result.
const TabInfo* tabInfo(int index)
{
    using namespace QXVBinaryData;
    static const TabInfo tabs[] = {
        {"Sounds", "View Sounds", Sounds_Tab_Icon_svg, Sounds_Tab_Icon_svgSize, "PREVIEW_SOUNDS_LEFT",
         "PREVIEW_SOUNDS_RIGHT"},
        {"Wavetables", "View Wavetables", Wavetables_Tab_Icon_svg, Wavetables_Tab_Icon_svgSize,
         "PREVIEW_WAVETABLES_LEFT", "PREVIEW_WAVETABLES_RIGHT"},
        {"Presets", "View Presets", Presets_Tab_Icon_svg, Presets_Tab_Icon_svgSize, "PREVIEW_PRESETS_LEFT",
         "PREVIEW_PRESETS_RIGHT"},
    };
    return index >= 0 && index <= 2 ? &tabs[index] : nullptr;
}

// Walks from the component up to the root; one disabled ancestor is enough to give false.
bool isEnabledWithParents(const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return false;
    return true;
}
} // namespace

QXVBrowserTab::QXVBrowserTab(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(QXVButtonLook::InstrumentTabButton);
    // The button must not toggle itself, or a click would change the selection before the bar has
    // handled the message.
    button->setClickingTogglesState(false);
    button->onStateChange = [this] { repaint(); };
    // The lambda captures only this, so the member is reached through this-> rather than through
    // the constructor parameter of the same name. With no message manager a click does nothing.
    button->onClick = [this]
    {
        if (this->processorInterface != nullptr)
            if (auto* bus = this->processorInterface->getMessageManager())
                bus->postMessage(juce::String(QXVMessageNames::BROWSER_VIEW_TAB_CLICKED), tabIndex, {}, {},
                                 {});
    };
    addAndMakeVisible(*button);
}

QXVBrowserTab::~QXVBrowserTab()
{
    meter.reset();
    button.reset();
}

// Calling this again replaces the meter, while an index without table data leaves the previous
// text, tooltip and icon in place.
void QXVBrowserTab::setTabIndex(int index)
{
    tabIndex = index;
    meter = std::make_unique<QXVInstrumentTabMeter>(processorInterface);
    addAndMakeVisible(*meter);
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    auto* previewNode = graph != nullptr ? graph->getNode(previewModule) : nullptr;
    if (const auto* info = tabInfo(index))
    {
        button->setButtonText(info->text);
        button->setTooltip(info->tooltip);
        icon.setData(info->icon, static_cast<size_t>(info->iconSize));
        meter->setMeterSources(previewNode, info->left, info->right);
        meter->setCallVBlankCallback(true);
    }
    icon.setColour(QXVPalette::grey2);
    // The new meter has no bounds yet, so the layout is run by hand instead of waiting for a size
    // change.
    resized();
}

juce::Colour QXVBrowserTab::iconColour() const
{
    const bool lit = button->getToggleState() || button->isOver();
    auto colour = juce::Colour(lit ? QXVPalette::browserTabBar::lit : QXVPalette::browserTabBar::unlit);
    // withAlpha replaces the alpha rather than scaling it; 0xbf is 191 of 255, about 75 percent.
    if (!isEnabledWithParents(*button))
        colour = colour.withAlpha(static_cast<juce::uint8>(0xbf));
    return colour;
}

void QXVBrowserTab::resized()
{
    const int w = getWidth();
    button->setBounds(0, 0, w, 32);
    // The meter exists only after setTabIndex. At a width of 144 it spans x 128 to 138, leaving 6
    // pixels at the right.
    if (meter != nullptr)
        meter->setBounds(w - 16, 8, 10, 15);
}

void QXVBrowserTab::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const bool selected = button->getToggleState();
    if (selected)
    {
        // Children paint after their parent, so the meter has the matching background before its
        // own turn in this pass.
        if (meter != nullptr)
            meter->backgroundColour = QXVPalette::grey9;
        juce::Path path;
        // The half-pixel inset keeps the 1-pixel stroke inside the bounds. Only the top corners
        // are rounded, so the tab meets the line below it squarely.
        path.addRoundedRectangle(0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), juce::jmax(h - 1.0f, 0.0f), 9.0f,
                                 9.0f, true, true, false, false);
        g.setGradientFill(juce::ColourGradient::vertical(QXVPalette::grey6, 0.0f, QXVPalette::grey8, h));
        g.fillPath(path);
        g.setColour(QXVPalette::grey7);
        g.strokePath(path, juce::PathStrokeType(1.0f));
        g.setColour(QXVPalette::violet2);
        // The line is centred on the bottom edge, so only its upper half lies inside the tab: 2 of
        // 4 pixels here, 1 of 2 when unselected.
        g.drawLine(0.0f, h, w, h, 4.0f);
    }
    else
    {
        if (meter != nullptr)
            meter->backgroundColour = QXVPalette::grey7;
        g.setColour(QXVPalette::grey4);
        g.drawLine(0.0f, h, w, h, 2.0f);
    }
    icon.setColour(iconColour());
    const auto centre = getIconCentre();
    // The rectangle's middle is the icon centre, as 18 - 10000 + 20000 / 2 = 18, so centring
    // places the icon on that point.
    icon.drawAt(g, {centre.x - 10000.0f, centre.y - 10000.0f, 20000.0f, 20000.0f},
                juce::Justification::centred);
}

QXVBrowserTabBar::QXVBrowserTabBar(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    const auto make = [&](int index)
    {
        auto tab = std::make_unique<QXVBrowserTab>(processorInterface);
        tab->setTabIndex(index);
        addAndMakeVisible(*tab);
        return tab;
    };
    soundsTab = make(0);
    wavetablesTab = make(1);
    presetsTab = make(2);
    soundsTab->getButton().setToggleState(true, juce::dontSendNotification);
    // Listening starts last, when all three tabs exist, because handleMessage dereferences them.
    listenForMessage(juce::String(QXVMessageNames::BROWSER_VIEW_TAB_CLICKED));
}

QXVBrowserTabBar::~QXVBrowserTabBar()
{
    // Stops messages before the tabs go, since the handler would otherwise reach null pointers.
    unlistenAll();
    presetsTab.reset();
    wavetablesTab.reset();
    soundsTab.reset();
}

QXVBrowserTab& QXVBrowserTabBar::getTab(int index) noexcept
{
    // Any index other than 0 or 1 yields the presets tab, so callers check the range first.
    return index == 0 ? *soundsTab : index == 1 ? *wavetablesTab : *presetsTab;
}

int QXVBrowserTabBar::getSelectedIndex() const
{
    for (int i = 0; i < 3; ++i)
        if (const_cast<QXVBrowserTabBar*>(this)->getTab(i).getButton().getToggleState())
            return i;
    return -1;
}

void QXVBrowserTabBar::handleMessage(const QXVMessage* message)
{
    if (message == nullptr || message->name != juce::String(QXVMessageNames::BROWSER_VIEW_TAB_CLICKED))
        return;
    const int index = static_cast<int>(message->value1);
    // An index out of range keeps the current selection. For index 1 the loop sets off, on, off,
    // so exactly one tab ends up on.
    if (index >= 0 && index <= 2)
        for (int i = 0; i < 3; ++i)
            getTab(i).getButton().setToggleState(i == index, juce::dontSendNotification);
    repaint();
    // Setting the state without notification does not run onStateChange, so each tab is repainted
    // explicitly.
    for (int i = 0; i < 3; ++i)
        getTab(i).repaint();
}

void QXVBrowserTabBar::resized()
{
    // The screen order is the reverse of the index order. Each step is 144 + 20 = 164, so the row
    // ends at 328 + 144 = 472.
    presetsTab->setBounds(0, 0, 144, 32);
    wavetablesTab->setBounds(164, 0, 144, 32);
    soundsTab->setBounds(328, 0, 144, 32);
}
