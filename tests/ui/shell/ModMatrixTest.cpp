/*
 * Exercises the modulation matrix through a real processor and editor, with clicks and bus
 * messages in place of a user. Clicks, menu answers and posted messages take effect later, so a
 * step that causes a change is followed by running the message loop until the change shows or a
 * time limit passes. Results are read from the view, from the matrix state held by the processor's
 * modulation manager and from the session tree; the last two outlive an editor. The later tests
 * compare listener counts per parameter before and after an editor or list exists, which is how a
 * forgotten detach would show.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVNodeStateIds.h"
#include "constants/QXVSettingsKeys.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVModulationStates.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "parameters/QXVParameterLayout.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/MenuHook.h"
#include "ui/modulation/QXVModMatrixView.h"
#include "ui/play/QXVModulationToolbar.h"
#include "ui/shell/QXVTessalyMainView.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// Gives each test its own processor with an editor already open, but with the matrix still hidden;
// tests that need it on show call openMatrix() themselves.
class ModMatrixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings file has to be in place before the next line opens the editor. The
        // processor instance is a member, so it already exists by now.
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        main = instance.openEditor().getMainView();
        view = &main->getModMatrixView();
        panel = &view->getPanel();
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    // This state belongs to the processor, not the editor, so it can still be read after
    // closeEditor().
    QXVModulationMatrixState& state() { return pi()->getModulationManager()->getMatrixState(); }
    void post(const char* name) { pi()->getMessageManager()->postMessage(name, {}, {}, {}, {}); }

    // As the matrix button opens it: the global matrix around the button.
    void openMatrix()
    {
        auto& button = main->getModulationToolbar().getModMatrixButton();
        const auto area = button.getAreaInEditor();
        // The selection is stored before the message is posted, so it is already there when the
        // message is handled. The button's area serves twice, as the anchor and as the input for
        // its outline.
        state().setGlobalMatrixSelected(area, button.makeOutline(area));
        post(QXVMessageNames::OPEN_MOD_MATRIX);
        // A failed assertion leaves only this helper, not the calling test, and it needs the
        // helper to return void. The wait is required because callers go straight on to use the
        // visible matrix.
        ASSERT_TRUE(dispatchUntil([&] { return view->isVisible(); }, 2000));
    }

    // Separators as "-" and entries by id, top level only.
    static juce::String shape(const std::vector<QXVMenus::Item>& items)
    {
        // An entry with id 1, a separator and an entry with id 2 give "1 - 2". Comparing one
        // string checks order, ids and separators together, and a failure prints both menus whole.
        juce::StringArray parts;
        for (const auto& item : items)
            parts.add(item.separator ? juce::String("-") : juce::String(item.id));
        return parts.joinIntoString(" ");
    }

    // Failure text for the hit tests: the component found, then each parent up to the root, with
    // type and bounds. A null component gives an empty string. The type names come from typeid, so
    // their spelling depends on the compiler.
    static std::string describe(juce::Component* c)
    {
        std::string path;
        for (; c != nullptr; c = c->getParentComponent())
            path += std::string(typeid(*c).name()) + " " + c->getBounds().toString().toStdString() + " < ";
        return path;
    }

    // The synth's first modulatable parameter.
    int synthDestination()
    {
        for (int p : parameterIndexesForModule(52))
            if (pi()->getParameterManager()->getParameter(p)->isModulatable())
                return p;
        // No modulatable parameter was found. The value is not a usable index, so check it before
        // adding the menu offset or looking up a parameter.
        return -1;
    }

    // Must stay declared before the instance: members are built in order and destroyed in reverse,
    // so the test folders exist before the processor does and go away after it.
    ScopedTestFolders folders;
    Instance instance;
    // These three are borrowed from the open editor and are valid only until closeEditor(). A test
    // that opens another editor has to fetch its view and panel afresh.
    QXVTessalyMainView* main = nullptr;
    QXVModMatrixView* view = nullptr;
    QXVModMatrixPanel* panel = nullptr;
};
} // namespace

TEST_F(ModMatrixTest, OpensAndClosesOnTheBusAndLetsClicksThrough)
{
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->getBounds(), main->getLocalBounds());
    // Both flags start at the opposite of what is expected, so the checks on the view can pass
    // only if the call really writes them.
    bool self = true, children = false;
    view->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    panel->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    // In JUCE a sibling with a higher child index lies in front, so the lower index puts the
    // matrix behind the top bar.
    EXPECT_EQ(main->getIndexOfChildComponent(view) < main->getIndexOfChildComponent(&main->getTopBar()), true)
        << "the top bar and the floating panels stay above the matrix";

    openMatrix();
    // Listening starts before the click, so the close message cannot slip by. Waiting for the
    // message and then for the hidden view checks both that the button speaks on the bus and that
    // the view obeys.
    RecordingBusListener bus(pi(), {QXVMessageNames::CLOSE_MOD_MATRIX});
    panel->getCloseButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000));
    ASSERT_TRUE(dispatchUntil([&] { return !view->isVisible(); }, 2000));
}

TEST_F(ModMatrixTest, PanelButtonsAreStyledAsTheyShouldBe)
{
    openMatrix();
    EXPECT_EQ(panel->visibleRows, 6);
    EXPECT_EQ(panel->placementOffset, juce::Point<int>(40, 0));
    EXPECT_TRUE(panel->getBackplate().getCachedComponentImage() != nullptr) << "the backplate renders cached";
    EXPECT_EQ(panel->getBackplate().getShadow().getStyle(), 21);

    auto& bypass = panel->getBypassButton();
    EXPECT_EQ(bypass.styleNumber, 3);
    EXPECT_FLOAT_EQ(bypass.iconRotationOff, juce::MathConstants<float>::halfPi);
    EXPECT_EQ(bypass.style->colourOff.getARGB(), 0xff8d7affu);
    EXPECT_EQ(bypass.style->colourOffOver.getARGB(), 0xffa68bfau);
    EXPECT_EQ(bypass.style->colourOn.getARGB(), 0xff6f788au);
    EXPECT_EQ(bypass.style->colourOnOver.getARGB(), 0xff434c5au);
    // Both filter buttons share one look. Their on colours equal their off colours, so the toggle
    // state makes no difference to the colour, unlike the bypass button with its four distinct
    // ones.
    for (auto* filter : {&panel->getModulatorFilterButton(), &panel->getParameterFilterButton()})
    {
        EXPECT_EQ(filter->styleNumber, 12);
        EXPECT_FALSE(filter->getClickingTogglesState());
        EXPECT_EQ(filter->style->justification, juce::Justification::centredLeft);
        EXPECT_EQ(filter->style->colourOff.getARGB(), 0xffe4e4ebu);
        EXPECT_EQ(filter->style->colourOffOver.getARGB(), 0xffa6aec0u);
        EXPECT_EQ(filter->style->colourOn.getARGB(), 0xffe4e4ebu);
        EXPECT_EQ(filter->style->colourOnOver.getARGB(), 0xffa6aec0u);
        EXPECT_EQ(filter->getButtonText(), "All");
        EXPECT_TRUE(filter->isEnabled());
    }
    // This compares addresses, not contents: it holds only while the style's icon refers to the
    // embedded resource itself and not to a copy.
    EXPECT_EQ(bypass.style->icon.getRawData(), static_cast<const void*>(QXVBinaryData::FX_Power_Button_svg));
    // The close button's cross is the panel's own inline drawing.
    const auto* cross = static_cast<const char*>(panel->getCloseButton().style->icon.getRawData());
    // Stops the test on a null pointer, since the next line reads the data as null-terminated
    // text.
    ASSERT_NE(cross, nullptr);
    EXPECT_TRUE(juce::String(cross).contains("M1 1L6 6L11 1L1 11L6 6L11 11"));
    EXPECT_EQ(panel->getCloseButton().styleNumber, 3);
    EXPECT_FALSE(panel->getCloseButton().getClickingTogglesState());
}

TEST_F(ModMatrixTest, TheBypassDisablesTheFiltersAndIsKeptInTheSession)
{
    // The list rebuilds only while the matrix shows it.
    openMatrix();
    auto& list = panel->getListBox();
    // Taken after the matrix has opened, so that rebuilds caused by opening are not counted. The
    // toggle must then add exactly one.
    const int rebuilds = list.getRebuildCount();
    panel->getBypassButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return state().isFilterBypassed(); }, 2000));
    EXPECT_FALSE(panel->getModulatorFilterButton().isEnabled());
    EXPECT_FALSE(panel->getParameterFilterButton().isEnabled());
    EXPECT_EQ(list.getRebuildCount(), rebuilds + 1);
    EXPECT_TRUE(static_cast<bool>(pi()->getSessionInfo()->tree[viewKeys().MOD_MATRIX_FILTER_BYPASS]));

    panel->getBypassButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return !state().isFilterBypassed(); }, 2000));
    EXPECT_TRUE(panel->getModulatorFilterButton().isEnabled());
    EXPECT_FALSE(static_cast<bool>(pi()->getSessionInfo()->tree[viewKeys().MOD_MATRIX_FILTER_BYPASS]));

    // A reopened editor shows the stored toggle.
    pi()->getSessionInfo()->tree.setProperty(viewKeys().MOD_MATRIX_FILTER_BYPASS, true, nullptr);
    // The property above was written straight into the session tree, without the button, so the
    // reopened panel can only show it by reading the tree.
    instance.closeEditor();
    auto& reopened = instance.openEditor().getMainView()->getModMatrixView().getPanel();
    EXPECT_TRUE(reopened.getBypassButton().getToggleState());
    EXPECT_FALSE(reopened.getParameterFilterButton().isEnabled());
}

TEST_F(ModMatrixTest, TheFilterMenusSetOneFilterAtATime)
{
    // The hook has to exist before the first click, since it catches the menu and lets the test
    // answer it by id.
    MenuHook menus;
    openMatrix();
    auto& list = panel->getListBox();

    panel->getModulatorFilterButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 2000));
    // "All", then the macros, the amp envelope and slot modulators, and the MIDI
    // sources; of each slot's four modulators only the one it plays.
    auto* graph = pi()->getAudioGraphManager();
    juce::String expected = "1 -";
    // Source k has menu id k + 2 and module k + 3, so k = 5 is id 7 and module 8. Id 1 is "All",
    // which matches the filter value -1 under the same offset of 2. Separators follow k = 3 (id 5)
    // and k = 40 (id 42) whether or not those sources are themselves listed.
    for (int k = 0; k < 47; ++k)
    {
        const int group = graph->getNodeProcessorGroup(k + 3);
        // Group 18 is listed unconditionally. Any other source counts only while its module is the
        // one selected in its group, and the test for a negative group comes first so that no
        // selection is looked up for it.
        const bool counts = group == 18 || (group >= 0 && graph->getSelectedModuleOfGroup(group) == k + 3);
        expected += (counts ? " " + juce::String(k + 2) : juce::String()) + (k == 3 || k == 40 ? " -" : "");
    }
    EXPECT_EQ(shape(menus.lastItems()), expected);
    ASSERT_NE(menus.find(1), nullptr);
    EXPECT_TRUE(menus.find(1)->ticked);

    // Slot 1's envelope (source 5, module 8), the modulator the slot plays.
    ASSERT_NE(menus.find(7), nullptr);
    menus.answer(7);
    ASSERT_TRUE(dispatchUntil([&] { return state().getModulatorIDFilter() == 5; }, 2000));
    // The button names the source by the module display-name table's short form.
    EXPECT_EQ(panel->getModulatorFilterButton().getButtonText(), "Env 1");

    // The ticked entry again: nothing is rebuilt.
    const int rebuilds = list.getRebuildCount();
    panel->getModulatorFilterButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 2000));
    ASSERT_NE(menus.find(7), nullptr);
    EXPECT_TRUE(menus.find(7)->ticked);
    menus.answer(7);
    // There is no event to wait for when nothing should happen, so the loop runs briefly to give
    // an unwanted rebuild the chance to occur before the count is compared.
    runMessageLoopFor(20);
    EXPECT_EQ(list.getRebuildCount(), rebuilds);

    // A destination clears the modulator filter.
    const int destination = synthDestination();
    ASSERT_GE(destination, 0);
    panel->getParameterFilterButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 2000));
    // Destinations use the same offset as sources: parameter index p is offered as id p + 2,
    // leaving id 1 for "All".
    ASSERT_NE(menus.find(destination + 2), nullptr) << "the destination is offered";
    menus.answer(destination + 2);
    ASSERT_TRUE(dispatchUntil([&] { return state().getParameterIDFilter() == destination; }, 2000));
    // Choosing a destination must reset source 5, set earlier, to -1, the value for no filter; the
    // button text has to follow.
    EXPECT_EQ(state().getModulatorIDFilter(), -1);
    EXPECT_EQ(panel->getModulatorFilterButton().getButtonText(), "All");

    // "All" clears it.
    panel->getParameterFilterButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 2000));
    menus.answer(1);
    ASSERT_TRUE(dispatchUntil([&] { return state().getParameterIDFilter() == -1; }, 2000));
    EXPECT_EQ(panel->getParameterFilterButton().getButtonText(), "All");
}

TEST_F(ModMatrixTest, PressesInTheFreeAreasReachWhatLiesBelow)
{
    openMatrix();
    // A notice queued at start-up would sit above everything.
    main->getActionableIssueView().setVisible(false);
    auto& overlay = view->getSelectionOverlay();
    // The size is asserted first because the next lines index both entries. The first rectangle
    // covers x from -1 to 81 and y from 43 to 712, the second x from 79 to 1101 and y from 495 to
    // 570. So (40, 100) and (500, 530) fall inside them, while (1000, 650) lies below the second
    // and belongs to the overlay.
    ASSERT_EQ(overlay.getFreeRectangles().size(), 2u);
    EXPECT_EQ(overlay.getFreeRectangles()[0], juce::Rectangle<int>(-1, 43, 82, 669));
    EXPECT_EQ(overlay.getFreeRectangles()[1], juce::Rectangle<int>(79, 495, 1022, 75));

    const auto isMatrix = [&](juce::Component* c)
    { return c != nullptr && (c == view || view->isParentOf(c)); };
    // The left bar's strip and the toolbar's area: not the matrix.
    EXPECT_FALSE(isMatrix(main->getComponentAt(juce::Point<int>(40, 100))));
    EXPECT_FALSE(isMatrix(main->getComponentAt(juce::Point<int>(500, 530))));
    // The panel's buttons take their own presses.
    const auto close = panel->getCloseButton().getScreenBounds().getCentre() - main->getScreenPosition();
    EXPECT_EQ(main->getComponentAt(close), &panel->getCloseButton()) << describe(main->getComponentAt(close));
    // Anywhere else the overlay closes the matrix.
    EXPECT_EQ(main->getComponentAt(juce::Point<int>(1000, 650)), &overlay)
        << describe(main->getComponentAt(juce::Point<int>(1000, 650)));
    RecordingBusListener bus(pi(), {QXVMessageNames::CLOSE_MOD_MATRIX});
    const juce::Point<float> at(1000.0f, 650.0f);
    // The event is handed directly to the overlay and skips hit testing, which is why the check
    // above first proves that a press at this point would land there.
    overlay.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f,
                                       0.0f, 0.0f, 0.0f, &overlay, &overlay, juce::Time::getCurrentTime(), at,
                                       juce::Time::getCurrentTime(), 1, false));
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000));
    ASSERT_TRUE(dispatchUntil([&] { return !view->isVisible(); }, 2000));
}

TEST_F(ModMatrixTest, TheListListensToEveryModulatableParameterUntilItGoes)
{
    auto* parameters = pi()->getParameterManager();
    auto& list = panel->getListBox();
    // The matrix was never opened in this test, so the list must be attached from the moment the
    // editor exists, not from when it is shown.
    EXPECT_EQ(list.getNumListenedParameters(), 1405);
    std::vector<int> withEditor(QXVParameterManager::numParameters);
    for (int i = 0; i < QXVParameterManager::numParameters; ++i)
        withEditor[static_cast<size_t>(i)] = parameters->getParameter(i)->getNumListeners();

    instance.closeEditor();
    int modulatable = 0;
    for (int i = 0; i < QXVParameterManager::numParameters; ++i)
    {
        auto* parameter = parameters->getParameter(i);
        modulatable += parameter->isModulatable();
        // The editor's other controls listen too; the list is one listener of each modulatable one.
        EXPECT_LE(parameter->getNumListeners(),
                  withEditor[static_cast<size_t>(i)] - (parameter->isModulatable() ? 1 : 0))
            << i;
    }
    // Counted from the parameters themselves, this confirms that the number the list reported was
    // the full set.
    EXPECT_EQ(modulatable, 1405);

    // Automation of every modulatable parameter after the editor closed reaches no list.
    for (int i = 0; i < QXVParameterManager::numParameters; ++i)
        if (auto* parameter = parameters->getParameter(i); parameter->isModulatable())
            parameter->setValueNotifyingHost(1.0f - parameter->getValue());
    runMessageLoopFor(60);
}

TEST_F(ModMatrixTest, AListBoxOnItsOwnAttachesAndDetachesExactly)
{
    auto* parameters = pi()->getParameterManager();
    std::vector<int> before(QXVParameterManager::numParameters);
    for (int i = 0; i < QXVParameterManager::numParameters; ++i)
        before[static_cast<size_t>(i)] = parameters->getParameter(i)->getNumListeners();
    {
        // The fixture's editor is still open and its own list is already in the earlier counts, so
        // this second list must add exactly one listener per modulatable parameter and none
        // elsewhere.
        QXVModMatrixListBox list(pi());
        for (int i = 0; i < QXVParameterManager::numParameters; ++i)
        {
            auto* parameter = parameters->getParameter(i);
            ASSERT_EQ(parameter->getNumListeners(),
                      before[static_cast<size_t>(i)] + (parameter->isModulatable() ? 1 : 0))
                << i;
        }
        // Automation on the message thread reaches it.
        auto* automated = parameters->getParameter(synthDestination());
        // The new value is picked from the far side of the range so that it always differs from
        // the current one: 0.7 goes to 0.1, and 0.5 goes to 0.9.
        automated->setValueNotifyingHost(automated->getValue() > 0.5f ? 0.1f : 0.9f);
        EXPECT_TRUE(dispatchUntil([&] { return list.getParameterCallbackCount() >= 1; }, 1000));
    }
    // The list left scope just above, so every count must be back to its starting value exactly; a
    // lower count would mean it had removed someone else's listener.
    for (int i = 0; i < QXVParameterManager::numParameters; ++i)
        ASSERT_EQ(parameters->getParameter(i)->getNumListeners(), before[static_cast<size_t>(i)]) << i;
}

// Editors closed with a filter menu still open, many times over, leave no
// listener on any parameter, and the late answer reaches nobody.
TEST_F(ModMatrixTest, ClosingWithAFilterMenuOpenLeavesNothingBehind)
{
    // The editor opened by the fixture goes first, so the starting counts are those of a processor
    // with no editor.
    instance.closeEditor();
    auto* parameters = pi()->getParameterManager();
    std::vector<int> before(QXVParameterManager::numParameters);
    for (int i = 0; i < QXVParameterManager::numParameters; ++i)
        before[static_cast<size_t>(i)] = parameters->getParameter(i)->getNumListeners();
    for (int round = 0; round < 20; ++round)
    {
        MenuHook menus;
        auto& matrix = instance.openEditor().getMainView()->getModMatrixView();
        matrix.getPanel().getModulatorFilterButton().triggerClick();
        ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 2000));
        instance.closeEditor();
        // Id 9 would select source 7 if the closed panel still handled the answer. The hook is
        // declared outside the editor's lifetime so that it can reply this late.
        menus.answer(9);
        EXPECT_EQ(state().getModulatorIDFilter(), -1) << "the closed editor's menu changes nothing";
    }
    // Checked after all the rounds, so a listener left behind by each closing would add up to 20
    // on its parameter.
    for (int i = 0; i < QXVParameterManager::numParameters; ++i)
        ASSERT_EQ(parameters->getParameter(i)->getNumListeners(), before[static_cast<size_t>(i)]) << i;
}
