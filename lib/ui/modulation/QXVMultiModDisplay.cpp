/*
 * Builds a fixed row of modulator tiles and ties each one to a processor group. The constructor
 * creates the tiles and rounds the ends of the row; setDisplayGroup() later fills a tile's
 * dropdown and lets the tile read the group's selected member; resized() shares out the width. A
 * tile follows no group until it is bound, as its refreshFromGroup() does nothing without a group
 * id.
 */
#include "ui/modulation/QXVMultiModDisplay.h"

#include "constants/QXVNodeStateIds.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVLooks.h"

QXVMultiModDisplay::QXVMultiModDisplay(QXVProcessorInterface* processorInterface, int count,
                                       QXVMultiModDisplayConfig configuration)
    : QXVComponent(processorInterface), displayCount(juce::jmax(0, count)), config(configuration)
{
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);
    using Corner = QXVSingleModDisplay::Corner;
    for (int i = 0; i < displayCount; ++i)
    {
        auto display = std::make_unique<QXVSingleModDisplay>(processorInterface, 1, false, config.menuX);
        // The callback holds the row and an index, never the tile itself.
        display->onPopupOpened = [this, i]
        {
            // The vector is shorter than the row while the constructor fills it and the destructor
            // empties it, so the index is checked at each call.
            if (i >= 0 && i < static_cast<int>(displays.size()) &&
                displays[static_cast<size_t>(i)] != nullptr)
                displays[static_cast<size_t>(i)]->toFront(false);
        };
        display->setSlotNumber(i + 1);
        display->corners = {false, false, false, false};
        display->getPreview().corners = {false, false, false, false};
        display->drawOutline = config.drawOutlines;
        addAndMakeVisible(*display);
        displays.push_back(std::move(display));
    }
    // The tiles start square so that neighbours meet flush; now the ends are rounded. With a
    // single tile, front and back are the same and it gets all four corners. A preview lies at the
    // bottom of its tile, so it needs the lower corners alone.
    if (config.roundOuterCorners && displayCount > 0)
    {
        auto& first = *displays.front();
        first.corners[Corner::topLeft] = first.corners[Corner::bottomLeft] = true;
        first.getPreview().corners[Corner::bottomLeft] = true;
        auto& last = *displays.back();
        last.corners[Corner::topRight] = last.corners[Corner::bottomRight] = true;
        last.getPreview().corners[Corner::bottomRight] = true;
    }
}

QXVMultiModDisplay::~QXVMultiModDisplay()
{
    // Last created first.
    while (!displays.empty())
        displays.pop_back();
}

juce::String QXVMultiModDisplay::memberName(int moduleNumber)
{
    const auto name = juce::String::fromUTF8(moduleDisplayNameForNumber(moduleNumber).toRawUTF8());
    const int blank = name.indexOfChar(' ');
    return blank >= 0 ? name.substring(0, blank) : name;
}

void QXVMultiModDisplay::setDisplayGroup(int displayIndex, int groupIndex)
{
    auto& display = *displays[static_cast<size_t>(displayIndex)];
    if (display.groupId == groupIndex)
        return;
    ++groupBinds;
    // Set before refreshFromGroup(), which finds the group through this id.
    display.groupId = groupIndex;
    auto& box = display.getDropdown().getDropdownBase();
    box.clear(juce::dontSendNotification);
    auto* graph = getProcessorInterface()->getAudioGraphManager();
    if (auto* group = graph != nullptr ? graph->getProcessorGroup(groupIndex) : nullptr)
        for (int k = 0; k < group->members.size(); ++k)
        {
            auto* member = group->members.getUnchecked(k);
            const auto name = memberName(member != nullptr ? member->moduleNumber : 176);
            // JUCE reserves item id 0 for no selection, so member 0 gets id 1; the tile's
            // _moveModulations() relies on the same offset.
            if (name.isNotEmpty())
                box.addItem(name, k + 1);
        }
    display.getDropdown().setVisible(true);
    display.refreshFromGroup();
    display.repaint();
}

void QXVMultiModDisplay::resized()
{
    const int width = getWidth(), height = getHeight();
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, static_cast<float>(juce::jmax(width - 1, 0)),
                                static_cast<float>(juce::jmax(height - 1, 0)), 8.0f);
    getShadow().setShadowPath(outline);
    const int n = getNumDisplays();
    // An empty row has to leave before n divides the width.
    if (n == 0)
        return;
    const float exact = static_cast<float>(width - config.spacing * (n - 1)) / static_cast<float>(n);
    const int w = juce::roundToIntAccurate(static_cast<double>(exact));
    int x = 0;
    for (int i = 0; i < n; ++i)
    {
        // For 300 pixels, 4 tiles and spacing 2, 73.5 rounds to w = 74; the tiles start at 0, 76,
        // 152 and 228, and the last is cut to the 72 pixels left.
        const int cut = juce::jlimit(0, juce::jmax(0, w), width - x);
        displays[static_cast<size_t>(i)]->setBounds(x, 0, juce::jmax(0, cut), height);
        x += w + config.spacing;
    }
}
