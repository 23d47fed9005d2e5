/*
 * Runs two macro groups against a bare view state instead of a whole play view: the test calls
 * their mouse handlers itself and makes them paint by taking snapshots. What the groups share is
 * the state's active pad number, where 0 means neither and 1 or 2 names a group. A group takes up
 * a change of that number as it paints, so a snapshot has to come before a check of isActive or of
 * the text colours. Values flow from the macro nodes and parameters into labels and readouts, and
 * a typed value flows back to the host as a gesture.
 */
#include "ui/UiTestSupport.h"

#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/play/QXVPlayViewInterface.h"
#include "ui/play/QXVTessalyPlayViewMacroGroup.h"

#include <algorithm>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// A group whose pointer the test decides.
struct ShownGroup : QXVTessalyPlayViewMacroGroup
{
    using QXVTessalyPlayViewMacroGroup::QXVTessalyPlayViewMacroGroup;
    // While this is false a snapshot leaves the active pad alone; once set, the next paint acts as
    // if the pointer were over the group.
    bool pointerInside = false;
    bool isPointerInGroup() const override { return pointerInside; }
};

class PlayViewMacroGroupTest : public ::testing::Test
{
protected:
    // Group numbers count from 1 and the arrays from 0, so groups[0] is group 1. No parent lays
    // the groups out, so the size is set here; the positions checked below belong to 236 by 63.
    PlayViewMacroGroupTest()
    {
        for (int i = 0; i < 2; ++i)
        {
            groups[i] = std::make_unique<ShownGroup>(instance.processor.get(), &view, i + 1);
            groups[i]->setSize(236, 63);
            view.macroGroups[i] = groups[i].get();
        }
    }
    // The macro with index i keeps its name in module i + 3, so module 4 belongs to the second
    // macro.
    juce::ValueTree macroNode(int module)
    {
        return instance.processor->getAudioGraphManager()->getNodeStateTree(module);
    }
    QXVParameter& parameter(int index)
    {
        return *instance.processor->getParameterManager()->getParameter(index);
    }

    // Members are destroyed from the bottom up: the groups go before the state and the processor
    // they were built with, and the folders go last.
    ScopedTestFolders folders;
    Instance instance;
    QXVPlayViewState view;
    std::array<std::unique_ptr<ShownGroup>, 2> groups;
};

TEST_F(PlayViewMacroGroupTest, RowsBindTheirMacrosWithAxisTooltipsAndSitWhereTheGroupPutsThem)
{
    const juce::String help = "\n\nUse the macro knobs to control the\nkey parameters in the preset.";
    // These are UTF-8 bytes, so they must pass through String::fromUTF8; the plain juce::String
    // constructor expects ASCII.
    const char* arrows[] = {"\xe2\x86\x94", "\xe2\x86\x95"};
    for (int gi = 0; gi < 2; ++gi)
    {
        SCOPED_TRACE(gi + 1);
        auto& group = *groups[gi];
        // Group 2's rows sit 11 lower than group 1's, and in both groups the second row is 34
        // below the first.
        const int rows[2][2] = {{1, 35}, {12, 46}};
        for (int r = 0; r < 2; ++r)
        {
            // Macros are numbered across the groups: row 1 of the second group gives 1 * 2 + 1 =
            // 3, hence the tooltip "Macro 4" and tree id 6.
            const int macro = gi * 2 + r;
            EXPECT_EQ(group.getLabel(r).getBounds(), juce::Rectangle<int>(24, rows[gi][r], 80, 16));
            EXPECT_EQ(group.getReadout(r).getBounds(), juce::Rectangle<int>(114, rows[gi][r], 38, 16));
            const auto icon = group.getIconArea(r);
            EXPECT_FLOAT_EQ(icon.getX(), 0.5f);
            EXPECT_FLOAT_EQ(icon.getWidth(), 12.0f);
            EXPECT_FLOAT_EQ(icon.getCentreY(),
                            static_cast<float>(group.getLabel(r).getBounds().getCentreY()));
            EXPECT_EQ(group.getReadout(r).getParameterIndex(), macro);
            EXPECT_EQ(group.getLabel(r).getBoundProperty().toString(), "MacroName");
            EXPECT_EQ(group.getLabel(r).getTreeIds(), juce::Array<int>{macro + 3});
            EXPECT_EQ(group.getReadout(r).getSlider().getTooltip(),
                      "Macro " + juce::String(macro + 1) + " " + juce::String::fromUTF8(arrows[r]) + help);
            EXPECT_EQ(group.getLabel(r).textCase, 4);
            EXPECT_EQ(group.getLabel(r).textColour.getARGB(), 0xffe4e4ebu);
            EXPECT_EQ(group.getReadout(r).getLookAndFeelOfSlider().normalTextColour.getARGB(), 0xffa6aec0u);
        }
        // The connector: level at m, then bending towards the pad.
        const auto bounds = group.getConnector().getBounds();
        // m is the top edge of group 1's path, which bends down to 61, and the bottom edge of
        // group 2's, which bends up to 2. The two mirror each other in the height of 63: 26 + 37
        // and 61 + 2.
        const float m = gi == 0 ? 26.0f : 37.0f;
        EXPECT_NEAR(bounds.getX(), 0.0f, 0.01f);
        EXPECT_NEAR(bounds.getRight(), 238.0f, 0.01f);
        EXPECT_NEAR(gi == 0 ? bounds.getY() : bounds.getBottom(), m, 0.01f);
        EXPECT_NEAR(gi == 0 ? bounds.getBottom() : bounds.getY(), gi == 0 ? 61.0f : 2.0f, 0.01f);
    }
    // Another number binds nothing.
    QXVTessalyPlayViewMacroGroup none(instance.processor.get(), &view, 3);
    // By the row formula group 3 would ask for macros 4 and 5; it must stay unbound instead.
    EXPECT_EQ(none.getReadout(0).getBoundParameter(), nullptr);
    EXPECT_FALSE(none.getLabel(0).isListeningToTree());
}

TEST_F(PlayViewMacroGroupTest, TheConnectorFadesInAndLightsWithItsPad)
{
    auto& group = *groups[0];
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        view.setActiveXYPad(0);
        auto image = snapshotOf(group, scale);
        const auto at = [&](int x, int y)
        { return image.getPixelAt(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
        // The one-pixel line is fully covered at scale 2 and half covered at scale 1
        // (it runs along a pixel edge), so alphas are compared with the opaque part.
        const int opaque = at(160, 26).getAlpha();
        EXPECT_GT(opaque, 0x60);
        EXPECT_LT(at(5, 26).getAlpha(), opaque / 8) << "nearly transparent at the left";
        // With an opaque part of 255 this expects 170, give or take 31.
        EXPECT_NEAR(at(120, 26).getAlpha(), opaque * 2 / 3, opaque / 8) << "about two thirds";
        // Alpha is forced to full so that only the colour channels are compared.
        EXPECT_TRUE(colourIs(at(160, 26).getARGB() | 0xff000000u, 0xff353d47u, 4));
        EXPECT_FALSE(group.isActive());

        view.setActiveXYPad(1);
        image = snapshotOf(group, scale);
        EXPECT_TRUE(colourIs(at(160, 26).getARGB() | 0xff000000u, 0xff8d7affu, 4));
        EXPECT_TRUE(group.isActive());
        EXPECT_EQ(group.getReadout(0).getLookAndFeelOfSlider().textColour.getARGB(), 0xff8d7affu);
        EXPECT_EQ(group.getReadout(1).getLookAndFeelOfSlider().textColour.getARGB(), 0xff8d7affu);
        // The other group stays at rest.
        (void)snapshotOf(*groups[1]);
        EXPECT_FALSE(groups[1]->isActive());
        EXPECT_EQ(groups[1]->getReadout(0).getLookAndFeelOfSlider().textColour.getARGB(), 0xffa6aec0u);
    }
    // Moving over group 2 while pad 1 is active switches; group 1 returns at its next paint.
    groups[1]->pointerInside = true;
    (void)snapshotOf(*groups[1]);
    // No mouse event was sent: group 2 claimed the pad from within its own paint.
    EXPECT_TRUE(view.isActiveXYPad(2));
    (void)snapshotOf(group);
    EXPECT_FALSE(group.isActive());
    EXPECT_EQ(group.getReadout(0).getLookAndFeelOfSlider().textColour.getARGB(), 0xffa6aec0u);
}

TEST_F(PlayViewMacroGroupTest, EnteringAndLeavingSetTheActivePad)
{
    auto& group = *groups[0];
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&](juce::Component& c)
    {
        return juce::MouseEvent(mouse, {1.0f, 1.0f}, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                                &c, now, {1.0f, 1.0f}, now, 0, false);
    };
    group.mouseEnter(event(group));
    EXPECT_TRUE(view.isActiveXYPad(1));
    group.mouseExit(event(group));
    EXPECT_TRUE(view.isActiveXYPad(0));
    // The event names a slider inside group 2, and the group still counts it as its own entry.
    groups[1]->mouseEnter(event(groups[1]->getReadout(0).getSlider()));
    EXPECT_TRUE(view.isActiveXYPad(2));
}

TEST_F(PlayViewMacroGroupTest, ANameShowsInTitleCaseAndATypedValueIsOneGesture)
{
    auto& group = *groups[0];
    macroNode(4).setProperty("MacroName", "filter cutoff", nullptr);
    runMessageLoopFor(5);
    EXPECT_EQ(group.getLabel(1).getText(), "Filter Cutoff");

    RecordingProcessorListener host(*instance.processor);
    auto& readout = group.getReadout(0);
    const float before = parameter(0).getPlainValue();
    // The synchronous notification runs the label's listeners inside this call, as a committed
    // edit would.
    readout.getLabel().setText("75", juce::sendNotificationSync);
    runMessageLoopFor(5);
    EXPECT_NE(parameter(0).getPlainValue(), before);
    const auto begins = std::count(host.events.begin(), host.events.end(), juce::String("begin 0"));
    const auto ends = std::count(host.events.begin(), host.events.end(), juce::String("end 0"));
    // Begin and end must pair up, or a host would see the gesture as still running.
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
}
} // namespace
