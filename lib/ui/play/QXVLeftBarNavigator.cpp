/*
 * Turns clicks on the page buttons into bus messages and turns page messages back into the state
 * of the bar. A click updates the toggles at once and posts the request; handleMessage passes the
 * page index to showView, which sets the toggles, the macro controls' visibility, the button
 * colours and the availability of the modulation matrix. The toggles are set without notification,
 * so following a message does not post another. The buttons are reached in two orders: from top to
 * bottom for layout, and by view index for page logic.
 */
#include "ui/play/QXVLeftBarNavigator.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/QXVPropertyLabel.h"

#include <QXVBinaryData.h>

namespace
{
// The style's colours on the play page (light text) and on the others.
constexpr juce::uint32 playPalette[4] = {QXVPalette::leftBar::navTextLight, QXVPalette::leftBar::navTextDim,
                                         QXVPalette::leftBar::navTextLight, QXVPalette::leftBar::navTextDim};
// Differs from the play palette only in the first two entries: the colours of an unselected button
// and of the same button under the mouse change places.
constexpr juce::uint32 normalPalette[4] = {QXVPalette::leftBar::navTextDim, QXVPalette::leftBar::navTextLight,
                                           QXVPalette::leftBar::navTextLight,
                                           QXVPalette::leftBar::navTextDim};

// Compares the four colours that setPalette writes, so showView can tell which palette a style
// holds without keeping a flag.
bool hasPalette(const QXVButtonStyleBase& style, const juce::uint32 (&palette)[4])
{
    return style.colourOff.getARGB() == palette[0] && style.colourOffOver.getARGB() == palette[1] &&
           style.colourOn.getARGB() == palette[2] && style.colourOnOver.getARGB() == palette[3];
}

void setPalette(QXVButtonStyleBase& style, const juce::uint32 (&palette)[4])
{
    style.colourOff = juce::Colour(palette[0]);
    style.colourOffOver = juce::Colour(palette[1]);
    style.colourOn = juce::Colour(palette[2]);
    style.colourOnOver = juce::Colour(palette[3]);
}
} // namespace

QXVLeftBarNavigator::QXVLeftBarNavigator(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    getShadow().setDrawingEnabled(false, false);
    setRepaintsOnMouseActivity(false);

    // The reference lets the loop below fill the owning member directly, while viewIndex gives the
    // button's place in viewButtons. Play stands first in the column but has index 3.
    struct Page
    {
        std::unique_ptr<QXVButton>& button;
        const char* text;
        const char* tooltip;
        const char* icon;
        int iconSize;
        int viewIndex;
    };
    const Page pages[] = {
        {playButton, "Play", "Play View", QXVBinaryData::play_view_nav_icon_svg,
         QXVBinaryData::play_view_nav_icon_svgSize, 3},
        {engineButton, "Engine", "Engine View", QXVBinaryData::engine_nav_icon_svg,
         QXVBinaryData::engine_nav_icon_svgSize, 0},
        {effectsButton, "Effects", "Effects View", QXVBinaryData::effects_nav_icon_svg,
         QXVBinaryData::effects_nav_icon_svgSize, 1},
        {exploreButton, "Explore", "Explore View", QXVBinaryData::explore_nav_icon_svg,
         QXVBinaryData::explore_nav_icon_svgSize, 2},
    };
    for (const auto& page : pages)
    {
        page.button = std::make_unique<QXVButton>(processorInterface);
        auto& button = *page.button;
        button.setStyle(navButtonStyle);
        button.setButtonText(page.text);
        setButtonIcon(button, page.icon, static_cast<size_t>(page.iconSize));
        button.setTooltip(page.tooltip);
        // A plain pointer for lookup by view index; the named member keeps ownership.
        viewButtons[static_cast<size_t>(page.viewIndex)] = &button;
    }
    for (int i = 0; i < numViews; ++i)
    {
        auto& button = *viewButtons[static_cast<size_t>(i)];
        button.setClickingTogglesState(false); // toggled only by the bar
        addAndMakeVisible(button);
        // The index is captured by value, so each button keeps its own page number after the loop
        // ends.
        button.onClick = [this, i] { viewButtonClicked(i); };
    }

    // Macro i uses parameter i and modulator i, but its name comes from 3 + i: the first macro
    // reads its name at 3, the last at 6. The help text counts from 1.
    for (int i = 0; i < 4; ++i)
    {
        auto knob = std::make_unique<QXVKnobContainer>(processorInterface);
        knob->setStyle(macroKnobStyle);
        knob->attachToParameter(i);
        knob->representedModulator = i;
        auto& label = knob->getPropertyLabel();
        label.textCase = 0; // the name as the user typed it
        label.attachToProperty(3 + i, "MacroName");
        knob->getValueLabel().setVisible(false);
        label.setVisible(true);
        knob->getKnob().setTooltip(QXVNumberedHelpTexts::getMacroHelpText(juce::String(i + 1)));
        addAndMakeVisible(*knob);
        macroKnobs[static_cast<size_t>(i)] = std::move(knob);
    }
    // The handles are added after the knobs so that they lie above them in the child order;
    // resized places each one over the top of its knob. The knob only points to its handle, which
    // macroDragSources owns.
    for (int i = 0; i < 4; ++i)
    {
        auto handle = std::make_unique<QXVModulationDragSource>(processorInterface);
        handle->getShadow().setDrawingEnabled(true, false);
        handle->getShadow().setStyle(dragHandleShadowStyle);
        handle->setDrawStyle(QXVModulationDragSource::macroStyle);
        handle->setModulationSource(i);
        addAndMakeVisible(*handle);
        macroKnobs[static_cast<size_t>(i)]->sourceHandle = handle.get();
        macroDragSources[static_cast<size_t>(i)] = std::move(handle);
    }
    // Listening starts once the buttons, knobs and handles exist, because showView dereferences
    // them without a check.
    listenForMessage(QXVMessageNames::SHOW_VIEW);
    listenForMessage(QXVMessageNames::SELECTED_PANEL_ID_CHANGED);
}

QXVLeftBarNavigator::~QXVLeftBarNavigator()
{
    unlistenAll();
}

// Without a processor or a message manager the request is dropped silently. An omitted value is
// posted as an empty var.
void QXVLeftBarNavigator::post(const char* name, juce::var value)
{
    auto* processor = getProcessorInterface();
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(name, std::move(value), {}, {}, {});
}

void QXVLeftBarNavigator::viewButtonClicked(int viewIndex)
{
    auto& button = *viewButtons[static_cast<size_t>(viewIndex)];
    // Read before the toggles are cleared below, since afterwards the old state is lost. It keeps
    // a click on the page already selected from being reported as a newly opened view, though the
    // messages are still posted.
    const bool selectedBefore = button.getToggleState();
    // The shadow is raised before the button, so that the button is the last one brought to the
    // front.
    if (button.style != nullptr && button.style->shadow != nullptr)
        button.style->shadow->toFront(false);
    button.toFront(false);
    for (auto* b : viewButtons)
        b->setToggleState(false, juce::dontSendNotification);
    button.setToggleState(true, juce::dontSendNotification);

    const juce::String name = button.getButtonText();
    post(QXVMessageNames::CLOSE_MOD_MATRIX);
    post(QXVMessageNames::SHOW_VIEW, viewIndex);
    if (!selectedBefore)
        if (auto* analytics = getProcessorInterface()->getAnalyticsManager())
            analytics->postEvent("view_opened", nlohmann::json{{"name", name.toStdString()}});
}

void QXVLeftBarNavigator::showView(QXVMainPage::Page viewIndex)
{
    for (auto* b : viewButtons)
        b->setToggleState(false, juce::dontSendNotification);
    // The index comes from a message or the session tree and may lie outside 0 to 3. In that case
    // no button is selected, and the rest of the method treats the page as one other than Play.
    if (viewIndex >= 0 && viewIndex < numViews)
        viewButtons[static_cast<size_t>(viewIndex)]->setToggleState(true, juce::dontSendNotification);

    const bool play = viewIndex == playView;
    for (size_t i = 0; i < macroKnobs.size(); ++i)
    {
        macroKnobs[i]->setVisible(!play);
        macroDragSources[i]->setVisible(!play);
    }
    for (auto* b : viewButtons)
    {
        // Only buttons still in the navigation style are recoloured; one with another look or no
        // style object keeps what it has.
        if (b->styleNumber != navButtonStyle || b->style == nullptr)
            continue;
        auto& style = *b->style;
        // Colours are written and the button repainted only when the palette has to change. Going
        // from Engine to Effects changes nothing here, while going from Engine to Play swaps the
        // palette once. Off the play page, colours that match neither palette are left alone.
        if (play && !hasPalette(style, playPalette))
            setPalette(style, playPalette);
        else if (!play && hasPalette(style, playPalette))
            setPalette(style, normalPalette);
        else
            continue;
        b->repaint();
    }
    if (auto* modulation = getProcessorInterface()->getModulationManager())
        modulation->setModMatrixAvailable(viewIndex == QXVMainPage::Engine ||
                                          viewIndex == QXVMainPage::Effects);
}

void QXVLeftBarNavigator::resized()
{
    // The buttons start at y 8, 73, 138 and 203 and end at 268, which leaves 16 pixels before the
    // first knob at 284. Their width stops 11 pixels short of the bar's edge and is held at 0 in a
    // narrower bar.
    const int width = juce::jmax(0, getWidth() - 11);
    int y = firstButtonY;
    for (auto* button : {playButton.get(), engineButton.get(), effectsButton.get(), exploreButton.get()})
    {
        button->setBounds(0, y, width, buttonHeight);
        y += buttonHeight;
    }
    y = firstKnobY;
    for (size_t i = 0; i < macroKnobs.size(); ++i)
    {
        auto& knob = *macroKnobs[i];
        // Only the position is set: a knob keeps the size it already has, and its bottom decides
        // where the next one starts. The handle is centred on the knob's width and aligned with
        // its top, so it has to be placed after the knob.
        knob.setTopLeftPosition(0, y);
        macroDragSources[i]->setBounds(
            knob.getX() + knob.getWidth() / 2 - QXVModulationDragSource::handleSize / 2, knob.getY(),
            QXVModulationDragSource::handleSize, QXVModulationDragSource::handleSize);
        y = knob.getBottom() + knobGap;
    }
}

void QXVLeftBarNavigator::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::SHOW_VIEW)
    {
        showView(static_cast<QXVMainPage::Page>(static_cast<int>(message->value1)));
        return;
    }
    // The main view reports every page it shows, however it was asked (the
    // cloud status asks for Explore with a message of its own).
    if (message->name != QXVMessageNames::SELECTED_PANEL_ID_CHANGED)
        return;
    auto* processor = getProcessorInterface();
    auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr;
    const auto& key = viewKeys().SELECTED_PANEL_ID;
    // This message serves only as a signal; the page index is read from the session tree. Without
    // a session or the property, the bar stays as it is.
    if (session != nullptr && session->tree.hasProperty(key))
        showView(static_cast<QXVMainPage::Page>(static_cast<int>(session->tree[key])));
}
