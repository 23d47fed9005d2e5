#pragma once

#include "ui/modulation/QXVModulationDragSource.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVKnobContainer.h"

#include <array>
#include <memory>

// The column at the main view's left edge: the four page buttons (Play,
// Engine, Effects, Explore from the top) and below them the four macro knobs
// with their modulation drag handles, hidden while the play page (which has
// its own macros) is shown. A click asks the main view for its page through
// the bus; the buttons follow every page message, whoever posts it, and every
// page the main view reports shown. Message thread.
class QXVLeftBarNavigator : public QXVComponent
{
public:
    static constexpr int numViews = 4;
    static constexpr int playView = QXVMainPage::Play;
    static constexpr QXVButtonLook::Look navButtonStyle = QXVButtonLook::LeftBarNavButton;
    static constexpr QXVKnobLook::Look macroKnobStyle = QXVKnobLook::MacroMini;
    static constexpr int buttonHeight = 65;
    static constexpr int firstButtonY = 8;
    static constexpr int firstKnobY = 284;
    static constexpr int knobGap = 12;
    static constexpr QXVShadowLook::Look dragHandleShadowStyle = QXVShadowLook::ElevationBlack1;

    explicit QXVLeftBarNavigator(QXVProcessorInterface* processorInterface);
    ~QXVLeftBarNavigator() override;

    // The page button of view index 0 engine, 1 effects, 2 explore, 3 play.
    QXVButton& getViewButton(int viewIndex) noexcept { return *viewButtons[static_cast<size_t>(viewIndex)]; }
    QXVKnobContainer& getMacroKnob(int macro) noexcept { return *macroKnobs[static_cast<size_t>(macro)]; }
    QXVModulationDragSource& getMacroDragSource(int macro) noexcept
    {
        return *macroDragSources[static_cast<size_t>(macro)];
    }

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

private:
    void viewButtonClicked(int viewIndex);
    void showView(QXVMainPage::Page viewIndex);
    void post(const char* name, juce::var value = {});

    // Field order is top-to-bottom order.
    std::unique_ptr<QXVButton> playButton, engineButton, effectsButton, exploreButton;
    std::array<QXVButton*, numViews> viewButtons{};
    std::array<std::unique_ptr<QXVKnobContainer>, 4> macroKnobs;
    std::array<std::unique_ptr<QXVModulationDragSource>, 4> macroDragSources;

    JUCE_DECLARE_NON_COPYABLE(QXVLeftBarNavigator)
};
