#pragma once

// What the effect-view tests share: a real processor with the effect under
// test made slot A's active member, its view made and placed as the rack
// places it, blocks through the whole processor or through the node alone, a
// window for the UI driver, and small event and text helpers.

#include "ui/UiTestSupport.h"

#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "support/NodeRender.h"
#include "support/UiDriver.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/rack/QXVTessalyEffectPanel.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tessaly::test::ui
{
// The processor group of effect slot A.
constexpr int slotAEffectGroup = 9;

// A left-button mouse event at a point of a component.
inline juce::MouseEvent eventAt(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}
inline const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};

// The first line of a control's tooltip.
inline juce::String titleOf(juce::Component& c)
{
    return getControlTooltip(c).upToFirstOccurrenceOf("\n", false, false);
}

// A combo box's items as "text=id", separators as "-".
inline juce::StringArray menuOf(juce::ComboBox& box)
{
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu(), true); it.next();)
    {
        const auto& item = it.getItem();
        items.add(item.isSeparator ? juce::String("-") : item.text + "=" + juce::String(item.itemID));
    }
    return items;
}

// How a test places a view that the factory made.
struct EffectViewPlacing
{
    bool barAndMeters = true; // the sub-preset bar and the two meters, as the rack gives them
    bool connect = true;
    int settleMs = 0; // message loop run after the placing
};

// The factory's view for the node type, given its node number, (the bar and
// meters,) connected and sized as the rack does it, in that order.
template <typename View>
std::unique_ptr<View> makeEffectView(QXVProcessorInterface* p, int type, int module,
                                     EffectViewPlacing placing = {})
{
    auto made = QXVTessalyEffectPanel::_createEffectPanelForType(p, type);
    std::unique_ptr<View> view(dynamic_cast<View*>(made.get()));
    EXPECT_NE(view, nullptr);
    if (view == nullptr)
        return view;
    made.release();
    view->nodeId = module;
    if (placing.barAndMeters)
    {
        view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(p, view.get()));
        view->getInputMeter().setNode(module, false);
        view->getOutputMeter().setNode(module, true);
    }
    if (placing.connect)
        view->connectToNode();
    view->setSize(746, 431);
    if (placing.settleMs > 0)
        runMessageLoopFor(placing.settleMs);
    return view;
}

// A processor of the test's own with one effect made slot A's active member.
class SlotAEffectTest : public ::testing::Test
{
protected:
    // How the newly active effect gets prepared.
    enum class Prepare
    {
        byTheGraph, // it asks on its first block and the graph serves it (the plug-in's way)
        directly    // the test prepares the node itself
    };

    // Prepares the processor, makes the effect of `type` slot A's active
    // member (and unbypasses the slot when asked) and sees its node prepared.
    void useSlotAEffect(int type, double rate, int block, Prepare prepare, bool unbypass)
    {
        instance.processor->setRateAndBufferSizeDetails(rate, block);
        instance.processor->prepareToPlay(rate, block);
        auto& group = *graph().getProcessorGroup(slotAEffectGroup);
        for (int i = 0; i < group.members.size(); ++i)
            if (group.members[i]->nodeType == type)
            {
                group.setActiveSlot(i);
                if (unbypass)
                    group.setBypassed(false);
                module = group.members[i]->moduleNumber;
            }
        ASSERT_GT(module, 0);
        auto* node = graph().getNode(module);
        ASSERT_NE(node, nullptr);
        if (prepare == Prepare::directly)
        {
            if (!node->isPreparedForPlayback())
                node->prepareToPlay(rate, block);
            return;
        }
        for (int round = 0; round < 50 && !node->isPreparedForPlayback(); ++round)
        {
            renderBlocks(1, block);
            runMessageLoopFor(5);
        }
        ASSERT_TRUE(node->isPreparedForPlayback());
    }

    // The driver and its window go first, then the view, then the processor's resources.
    void TearDown() override
    {
        driver.reset();
        window.reset();
        dropView();
        instance.processor->releaseResources();
    }
    virtual void dropView() = 0;

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVAudioGraphManagerInterface& graph() { return *pi()->getAudioGraphManager(); }
    juce::ValueTree state() { return graph().getNodeStateTree(module); }
    QXVParameter& parameter(int row)
    {
        return *pi()->getParameterManager()->getModuleParameters(module)[static_cast<size_t>(row)];
    }

    // Silent blocks through the whole processor.
    void renderBlocks(int count, int block = 64)
    {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
        {
            buffer.clear();
            instance.processor->processBlock(buffer, midi);
        }
    }

    // A mono input through the node alone on this thread (nothing else
    // renders); its left output.
    std::vector<float> renderThroughNode(const std::vector<float>& input, int block = 512)
    {
        return tessaly::test::renderThroughNode(*graph().getNode(module), input, block);
    }

    // Puts the view into a window of its size for the UI driver.
    UiDriver& driveView(juce::Component& view)
    {
        driver.reset();
        window = std::make_unique<juce::Component>();
        window->setSize(746, 431);
        window->addAndMakeVisible(view);
        driver = std::make_unique<UiDriver>(*window);
        return *driver;
    }

    Instance instance;
    int module = -1;
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<UiDriver> driver;
};
} // namespace tessaly::test::ui
