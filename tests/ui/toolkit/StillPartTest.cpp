// A knob face keeps the parts of it that a value change does not move as an
// image of device pixels: a value change paints only the turning parts over
// it, and the picture is the one a plain paint of every part gives, at scale
// 1 and 2, bright and dimmed; the image follows a change of size or scale.

#include "ui/UiTestSupport.h"

#include "managers/modulation/QXVParameterManager.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVRotaryKnobs.h"
#include "ui/toolkit/QXVStillPart.h"

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
struct Panel : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff2a3038)); }
};

struct LookCase
{
    QXVKnobLook::Look look;
    const char* name;
};

const LookCase lookCases[] = {
    {QXVKnobLook::MacroSmall, "MacroSmall"},         {QXVKnobLook::MacroLarge, "MacroLarge"},
    {QXVKnobLook::MacroMini, "MacroMini"},           {QXVKnobLook::Gear, "Gear"},
    {QXVKnobLook::LightSteelMini, "LightSteelMini"}, {QXVKnobLook::DarkSteelMini, "DarkSteelMini"},
};

// The still parts of whichever face the look has.
std::vector<const QXVStillPart*> stillPartsOf(QXVKnobLayerBase* face)
{
    if (auto* steel = dynamic_cast<QXVRotarySteelMiniKnob*>(face))
        return {&steel->still, &steel->edges};
    if (auto* macro = dynamic_cast<QXVRotaryMacroKnob*>(face))
        return {&macro->still};
    if (auto* gear = dynamic_cast<QXVRotaryGearKnob*>(face))
        return {&gear->still};
    return {};
}

class StillPartTest : public ::testing::TestWithParam<LookCase>
{
protected:
    void SetUp() override
    {
        index = parameterShapes().modulatable;
        p = instance.processor->getParameterManager()->getParameter(index);
        p->setValue(0.2f);
        panel.setBounds(0, 0, 260, 200);
        container = std::make_unique<QXVKnobContainer>(instance.processor.get());
        container->setStyle(GetParam().look);
        container->attachToParameter(index);
        container->setTopLeftPosition(10, 10);
        panel.addAndMakeVisible(*container);
    }
    void TearDown() override { container.reset(); }

    QXVRotaryKnobLayerGroup* group()
    {
        return dynamic_cast<QXVRotaryKnobLayerGroup*>(container->getKnob().getLayerGroup());
    }
    juce::Image snapshot(float scale)
    {
        return panel.createComponentSnapshot(panel.getLocalBounds(), true, scale);
    }
    juce::Image plainSnapshot(float scale)
    {
        const QXVStillPart::ScopedPaintDirectlyForTesting plain;
        // The container's own buffer and the rings' copy hold the face as last painted.
        container->repaint();
        group()->repaintAllLayers();
        auto image = snapshot(scale);
        group()->repaintAllLayers();
        return image;
    }
    void setValue(float v)
    {
        container->getKnob().setValue(container->getKnob().proportionOfLengthToValue(v),
                                      juce::sendNotificationSync);
    }
    // The pixels that differ by more than 3 in a channel.
    static int differing(const juce::Image& a, const juce::Image& b, const juce::String& dumpName)
    {
        if (auto dir = juce::SystemStats::getEnvironmentVariable("STILL_PART_DUMP", {}); dir.isNotEmpty())
            for (const auto& [image, suffix] : {std::pair{&a, "kept"}, std::pair{&b, "plain"}})
            {
                juce::FileOutputStream out(juce::File(dir).getChildFile(dumpName + "-" + suffix + ".png"));
                out.setPosition(0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream(*image, out);
            }
        return countDifferingPixels(a, b, 3);
    }

    ScopedTestFolders folders;
    Instance instance;
    int index = -1;
    QXVParameter* p = nullptr;
    Panel panel;
    std::unique_ptr<QXVKnobContainer> container;
};

TEST_P(StillPartTest, AValueChangeDrawsTheKeptPartsAsAPlainPaintDoes)
{
    ASSERT_NE(group(), nullptr);
    const auto parts = stillPartsOf(group()->knob);
    ASSERT_FALSE(parts.empty()) << "the look's face keeps no still part";
    for (const float scale : {1.0f, 2.0f})
    {
        const juce::String name = juce::String(GetParam().name) + "-x" + juce::String(scale, 0);
        setValue(0.3f);
        const auto before = snapshot(scale);
        std::vector<int> renders;
        for (auto* part : parts)
            renders.push_back(part->getRenderCount());
        setValue(0.8f);
        const auto kept = snapshot(scale);
        for (size_t i = 0; i < parts.size(); ++i)
            EXPECT_EQ(parts[i]->getRenderCount(), renders[i])
                << name << ": a value change renders no still part";
        EXPECT_GT(countDifferingPixels(kept, before), 20) << name << ": the face turned";
        EXPECT_EQ(differing(kept, plainSnapshot(scale), name), 0) << name;
    }
    // Dimmed as a disabled panel is: the face is painted through its fading
    // layers and still matches.
    container->setEnabled(false);
    for (const float scale : {1.0f, 2.0f})
    {
        setValue(0.55f);
        const juce::String name = juce::String(GetParam().name) + "-dimmed-x" + juce::String(scale, 0);
        EXPECT_EQ(differing(snapshot(scale), plainSnapshot(scale), name), 0) << name;
    }
}

TEST_P(StillPartTest, TheKeptImageFollowsTheScaleAndTheSize)
{
    ASSERT_NE(group(), nullptr);
    const auto parts = stillPartsOf(group()->knob);
    ASSERT_FALSE(parts.empty());
    snapshot(1.0f);
    const int first = parts.front()->getRenderCount();
    EXPECT_GE(first, 1);
    snapshot(1.0f);
    group()->repaintAllLayers();
    snapshot(1.0f);
    EXPECT_EQ(parts.front()->getRenderCount(), first) << "kept while nothing it depends on changed";
    group()->repaintAllLayers();
    snapshot(2.0f);
    EXPECT_EQ(parts.front()->getRenderCount(), first + 1) << "rendered again at a new scale";
    // A scale the image cannot land on whole pixels at: painted as before.
    const int direct = parts.front()->getDirectPaintCount();
    group()->repaintAllLayers();
    snapshot(1.5f);
    EXPECT_GT(parts.front()->getDirectPaintCount(), direct);
}

INSTANTIATE_TEST_SUITE_P(Looks, StillPartTest, ::testing::ValuesIn(lookCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
