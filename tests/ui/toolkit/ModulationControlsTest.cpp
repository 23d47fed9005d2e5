/*
 * Tests the controls that show and edit one parameter's modulation: the amount slider, its menu,
 * the modulator dropdown and the randomisation bar. The fixture builds a processor, attaches a
 * knob container to a parameter and then adds one routing, which the tests change through the
 * controls or through the modulation manager. Results are read back from the manager, from the
 * messages sent on the bus and from painted pixels. Menu commands are mostly applied directly by
 * id; one test opens real menus and answers them through a MenuHook.
 */
#include "ui/MenuHook.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVModulationSlider.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/QXVRotaryKnobs.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::ScopedTestFolders;

namespace
{
// These three are modulator indices. The node, or module, number of a modulator is its index plus
// 3, so k = 3 is node 6; the tests below rely on this offset.
constexpr int k = 3;
constexpr int other = 4;
constexpr int depth = 5;

// Stores both arguments of every bypass notice, so that a test can count the notices or require
// that there were none.
struct BypassRecorder : QXVModulationManager::Listener
{
    using QXVModulationManager::Listener::Listener;
    void connectionBypassChanged(int p, int m) override { notices.push_back({p, m}); }
    std::vector<std::pair<int, int>> notices;
};

// Every test starts with the parameter at 0.5 and a single routing from modulator k with amount
// 0.8; the expected sums in the tests build on these numbers.
class ModulationControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        index = parameterShapes().modulatable;
        p = instance.processor->getParameterManager()->getParameter(index);
        p->setValue(0.5f);
        container = std::make_unique<QXVKnobContainer>(instance.processor.get());
        // The container is attached before the routing exists, so a slider bound to k shows that
        // the container picks up routings added later.
        container->attachToParameter(index);
        modulation().addModulation(index, k, true);
        modulation().setModAmount(index, k, 0.8f);
    }
    // Destroys the container while the processor it was built on is still alive.
    void TearDown() override { container.reset(); }

    QXVModulationManager& modulation() { return *instance.processor->getModulationManager(); }
    QXVModulationSlider& slider() { return container->getModulationSlider(); }
    QXVModulationAssignmentDropdown& dropdown() { return container->getAssignmentDropdown(); }

    // A drag of the slider by the offset (its own value), as one drag.
    void dragBy(double offset, juce::ModifierKeys keys = {})
    {
        // The modifier keys are global state in JUCE. They are set before the drag starts and
        // cleared only after the inner scope has ended it, so start, change and end all see the
        // same keys and the next drag begins with none.
        juce::ModifierKeys::currentModifiers = keys;
        {
            // Reports the drag's start when constructed and its end when destroyed, which makes
            // the single setValue count as one complete gesture.
            const juce::Slider::ScopedDragNotification drag(slider());
            slider().setValue(offset, juce::sendNotificationSync);
        }
        juce::ModifierKeys::currentModifiers = {};
    }

    ScopedTestFolders folders;
    Instance instance;
    int index = -1;
    QXVParameter* p = nullptr;
    std::unique_ptr<QXVKnobContainer> container;
};

// Counts the pixels within a tolerance of 8 of the colour. Antialiased edge pixels mix with what
// lies around them and may fall outside it, so callers compare with zero or a loose lower bound,
// not an exact count.
int countPixels(const juce::Image& image, juce::uint32 colour)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += coloursMatch(pixelAt(image, x, y), colour, 8) ? 1 : 0;
    return n;
}
} // namespace

TEST_F(ModulationControlsTest, DragsEditTheAmountWithinItsRange)
{
    ASSERT_EQ(slider().modulator, k);
    EXPECT_EQ(slider().getName(), "ModSlider");
    // The amount runs from -1 to 1, so an offset of up to 2 either way is enough to cross its
    // whole range in one drag.
    EXPECT_DOUBLE_EQ(slider().getMinimum(), -2.0);
    EXPECT_DOUBLE_EQ(slider().getMaximum(), 2.0);

    dragBy(0.5);
    EXPECT_FLOAT_EQ(modulation().getModAmount(index, k), 1.0f) << "0.8 + 0.5 stops at 1";
    EXPECT_DOUBLE_EQ(slider().getValue(), 0.0) << "the slider's own value is only the drag offset";
    // Starts from the 1.0 left by the previous drag: the offset is held to -2, and 1 - 2 gives -1.
    dragBy(-3.0);
    EXPECT_FLOAT_EQ(modulation().getModAmount(index, k), -1.0f) << "the slider ends at -2, the amount at -1";
    EXPECT_EQ(container->getValueLabel().displayMode, 2) << "the label shows the routing while it is dragged";

    // With a depth modulation a plain drag writes the range, a shift drag the amount.
    modulation().setModAmount(index, k, 0.2f);
    modulation().addDepthModulation(index, depth, k, false, true);
    modulation().setDepthModRange(index, k, 0.1f);
    ASSERT_TRUE(slider().hasDepthModulation());
    EXPECT_EQ(slider().depthModulator(), depth);
    // The offset goes to the range, 0.1 + 0.3 = 0.4, and leaves the amount at 0.2. The shift drag
    // below does the reverse, 0.2 + 0.3 = 0.5, with the range still 0.4.
    dragBy(0.3);
    EXPECT_NEAR(modulation().getDepthModRange(index, k), 0.4f, 1.0e-5f);
    EXPECT_NEAR(modulation().getModAmount(index, k), 0.2f, 1.0e-5f);
    dragBy(0.3, juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR(modulation().getModAmount(index, k), 0.5f, 1.0e-5f);
    EXPECT_NEAR(modulation().getDepthModRange(index, k), 0.4f, 1.0e-5f);
}

TEST_F(ModulationControlsTest, TheSlidersMenuEditsTheRouting)
{
    auto& s = slider();
    modulation().setModMatrixAvailable(true);
    BypassRecorder bypass(instance.processor.get());
    RecordingBusListener bus(instance.processor.get(),
                             {QXVMessageNames::OPEN_MOD_MATRIX, QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW});
    // Builds the menu anew on every call, so each check sees the routing's state after the command
    // before it.
    const auto items = [&s] { return QXVMenus::describe(s.buildMenu()); };
    const auto texts = [&items]
    {
        juce::StringArray all;
        for (const auto& item : items())
            all.add(item.separator ? juce::String("-") : item.hasSubMenu ? item.text + " >" : item.text);
        return all.joinIntoString(", ");
    };
    const auto name = [this](int m)
    { return instance.processor->getAudioGraphManager()->getNode(m + 3)->getModuleDisplayName(); };
    // The toggles name the state they switch to, so "Set bipolar" and "Set bypassed" mean that the
    // routing starts unipolar and active.
    EXPECT_EQ(texts(), "Set bipolar, Set bypassed, -, View in Mod Matrix, -, Remove: " + name(k) +
                           ", Add depth mod >");

    s.applyMenuResult(QXVModulationSlider::setBipolarId);
    EXPECT_TRUE(modulation().getModBiPolar(index, k));
    EXPECT_NE(QXVMenus::findItem(items(), "Set unipolar"), nullptr);
    s.applyMenuResult(QXVModulationSlider::setUnipolarId);
    EXPECT_FALSE(modulation().getModBiPolar(index, k));
    s.applyMenuResult(QXVModulationSlider::setBypassedId);
    EXPECT_TRUE(modulation().getModBypass(index, k));
    EXPECT_NE(QXVMenus::findItem(items(), "Set active"), nullptr);
    s.applyMenuResult(QXVModulationSlider::setActiveId);
    EXPECT_FALSE(modulation().getModBypass(index, k));
    // One notice for bypassing and one for activating again; the two polarity changes before them
    // add none.
    EXPECT_EQ(bypass.notices.size(), 2u) << "the bypass notice goes with each change";

    // The depth sub-menu: never the slider's own modulator, nor one of the parameter's own module.
    const auto menu = items();
    const auto* add = QXVMenus::findItem(menu, "Add depth mod");
    ASSERT_NE(add, nullptr);
    bool ownListed = false;
    for (const auto& item : add->subMenu)
    {
        // An entry's id is firstAddDepthId plus the modulator index, so subtracting recovers the
        // index; adding 3 to that gives the module number to compare with the parameter's own.
        const int candidate = item.id - QXVModulationSlider::firstAddDepthId;
        ownListed |= candidate == k || candidate + 3 == p->getModuleNumber();
        EXPECT_TRUE(s.canAddDepthModulation(candidate)) << candidate;
    }
    EXPECT_FALSE(ownListed);
    EXPECT_FALSE(s.canAddDepthModulation(k));
    auto* graph = instance.processor->getAudioGraphManager();
    // Covers modulator indices 0 to 46, which are nodes 3 to 49. Nodes with a negative group or
    // noProcessorGroup are passed over, and so is the node currently selected in its group; all
    // others must be refused.
    for (int i = 0; i < 47; ++i)
    {
        const int group = graph->getNodeProcessorGroup(i + 3);
        if (group >= 0 && group != QXVAudioGraphManagerInterface::noProcessorGroup &&
            graph->getSelectedModuleOfGroup(group) != i + 3)
        {
            EXPECT_FALSE(s.canAddDepthModulation(i)) << "an unselected node of a group: " << i;
        }
    }

    s.applyMenuResult(QXVModulationSlider::firstAddDepthId + depth);
    EXPECT_TRUE(s.hasDepthModulation());
    // The add entry disappears while a depth modulation exists, and a remove entry naming its
    // modulator takes its place.
    EXPECT_EQ(QXVMenus::findItem(items(), "Add depth mod"), nullptr);
    EXPECT_NE(QXVMenus::findItem(items(), "Remove Depth Mod: " + name(depth)), nullptr);
    s.applyMenuResult(QXVModulationSlider::removeDepthId);
    EXPECT_FALSE(s.hasDepthModulation());

    // The panels, while the quick-view list holds the modulator.
    modulation().getQuickViewState().quickViewModulators = {k};
    EXPECT_NE(QXVMenus::findItem(items(), "Show modulator panel"), nullptr);
    EXPECT_EQ(QXVMenus::findItem(items(), "Show depth mod panel"), nullptr);
    s.applyMenuResult(QXVModulationSlider::showModulatorPanelId);
    s.applyMenuResult(QXVModulationSlider::viewInModMatrixId);
    // The messages are waited for by running the message loop, with a time limit. The ASSERT after
    // it stops the test before the indexed reads if fewer than two have arrived.
    dispatchUntil([&] { return bus.messages.size() >= 2; }, 1000);
    ASSERT_EQ(bus.messages.size(), 2u);
    EXPECT_EQ(bus.messages[0].name, QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), k);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value2), 1);
    EXPECT_TRUE(bus.messages[0].value3.isVoid() && bus.messages[0].value4.isVoid());
    EXPECT_EQ(bus.messages[1].name, QXVMessageNames::OPEN_MOD_MATRIX);
    EXPECT_EQ(modulation().getMatrixState().getSelectedParameter(), index);

    // Removal comes last because the earlier commands need the routing it deletes.
    s.applyMenuResult(QXVModulationSlider::removeId);
    EXPECT_FALSE(modulation().getModulation(index, k).valid);
}

TEST_F(ModulationControlsTest, AContainerDestroyedWithItsSlidersMenuOpenWritesNothing)
{
    MenuHook menus;
    // The matrix and the quick-view list are set up so that the commands depending on them would
    // have something to act on.
    modulation().setModMatrixAvailable(true);
    modulation().getQuickViewState().quickViewModulators = {k};
    auto* graph = instance.processor->getAudioGraphManager();
    // A ValueTree is a handle to shared data. Without createCopy the saved state would change
    // along with the node, and the comparison at the end could not fail.
    const auto state = graph->getNodeStateTree(p->getModuleNumber()).createCopy();
    BypassRecorder bypass(instance.processor.get());
    RecordingBusListener bus(instance.processor.get(),
                             {QXVMessageNames::OPEN_MOD_MATRIX, QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW});
    // Nine low ids plus 47 add-depth ids make 56 answers, each tried on a fresh container because
    // every round destroys its own.
    std::vector<int> ids{1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 47; ++i)
        ids.push_back(QXVModulationSlider::firstAddDepthId + i);
    for (int id : ids)
    {
        auto doomed = std::make_unique<QXVKnobContainer>(instance.processor.get());
        doomed->attachToParameter(index);
        // Confirms that the slider is bound to a routing; an unbound one could leave the state
        // untouched for the wrong reason.
        ASSERT_EQ(doomed->getModulationSlider().modulator, k);
        doomed->getModulationSlider().showMenu({7, 7});
        ASSERT_TRUE(menus.hasMenu());
        // The container must go before the answer arrives. With these two steps swapped, the
        // command would run on a live slider.
        doomed.reset();
        menus.answer(id);
    }
    // The condition is never true, so the loop runs for the full time and gives any late message a
    // chance to arrive before the lists are checked for being empty.
    dispatchUntil([] { return false; }, 50);
    EXPECT_TRUE(graph->getNodeStateTree(p->getModuleNumber()).isEquivalentTo(state));
    EXPECT_TRUE(bypass.notices.empty());
    EXPECT_TRUE(bus.messages.empty());
    EXPECT_EQ(QXVMenus::getNumAnchors(), 0);
    EXPECT_EQ(modulation().getHighlightState().getHighlightedModulator(), -1) << "no highlight left behind";
}

TEST_F(ModulationControlsTest, TheRingsOfTheSlider)
{
    auto& s = slider();
    s.setSize(15, 15);
    modulation().getHighlightState().setSelectedModulator(k);
    const auto arc = QXVModulationManager::displayedColours().first;
    const auto track = QXVModulationManager::displayedColours().second;
    // Each call paints onto a fresh transparent image, so a pixel count reflects that one paint
    // and nothing left from an earlier state.
    const auto draw = [&s]
    {
        juce::Image image(juce::Image::ARGB, 15, 15, true);
        juce::Graphics g(image);
        s.paint(g);
        return image;
    };
    modulation().setModAmount(index, k, 0.0f);
    EXPECT_EQ(countPixels(draw(), arc.getARGB()), 0) << "unipolar 0: no arc";
    EXPECT_GT(countPixels(draw(), track.getARGB()), 20) << "the track";
    modulation().setModBiPolar(index, k, true);
    EXPECT_EQ(countPixels(draw(), arc.getARGB()), 0) << "bipolar 0: no arc";
    modulation().setModAmount(index, k, 1.0f);
    // No track pixel may be left and arc pixels must be present; the second check keeps a paint
    // that drew nothing from passing.
    const auto full = draw();
    EXPECT_EQ(countPixels(full, track.getARGB()), 0) << "bipolar 1 covers the whole track";
    EXPECT_GT(countPixels(full, arc.getARGB()), 20);
}

TEST_F(ModulationControlsTest, TheDropdownListsTheConnectedModulators)
{
    auto& d = dropdown();
    EXPECT_EQ(d.getTooltip(), QXVHelpTexts::modulationControls().viewModulationConnections);
    EXPECT_EQ(d.getTooltip(), "View Modulation Connections");
    modulation().addModulation(index, other, true);
    modulation().getHighlightState().setSelectedModulator(other);
    modulation().setModMatrixAvailable(true);
    auto items = QXVMenus::describe(d.buildMenu());
    ASSERT_EQ(items.size(), 4u);
    // A modulator's entry has its index plus 1 as id, here 4 and 5. This keeps index 0 apart from
    // 0, JUCE's result for a dismissed menu, while -1 is left for the matrix entry.
    EXPECT_EQ(items[0].id, k + 1);
    EXPECT_FALSE(items[0].ticked);
    EXPECT_EQ(items[1].id, other + 1);
    EXPECT_TRUE(items[1].ticked) << "the selected modulator";
    EXPECT_TRUE(items[2].separator);
    EXPECT_EQ(items[3].id, -1);
    EXPECT_EQ(items[3].text, "View in Mod Matrix");

    int viewed = 0;
    d.onViewInModMatrix = [&viewed] { ++viewed; };
    RecordingBusListener bus(instance.processor.get(), {QXVMessageNames::OPEN_MOD_MATRIX});
    d.applyMenuResult(-1);
    EXPECT_EQ(viewed, 1);
    d.applyMenuResult(k + 1);
    EXPECT_EQ(modulation().getHighlightState().getSelectedModulator(), k);
    // The callback has already run when applyMenuResult returns, whereas the bus message is waited
    // for.
    dispatchUntil([&] { return !bus.messages.empty(); }, 1000);
    EXPECT_EQ(bus.messages.size(), 1u);

    modulation().setModMatrixAvailable(false);
    items = QXVMenus::describe(d.buildMenu());
    // Of the four entries, the separator goes together with the matrix entry, leaving the two
    // modulators.
    EXPECT_EQ(items.size(), 2u) << "no mod-matrix item while it is unavailable";

    // The triangle.
    d.setSize(15, 15);
    const auto draw = [&d]
    {
        juce::Image image(juce::Image::ARGB, 15, 15, true);
        juce::Graphics g(image);
        d.paint(g);
        return image;
    };
    EXPECT_FALSE(d.arrowPath.isEmpty());
    EXPECT_TRUE(colourIs(pixelAt(draw(), 7, 5), 0xffa6aec0));
    // Disabled, the triangle keeps its colour but its alpha drops to 0xbf, 191 of 255 or about
    // three quarters.
    d.setEnabled(false);
    EXPECT_TRUE(colourIs(pixelAt(draw(), 7, 5), 0xbfa6aec0));
}

TEST_F(ModulationControlsTest, TheRandomisationBar)
{
    QXVRandomizationSlider bar(instance.processor.get());
    const int barIndex = parameterShapes().another;
    auto* amount = instance.processor->getParameterManager()->getParameter(barIndex);
    bar.attachToParameter(barIndex);
    bar.setSize(60, 12);
    const auto& shortName = amount->getShortName();
    // Takes the part of the short name before " Random", ignoring case: "Pitch Random" is cut at 5
    // and becomes "Pitch". A name without that word gives -1 and is used whole.
    const int cut = shortName.indexOfIgnoreCase(" Random");
    const auto word = cut >= 0 ? shortName.substring(0, cut) : shortName;
    EXPECT_EQ(bar.slider.getTooltip(),
              "Random " + word + "\n\nAdjust the amount of randomization\nthat will be applied to " + word +
                  ".");
    EXPECT_EQ(bar.slider.getMouseDragSensitivity(), 50);
    EXPECT_EQ(bar.slider.valueTrack, juce::Rectangle<int>(0, 6, 30, 4))
        << "30 pixels long whatever the width";
    EXPECT_EQ(bar.slider.modulationBar, juce::Rectangle<int>(0, 0, 30, 4));
    EXPECT_EQ(bar.displayedModulator, -1);
    EXPECT_FALSE(bar.isListeningToTree());

    // A displayed modulator binds the bar to its amount.
    instance.processor->getModulationManager()->addModulation(barIndex, k, true);
    // The bar has bound itself by the time addModulation returns, as no message loop runs in
    // between.
    EXPECT_EQ(bar.displayedModulator, k);
    EXPECT_TRUE(bar.isListeningToTree());
    EXPECT_TRUE(bar.isCallingVBlankCallback()) << "the bar follows the engine while a routing shows";

    // A positive modulation bar starting at u = 25 is 5 pixels long.
    amount->setValueNotifyingHost(25.0f / 30.0f);
    instance.processor->getModulationManager()->setModAmount(barIndex, k, 0.9f);
    const auto image = snapshotOf(bar);
    const auto colour = instance.processor->getModulationManager()->getModulationColours(barIndex, k).first;
    const auto painted = paintedBounds(
        image, 100,
        [colour](juce::Colour c) { return coloursMatch(c.withAlpha(1.0f).getARGB(), colour.getARGB(), 8); });
    EXPECT_EQ(painted.getX(), 25);
    EXPECT_GE(painted.getWidth(), 4);
    // The fifth column is the bar's rounded end: yellow blended with the bar's white edge.
    EXPECT_LT(image.getPixelAt(29, 2).getBlue(), 0xd0);
    // Red is high in both white and yellow but blue is low only in yellow, so high red with
    // reduced blue shows a blend of the two in column 29.
    EXPECT_GT(image.getPixelAt(29, 2).getRed(), 0xd0);

    // Double-click: the default, the displayed routing's amount 0 (through the forwarded handler).
    instance.processor->getModulationManager()->removeModulation(barIndex, k);
    // With its routing removed the bar returns to its unbound state, index -1, and stops asking
    // for frames.
    EXPECT_EQ(bar.displayedModulator, -1);
    EXPECT_FALSE(bar.isCallingVBlankCallback());
}

TEST_F(ModulationControlsTest, ALinkedBarRefreshesTheLabelAndDrawsItsArc)
{
    // Drops the fixture's routing, so the ring shows no modulation beside the randomisation arc.
    modulation().removeModulation(index, k);
    QXVRandomizationSlider bar(instance.processor.get());
    const int barIndex = parameterShapes().another;
    bar.attachToParameter(barIndex);
    container->setRandomisationSlider(&bar);
    auto* amount = instance.processor->getParameterManager()->getParameter(barIndex);
    {
        const juce::Slider::ScopedDragNotification drag(bar.slider);
        bar.slider.setValue(0.4, juce::sendNotificationSync);
    }
    EXPECT_FLOAT_EQ(amount->getValue(), 0.4f);
    EXPECT_EQ(container->getValueLabel().getText(), "40% Random") << "mode 4 after a change";

    // The ring's randomisation arc: 0xF2F2F5 at alpha 0xE6 beside the pointer.
    auto* group = dynamic_cast<QXVRotaryKnobLayerGroup*>(container->getKnob().getLayerGroup());
    ASSERT_NE(group, nullptr);
    // Hides the knob layer so that it cannot cover or tint the ring pixel sampled below.
    group->knob->setVisible(false);
    // The value sits at 0.5, so the sample at 0.6 lies just past the pointer and well within the
    // randomisation amount of 0.4.
    p->setValue(0.5f);
    const auto image = snapshotOf(container->getKnob());
    // Proportion 0.6 at the track radius 27 about (55, 42).
    const auto r = container->getKnob().getRotaryParameters();
    const float angle = r.startAngleRadians + (r.endAngleRadians - r.startAngleRadians) * 0.6f;
    // JUCE measures rotary angles clockwise from the top, hence x from the sine and y from the
    // negated cosine: angle 0 would give (55, 15), straight above the centre.
    const auto at = (juce::Point<float>(55.0f, 42.0f) +
                     juce::Point<float>(27.0f * std::sin(angle), -27.0f * std::cos(angle)))
                        .roundToInt();
    // Over the remaining track.
    const auto expected = juce::Colour(0xff6f788a).overlaidWith(juce::Colour(0xe6f2f2f5)).getARGB();
    // The arc is translucent, so the expected colour is a mix: red blends 111 and 242 at 230/255
    // to about 229. The tolerance of 4 absorbs rounding.
    EXPECT_TRUE(colourIs(pixelAt(image, at.x, at.y), expected, 4));
}
