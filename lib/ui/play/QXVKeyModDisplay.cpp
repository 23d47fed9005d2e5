/*
 * Builds six modulation displays for consecutive source numbers and lays them out as one block
 * with joined borders, outer corners and gradient. The constructor gives each display its source
 * and corners, then reads the captions once; after that, messages drive the changes. A mode change
 * or a finished preset load reads the captions again, while a popup message goes through select,
 * which switches the six displays together. The outline built in resized also serves as the
 * shadow's path, so the block casts one shadow.
 */
#include "ui/play/QXVKeyModDisplay.h"

#include "constants/QXVMessageNames.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVLooks.h"

namespace
{
using Corner = QXVSingleModDisplay::Corner;
} // namespace

QXVKeyModDisplay::QXVKeyModDisplay(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(true, false);
    // The four flags of a row stand for top left, bottom left, top right and bottom right.
    // Displays 0 to 2 form the top row and 3 to 5 the bottom row, so display 3, at the bottom
    // left, sets the second flag.
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);
    // Only the grid's four outer corners are rounded, so the six read as one block.
    const std::array<std::array<bool, 4>, 6> corners{{{true, false, false, false},
                                                      {false, false, false, false},
                                                      {false, false, true, false},
                                                      {false, true, false, false},
                                                      {false, false, false, false},
                                                      {false, false, false, true}}};
    for (size_t i = 0; i < displays.size(); ++i)
    {
        auto display = std::make_unique<QXVSingleModDisplay>(processorInterface, 0, true, 21);
        display->setModulator(firstSource + static_cast<int>(i));
        display->corners = corners[i];
        // The preview inside a display has corners of its own, which start square. Which of them
        // are rounded depends on the display's size: the third display rounds its preview's top
        // right unless it is large, the fourth its bottom left only when large.
        auto& preview = display->getPreview().corners;
        preview = {false, false, false, false};
        if (i == 2)
            preview[Corner::topRight] = display->getSize() != QXVSingleModDisplay::large;
        if (i == 3)
            preview[Corner::bottomLeft] = display->getSize() == QXVSingleModDisplay::large;
        if (i == 5)
            preview[Corner::bottomRight] = true;
        addAndMakeVisible(*display);
        displays[i] = std::move(display);
    }
    updateLabels();
    listenForMessage(QXVMessageNames::KEY_MODS_MPE_MODE_CHANGED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::MODULATOR_POPUP_OPENED);
    listenForMessage(QXVMessageNames::MODULATOR_POPUP_CLOSED);
}

QXVKeyModDisplay::~QXVKeyModDisplay()
{
    unlistenAll();
}

bool QXVKeyModDisplay::isMpeMode(QXVProcessorInterface* processorInterface)
{
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    if (graph == nullptr)
        return false;
    // A tree without the property yields a void value, which counts as the standard mode, just as
    // a missing graph does.
    const auto value = graph->getNodeStateTree(synthModule).getProperty("MPEKeyModsActive");
    return !value.isVoid() && static_cast<bool>(value);
}

void QXVKeyModDisplay::updateLabels()
{
    static const char* const mpe[] = {"Key", "Stk", "Gld", "Sld", "Prs", "Lft"};
    static const char* const standard[] = {"Key", "Vel", "PB", "Mod", "Aft", "Off"};
    const bool on = isMpeMode(getProcessorInterface());
    for (size_t i = 0; i < displays.size(); ++i)
        displays[i]->getPreview().setLabel(on ? mpe[i] : standard[i]);
}

void QXVKeyModDisplay::resized()
{
    // At height 60 the top row covers y 0 to 30 and the bottom row starts at 60 - 30 = 30, so they
    // share one pixel line. The columns share one too: 50 wide, but 49 apart.
    const int w = getWidth(), h = getHeight();
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, static_cast<float>(juce::jmax(w - 1, 0)),
                                static_cast<float>(juce::jmax(h - 1, 0)), 8.0f);
    getShadow().setShadowPath(outline);

    // The rows overlap by a pixel at the full height of 60.
    const int top = juce::jmin(h, 31), bottom = juce::jmin(h, 30);
    const int xs[3] = {0, 49, 98}, widths[3] = {50, 50, juce::jmin(w, 50)};
    for (size_t i = 0; i < displays.size(); ++i)
    {
        const bool topRow = i < 3;
        const size_t column = i % 3;
        auto& display = *displays[i];
        display.setBounds(xs[column], topRow ? 0 : h - bottom, widths[column], topRow ? top : bottom);
        // One gradient across the grid: the bottom row's starts above it, at the grid's top.
        const float start = topRow ? 0.0f : -static_cast<float>(top);
        // Gradient positions are relative to each display. At height 60 they run from 0 to 60 in
        // the top row and from -31 to 29 in the bottom row, so both rows change colour at the same
        // rate.
        const float end = topRow ? static_cast<float>(h) : static_cast<float>(h - top);
        display.customOutlineGradient = juce::ColourGradient(juce::Colour(gradientTop), 0.0f, start,
                                                             juce::Colour(gradientBottom), 0.0f, end, false);
        display.hasCustomOutlineGradient = true;
        display.repaint();
    }
}

void QXVKeyModDisplay::select(bool selected)
{
    for (auto* child : getChildren())
    {
        auto* display = dynamic_cast<QXVSingleModDisplay*>(child);
        // Displays already in the wanted state are passed over, so onSelected runs only on a real
        // change to selected. Moving the popup from source 43 to 44 therefore calls nothing here.
        if (display == nullptr || display->selected == selected)
            continue;
        display->selected = selected;
        if (selected && display->onSelected)
            display->onSelected();
        display->applyPopupColours();
    }
}

void QXVKeyModDisplay::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::KEY_MODS_MPE_MODE_CHANGED ||
        message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
    {
        updateLabels();
        return;
    }
    if (message->name == QXVMessageNames::MODULATOR_POPUP_OPENED ||
        message->name == QXVMessageNames::MODULATOR_POPUP_CLOSED)
    {
        // A close message becomes source 0, which matches none of the sources 41 to 46 and so
        // deselects the block. Opening 43 matches the third display and selects all six; opening a
        // source outside the grid deselects them.
        const int source =
            message->name == QXVMessageNames::MODULATOR_POPUP_OPENED ? static_cast<int>(message->value1) : 0;
        bool ours = false;
        for (auto& display : displays)
            ours = ours || display->getModulator() == source;
        select(ours);
    }
}
