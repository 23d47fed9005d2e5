// Every value readout of every view that has one shows its help text where
// the pointer rests: the component at the readout's centre, asked as the
// editor's tooltip window asks it, carries the text the view gave the readout.
#include "ui/UiTestSupport.h"

#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/effects/QXVNimbrelDelayView.h"
#include "ui/effects/QXVPlenthReverbView.h"
#include "ui/effects/QXVVelkorEQView.h"
#include "ui/keyboard/QXVArpeggiatorPanel.h"
#include "ui/keyboard/QXVBottomPanel.h"
#include "ui/keyboard/QXVGlideAndScalePanel.h"
#include "ui/keyboard/QXVKeysModPopup.h"
#include "ui/modulation/QXVSingleModulatorViews.h"
#include "ui/play/QXVTessalyPlayView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/shell/QXVTooltipWindow.h"
#include "ui/sources/QXVGranulatorPanel.h"
#include "ui/sources/QXVOscillatorPanel.h"
#include "ui/sources/QXVSamplerPanel.h"
#include "ui/sources/QXVSmartOscPanel.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <functional>
#include <memory>
#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// Slot A's effects.
constexpr int slotAEffectGroup = 9;

// While one of these lives, the tooltip window is told that this process is in front, so the
// checks do not depend on which window has the focus on the machine running them.
struct ScopedForeground
{
    // The setter hands back the probe it replaces, which is kept so that the destructor can put it
    // back.
    ScopedForeground()
        : previous(QXVTooltipWindow::setForegroundProbeForTesting(
              [] { return QXVTooltipWindow::Foreground::thisProcess; }))
    {
    }
    ~ScopedForeground() { QXVTooltipWindow::setForegroundProbeForTesting(std::move(previous)); }
    QXVTooltipWindow::ForegroundProbe previous;
};

// Walks the component tree depth first and appends each readout in child order. The pointers are
// borrowed from the view, so they hold for as long as the view keeps those children.
void collectReadouts(juce::Component& c, std::vector<QXVValueReadoutSlider*>& found)
{
    if (auto* readout = dynamic_cast<QXVValueReadoutSlider*>(&c))
    {
        found.push_back(readout);
        // The walk ends at a readout: its slider and label are parts of it, not further places to
        // search.
        return;
    }
    for (auto* child : c.getChildren())
        collectReadouts(*child, found);
}

// Whether the component and every parent up to the root are visible.
bool showsIn(const juce::Component& c, const juce::Component& root)
{
    // Starts at the component itself, so a readout that is hidden on its own account is caught
    // too. isShowing() would not do here, as it also needs a window on the desktop, which
    // checkView() does not create.
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        // Tested before the comparison with the root, so an invisible root makes the answer false
        // as well.
        if (!p->isVisible())
            return false;
        if (p == &root)
            return true;
    }
    // The parents ran out before the root was met: the component does not belong to this tree.
    return false;
}

// The text the view gave the readout, on whichever of its parts it set it.
juce::String givenTip(QXVValueReadoutSlider& readout)
{
    // The slider's text wins when both parts have one; the label is asked when the slider has
    // none.
    const auto onSlider = readout.getSlider().getTooltip();
    return onSlider.isNotEmpty() ? onSlider : readout.getLabel().getTooltip();
}

// Names a readout in failure messages by its caption, or by its formatted current value if it has
// none, followed by the first line of its help text. A caption "Mix" with the text "Wet
// share\nDrag to change" gives 'Mix' (Wet share).
juce::String nameOf(QXVValueReadoutSlider& readout)
{
    const auto caption = readout.getLookAndFeelOfSlider().caption;
    const auto shown =
        readout.getLookAndFeelOfSlider().makeText(static_cast<float>(readout.getSlider().getValue()));
    return "'" + (caption.isNotEmpty() ? caption : shown.getText()) + "' (" +
           givenTip(readout).upToFirstOccurrenceOf("\n", false, false) + ")";
}

// Holds one plugin instance and one tooltip window for each test. Tests build a view, give it a
// size and pass it to checkView(), which asks the window directly for the text, so no pointer has
// to move and no delay has to pass.
class ReadoutTooltips : public ::testing::Test
{
protected:
    ReadoutTooltips() { window.setTipsEnabled(true); }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVAudioGraphManagerInterface& graph() { return *pi()->getAudioGraphManager(); }

    // Places the view in a window of its own (the top level the component
    // under the pointer is asked of) and checks every readout that shows.
    // Returns how many showed.
    int checkView(const juce::String& name, juce::Component& view)
    {
        SCOPED_TRACE(name.toStdString());
        // The view must have its size by now, since this parent copies it. A JUCE component starts
        // out invisible, and an invisible parent would make both showsIn() and getComponentAt()
        // reject everything in it.
        juce::Component top;
        top.setBounds(view.getBounds().withZeroOrigin());
        top.setVisible(true);
        top.addAndMakeVisible(view);
        view.setTopLeftPosition(0, 0);
        // Lets messages posted while the view was built and attached arrive before the readouts
        // are gathered.
        runMessageLoopFor(5);
        std::vector<QXVValueReadoutSlider*> readouts;
        collectReadouts(view, readouts);
        int shown = 0;
        for (auto* readout : readouts)
        {
            // Readouts on hidden pages or in hidden groups are neither checked nor counted.
            if (!showsIn(*readout, top))
                continue;
            ++shown;
            SCOPED_TRACE(nameOf(*readout).toStdString());
            // Converts the centre to the parent's coordinates. A 60 by 30 readout at (100, 40) in
            // a panel at (10, 20) has its centre at (30, 15), which becomes (140, 75).
            const auto centre = top.getLocalPoint(readout, readout->getLocalBounds().getCentre());
            // Finds the deepest component at that point, so this is usually the slider or label
            // inside the readout rather than the readout itself.
            auto* under = top.getComponentAt(centre);
            if (under == nullptr)
            {
                ADD_FAILURE() << "the readout's centre lies outside the view";
                // Without a component there is nothing to ask for a text, so the loop goes on to
                // the next readout.
                continue;
            }
            EXPECT_TRUE(under == readout || readout->isParentOf(under))
                << "something else lies over the readout";
            const auto given = givenTip(*readout);
            // Needed beside the comparison below, which two empty texts would pass.
            EXPECT_TRUE(given.isNotEmpty()) << "the view gives the readout no help text";
            EXPECT_EQ(window.getTipFor(*under), given);
        }
        // The caller owns the view; it is detached before the local parent goes away.
        top.removeChildComponent(&view);
        return shown;
    }

    // Members are destroyed in reverse order: the tooltip window first, then the probe is
    // restored, then the instance goes, and the test folders last. Keep the folders above the
    // instance so that they exist for its whole life.
    ScopedTestFolders folders;
    Instance instance;
    ScopedForeground foreground;
    QXVTooltipWindow window{nullptr, 700};
};
} // namespace

// Each effect of the rack, its view made as the rack makes it.
TEST_F(ReadoutTooltips, EveryEffectViewsReadoutsShowTheirHelpText)
{
    auto& group = *graph().getProcessorGroup(slotAEffectGroup);
    int views = 0, named = 0;
    for (int i = 0; i < group.members.size(); ++i)
    {
        const int type = group.members[i]->nodeType;
        const int module = group.members[i]->moduleNumber;
        // The member becomes the group's active one before its view is made and connected.
        group.setActiveSlot(i);
        auto view = QXVTessalyEffectPanel::_createEffectPanelForType(pi(), type);
        // Some types may have no view; the lower bound after the loop keeps the test from passing
        // with nearly all of them skipped.
        if (view == nullptr)
            continue;
        ++views;
        // The view learns its module number before connectToNode() is called. The preset bar gets
        // a plain pointer to the view, which then takes ownership of the bar.
        view->nodeId = module;
        view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(pi(), view.get()));
        view->connectToNode();
        view->setSize(746, 431);
        const int shown = checkView("effect type " + juce::String(type), *view);
        // The reverb's eight, the delay's three and the EQ bar's three among them.
        if (dynamic_cast<QXVPlenthReverbView*>(view.get()) != nullptr)
        {
            ++named;
            EXPECT_EQ(shown, 8);
        }
        else if (dynamic_cast<QXVNimbrelDelayView*>(view.get()) != nullptr)
        {
            ++named;
            EXPECT_EQ(shown, 3);
        }
        else if (dynamic_cast<QXVVelkorEQView*>(view.get()) != nullptr)
        {
            ++named;
            EXPECT_EQ(shown, 3);
        }
    }
    EXPECT_GE(views, 10);
    // The exact counts above are reached only if those views turn up, so this proves that their
    // branches ran.
    EXPECT_EQ(named, 3);
}

// The bottom panel (the voices, pitch-bend range and arpeggiator readouts),
// the modulator views (the envelope's time scale among them), the key
// modulation popup, the sound sources and the play view.
TEST_F(ReadoutTooltips, EveryOtherViewsReadoutsShowTheirHelpText)
{
    // Returns the lowest module number from 8 to 49 whose node has the type, or -1 if there is
    // none.
    const auto moduleOfType = [this](int type)
    {
        for (int module = 8; module < 50; ++module)
            if (graph().getNodeType(module) == type)
                return module;
        return -1;
    };
    // One row per view. The view is built when its row's turn comes, not with the table. The last
    // field is a lower bound, so a view may gain readouts without a change here; with 0 the view
    // may show none, but those it shows are still checked.
    struct View
    {
        const char* name;
        std::function<std::unique_ptr<juce::Component>()> make;
        int atLeast;
    };
    const View views[] = {
        {"bottom panel",
         [&]
         {
             auto v = std::make_unique<QXVBottomPanel>(pi());
             v->setSize(1020, 142);
             return std::unique_ptr<juce::Component>(std::move(v));
         },
         1},
        {"glide and scale",
         [&]
         {
             auto v = std::make_unique<QXVGlideAndScalePanel>(pi());
             v->setCompactMode(false);
             v->setSize(129, 142);
             return std::unique_ptr<juce::Component>(std::move(v));
         },
         1},
        {"arpeggiator",
         [&]
         {
             auto v = std::make_unique<QXVArpeggiatorPanel>(pi());
             // A size set by the constructor is kept; a fallback is needed otherwise, because
             // checkView() takes the view's bounds as they are.
             if (v->getWidth() == 0)
                 v->setSize(600, 142);
             return std::unique_ptr<juce::Component>(std::move(v));
         },
         2},
        {"envelope",
         [&]
         {
             auto v = std::make_unique<QXVSingleADSRView>(pi(), moduleOfType(15));
             v->setSize(994, 142);
             return std::unique_ptr<juce::Component>(std::move(v));
         },
         1},
        {"curve",
         [&]
         {
             // This view takes two module numbers, the first three below the second: a node found
             // at 20 gives 17 and 20.
             auto v = std::make_unique<QXVSingleCurveView>(pi(), moduleOfType(13) - 3, moduleOfType(13));
             v->setSize(994, 142);
             return std::unique_ptr<juce::Component>(std::move(v));
         },
         1},
        {"follower",
         [&]
         {
             auto v = std::make_unique<QXVSingleEnvFollowView>(pi(), moduleOfType(14));
             v->setSize(994, 142);
             return std::unique_ptr<juce::Component>(std::move(v));
         },
         0},
        {"lfo",
         [&]
         {
             auto v = std::make_unique<QXVSingleMorphLFOView>(pi(), moduleOfType(17));
             v->setSize(994, 142);
             return std::unique_ptr<juce::Component>(std::move(v));
         },
         2},
        {"key modulation",
         [&]
         {
             auto v = std::make_unique<QXVKeysModPopup>(pi());
             if (v->getWidth() == 0)
                 v->setSize(994, 142);
             return std::unique_ptr<juce::Component>(std::move(v));
         },
         1},
        {"oscillator",
         [&]
         {
             auto v = std::make_unique<QXVOscillatorPanel>(pi());
             v->setOscillatorIndex(1);
             v->setSize(QXVOscillatorPanel::panelWidth, QXVOscillatorPanel::panelHeight);
             return std::unique_ptr<juce::Component>(std::move(v));
         },
         1},
        {"sampler",
         [&]
         {
             auto v = std::make_unique<QXVSamplerPanel>(pi());
             v->setSize(QXVSamplerPanel::panelWidth, QXVSamplerPanel::panelHeight);
             return std::unique_ptr<juce::Component>(std::move(v));
         },
         1},
        {"granulator",
         [&]
         {
             auto v = std::make_unique<QXVGranulatorPanel>(pi());
             v->setSize(QXVGranulatorPanel::panelWidth, QXVGranulatorPanel::panelHeight);
             return std::unique_ptr<juce::Component>(std::move(v));
         },
         1},
        {"smart oscillator",
         [&]
         {
             // No size is given here, so checkView() works with the one the constructor leaves.
             auto v = std::make_unique<QXVSmartOscPanel>(pi());
             return std::unique_ptr<juce::Component>(std::move(v));
         },
         1},
        {"play view",
         [&]
         {
             auto v = std::make_unique<QXVTessalyPlayView>(pi());
             v->setSize(1100, 711);
             return std::unique_ptr<juce::Component>(std::move(v));
         },
         1},
    };
    for (const auto& view : views)
    {
        // Each view is destroyed at the end of its turn, before the next is built.
        auto made = view.make();
        ASSERT_NE(made, nullptr) << view.name;
        const int shown = checkView(view.name, *made);
        EXPECT_GE(shown, view.atLeast) << view.name;
    }
}
