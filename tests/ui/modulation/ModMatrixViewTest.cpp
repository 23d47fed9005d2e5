/*
 * Drives the mod matrix inside a complete editor and checks how it opens, closes and keeps its
 * selection and filters. The tests write to the modulation manager's matrix state, post messages
 * on the bus or press the toolbar button, then read the view, the state and the recorded interface
 * events. The matrix state is the shared ground: the view, the button and the tests all work on
 * the same object. The fixture opens a new editor for each test, and its post helper waits for
 * delivery, so the checks after it see the reaction.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVModulationStates.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVParameterLayout.h"
#include "support/EventRecorder.h"
#include "support/FakeBackend.h"
#include "ui/modulation/QXVModMatrixView.h"
#include "ui/play/QXVModulationToolbar.h"
#include "ui/shell/QXVTessalyMainView.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::EventRecorder;
using tessaly::test::FakeBackend;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// The editor's own mod matrix, with analytics pointed at the fake back-end.
class ModMatrixViewTest : public ::testing::Test
{
protected:
    // The back-end address, the accepted events and the observer are set before the editor opens,
    // so whatever it reports while being built already goes to them. The main and view pointers
    // belong to the editor and hold only until TearDown closes it.
    void SetUp() override
    {
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        instance.settings().setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
        fake.acceptEvents();
        // The observer is static and captures this, so it would outlive the fixture if TearDown
        // did not reset it.
        QXVAnalyticsManager::setInterfaceEventObserverForTesting(
            [this](const std::string& name, const nlohmann::json& properties)
            { interfaceEvents.emplace_back(name, properties); });
        main = instance.openEditor().getMainView();
        view = &main->getModMatrixView();
        runMessageLoopFor(20);
    }
    void TearDown() override
    {
        // The editor closes first, while the observer and the vector it fills still exist; then
        // the observer goes, before the fixture it points to is destroyed.
        instance.closeEditor();
        QXVAnalyticsManager::setInterfaceEventObserverForTesting(nullptr);
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    // Returns a live reference, so setters called through it change the manager's own state, with
    // no message posted by the test.
    QXVModulationMatrixState& state() { return pi()->getModulationManager()->getMatrixState(); }
    // Returns once the message has come round on the bus, or fails after 2000 ms. The witness has
    // to listen before the post, or it could miss the delivery. A failed ASSERT here leaves only
    // this helper; the calling test goes on.
    void post(const char* name, juce::var v1 = {}, juce::var v2 = {})
    {
        RecordingBusListener witness(pi(), {name});
        pi()->getMessageManager()->postMessage(name, v1, v2, {}, {});
        ASSERT_TRUE(dispatchUntil([&] { return !witness.messages.empty(); }, 2000));
        // The witness may hear the message before other listeners do, so a few more milliseconds
        // let those and any follow-up messages run.
        runMessageLoopFor(5);
    }
    // Counts openings of any panel since SetUp, whatever its name property; the total is never
    // reset within a test.
    int panelOpenedCount() const
    {
        int n = 0;
        for (const auto& [name, properties] : interfaceEvents)
            n += name == "panel_opened" ? 1 : 0;
        return n;
    }
    // Builds a single, undragged click at the centre of c, in its own coordinates. It is handed
    // straight to mouseDown, so no hit testing takes place.
    static juce::MouseEvent pressOn(juce::Component& c)
    {
        const auto at = c.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        return {juce::Desktop::getInstance().getMainMouseSource(),
                at,
                {},
                1.0f,
                0.0f,
                0.0f,
                0.0f,
                0.0f,
                &c,
                &c,
                now,
                at,
                now,
                1,
                false};
    }
    // Finds the lowest parameter index that belongs to the module and can be modulated, or -1 if
    // there is none. Indices without a layout are skipped before the layout is read.
    int modulatableParameterOfModule(int module)
    {
        for (int p = 0; p < QXVParameterManager::numParameters; ++p)
            if (const auto* layout = QXVParameterLayouts::find(p);
                layout != nullptr && layout->moduleNumber == module &&
                pi()->getParameterManager()->getParameter(p)->isModulatable())
                return p;
        return -1;
    }

    // Declaration order matters: the instance is built after the folders and the fake back-end and
    // destroyed before them, so both are there for its whole life.
    ScopedTestFolders folders;
    FakeBackend fake;
    Instance instance;
    QXVTessalyMainView* main = nullptr;
    QXVModMatrixView* view = nullptr;
    std::vector<std::pair<std::string, nlohmann::json>> interfaceEvents;
};
} // namespace

TEST_F(ModMatrixViewTest, OpeningTwiceRecordsOnePanelOpenedAndSendsNothing)
{
    EventRecorder sent;
    post(QXVMessageNames::OPEN_MOD_MATRIX);
    post(QXVMessageNames::OPEN_MOD_MATRIX);
    EXPECT_TRUE(view->isVisible());
    ASSERT_EQ(panelOpenedCount(), 1);
    for (const auto& [name, properties] : interfaceEvents)
    {
        if (name == "panel_opened")
        {
            EXPECT_EQ(properties, nlohmann::json({{"name", "Mod Matrix"}}));
        }
    }
    EXPECT_EQ(pi()->getAnalyticsManager()->getSessionProperties()["last_panel_opened"], "Mod Matrix");

    // An absence can only be checked after giving a late send time to arrive.
    runMessageLoopFor(100);
    EXPECT_EQ(sent.count("panel_opened"), 0) << "no event goes out";
    // Other events may go out (and carry the session's last panel); none is a panel opening.
    for (const auto& body : fake.events())
        EXPECT_NE(body.value("event_name", ""), "panel_opened");

    // Closing and opening again is a new opening.
    post(QXVMessageNames::CLOSE_MOD_MATRIX);
    post(QXVMessageNames::OPEN_MOD_MATRIX);
    EXPECT_EQ(panelOpenedCount(), 2);
}

TEST_F(ModMatrixViewTest, ClosingClearsTheSelectionAndStopsTheHighlightsFrameCallback)
{
    auto& highlight = view->getSelectionOverlay().getAnimatedHighlight();
    EXPECT_FALSE(highlight.isCallingVBlankCallback()) << "closed at start";
    EXPECT_FALSE(view->getPanel().getListBox().isVisible());

    const juce::Rectangle<float> area(200.0f, 520.0f, 78.0f, 60.0f);
    // Here the selection comes before the opening; in the loop below it comes after.
    state().setSelectedModulator(5, area, {});
    post(QXVMessageNames::OPEN_MOD_MATRIX);
    EXPECT_TRUE(highlight.isCallingVBlankCallback());
    EXPECT_TRUE(view->getPanel().getListBox().isVisible());
    EXPECT_TRUE(view->getPanel().getListBox().getListBox().isVisible());

    struct Case
    {
        const char* closer;
    };
    // The first pass posts its open to a matrix that is still open from above; the second reopens
    // the one that the first pass closed.
    for (const auto& c :
         {Case{QXVMessageNames::CLOSE_MOD_MATRIX}, Case{QXVMessageNames::HIDE_ALL_FLOATING_PANELS}})
    {
        SCOPED_TRACE(c.closer);
        // A value other than -1, so that a filter kept on closing can be told from a cleared one.
        state().setModulatorIDFilter(7);
        post(QXVMessageNames::OPEN_MOD_MATRIX);
        state().setSelectedModulator(5, area, {});
        post(c.closer);
        EXPECT_FALSE(view->isVisible());
        EXPECT_FALSE(highlight.isCallingVBlankCallback());
        EXPECT_EQ(state().getSelectedModulator(), -1);
        EXPECT_FALSE(state().isGlobalMatrixSelected());
        EXPECT_TRUE(state().getSelectedArea().isEmpty());
        EXPECT_EQ(state().getModulatorIDFilter(), 7) << "filters stay";
        EXPECT_FALSE(view->getPanel().getListBox().isVisible());
    }
}

TEST_F(ModMatrixViewTest, APresetLoadClearsFiltersAndSelectionEvenWhileClosed)
{
    // The matrix has not been opened in the first pass, so the clearing cannot depend on a close.
    // In the second pass the preset load itself has to hide it.
    for (const bool open : {false, true})
    {
        SCOPED_TRACE(open);
        if (open)
            post(QXVMessageNames::OPEN_MOD_MATRIX);
        state().setParameterIDFilter(modulatableParameterOfModule(52));
        state().setSelectedModulator(7, {10.0f, 10.0f, 20.0f, 20.0f}, {});
        post(QXVMessageNames::PRESET_LOAD_STARTED);
        EXPECT_FALSE(view->isVisible());
        EXPECT_EQ(state().getModulatorIDFilter(), -1);
        EXPECT_EQ(state().getParameterIDFilter(), -1);
        EXPECT_EQ(state().getSelectedModulator(), -1);
        EXPECT_EQ(view->getPanel().getParameterFilterButton().getButtonText(), "All");
    }
}

TEST_F(ModMatrixViewTest, AReplacedEffectClosesTheMatrixOnItsParameterOrClearsItsFilter)
{
    // Some module with a modulatable parameter, and another one.
    int module = -1, p = -1;
    // Searches from 175 down to 53 and stops at the first hit. Module 52 is left out because it
    // serves as the other effect, which must differ from this one. A miss leaves p at -1, which
    // keeps the loop going.
    for (int m = 175; m > 52 && p < 0; --m)
        if ((p = modulatableParameterOfModule(m)) >= 0)
            module = m;
    ASSERT_GE(p, 0);
    const int other = modulatableParameterOfModule(52);
    ASSERT_GE(other, 0);
    const juce::Rectangle<float> area(400.0f, 200.0f, 40.0f, 40.0f);

    struct Case
    {
        const char* what;
        bool select;  // p selected, else p as the destination filter
        int replaced; // module number replaced
        bool staysOpen;
        int selected;
        int filter;
    };
    // With p selected, replacing its own module closes the matrix and drops the selection. With p
    // only as filter, the matrix stays open and the filter goes from p to -1. Replacing module 52
    // changes nothing in either mode.
    const Case cases[] = {
        {"selected parameter's effect", true, module, false, -1, -1},
        {"another effect", true, 52, true, p, -1},
        {"filtered parameter's effect", false, module, true, -1, -1},
        {"filter on another effect", false, 52, true, -1, p},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Closing keeps the filters, so each row has to reset them itself.
        state().setModulatorIDFilter(-1);
        state().setParameterIDFilter(-1);
        if (c.select)
            state().setSelectedParameter(p, area, area);
        else
        {
            // The global selection leaves no parameter selected, so the filter is the only tie to
            // p.
            state().setGlobalMatrixSelected(area, {});
            state().setParameterIDFilter(p);
        }
        post(QXVMessageNames::OPEN_MOD_MATRIX);
        ASSERT_TRUE(view->isVisible());
        // Created after the opening and checked before the closing post at the end of the pass, so
        // it counts only closes caused by the replacement.
        RecordingBusListener closes(pi(), {QXVMessageNames::CLOSE_MOD_MATRIX});
        post(QXVMessageNames::SELECTED_PROCESSOR_CHANGED, 3, c.replaced);
        runMessageLoopFor(20);
        EXPECT_EQ(view->isVisible(), c.staysOpen);
        EXPECT_EQ(closes.messages.size(), c.staysOpen ? 0u : 1u);
        EXPECT_EQ(state().getSelectedParameter(), c.selected);
        EXPECT_EQ(state().getParameterIDFilter(), c.filter);
        post(QXVMessageNames::CLOSE_MOD_MATRIX);
    }
    juce::ignoreUnused(other);
}

TEST_F(ModMatrixViewTest, ASlotSwapMovesTheSelectionAndANonSourceMovesNothing)
{
    struct Case
    {
        int selectedBefore;
        int filterBefore;
        int from, to; // module numbers
        int selectedAfter;
        int filterAfter;
    };
    // In these rows a source's number is its module number less 3: module 10 is source 7 and
    // module 14 is source 11, so a swap from 10 to 14 turns 7 into 11. The same sum gives -1 for
    // module 2, which is also the value for no modulator, hence the fourth row.
    const Case cases[] = {
        {7, -1, 10, 14, 11, -1}, {-1, 7, 10, 14, -1, 11},
        {7, -1, 2, 14, 7, -1},   // module 2 is no source: nothing moves
        {-1, -1, 2, 14, -1, -1}, // and "no modulator" does not become source 11
        {7, -1, 10, 60, -1, -1}, // to a module that is no source: the selection goes
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // Drops what the previous row left selected, since rows with -1 select nothing themselves.
        state().clearSelection();
        state().setModulatorIDFilter(c.filterBefore);
        if (c.selectedBefore >= 0)
            state().setSelectedModulator(c.selectedBefore, {10.0f, 10.0f, 20.0f, 20.0f}, {});
        // The matrix is never opened in this test, so the state has to follow the swap while the
        // view is closed.
        post(QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED, c.from, c.to);
        EXPECT_EQ(state().getSelectedModulator(), c.selectedAfter);
        EXPECT_EQ(state().getModulatorIDFilter(), c.filterAfter);
    }
}

TEST_F(ModMatrixViewTest, TheButtonOpensTheGlobalMatrixAndTheNextClickClosesIt)
{
    auto& button = main->getModulationToolbar().getModMatrixButton();
    RecordingBusListener bus(pi(), {QXVMessageNames::OPEN_MOD_MATRIX, QXVMessageNames::CLOSE_MOD_MATRIX});
    // Returns the names heard since the last call and empties the list, so each check covers one
    // step only.
    const auto names = [&]
    {
        juce::StringArray seen;
        for (const auto& m : bus.messages)
            seen.add(m.name);
        bus.messages.clear();
        return seen.joinIntoString(" ");
    };

    // The press bypasses the post helper, so the test runs the message loop itself to let the
    // button's message arrive.
    button.mouseDown(pressOn(button));
    runMessageLoopFor(20);
    EXPECT_EQ(names(), "OPEN_MOD_MATRIX");
    EXPECT_TRUE(button.isOpen);
    EXPECT_TRUE(state().isGlobalMatrixSelected());
    EXPECT_EQ(state().getSelectedModulator(), -1);
    const auto expectedArea = button.getAreaInEditor();
    EXPECT_EQ(state().getSelectedArea(), expectedArea);
    EXPECT_FALSE(expectedArea.isEmpty());
    EXPECT_EQ(state().getSelectedOutline().getBounds(), button.makeOutline(expectedArea).getBounds());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(button.getOutlineColour().getARGB(), 0xff4e5765u) << "open, not hovered";

    // The global panel sits 40 right of the middle at y 95.
    const auto body = view->getSelectionOverlay().getPanelBounds();
    EXPECT_EQ(body.getY(), 95);
    // The wanted position is kept between 24 and the width less 827. At a width of 1400 it is 40 +
    // 700 - 401 = 339, within the limits; at 900 it would be 89, and the upper limit makes it 73.
    EXPECT_EQ(body.getX(), juce::jlimit(24, main->getWidth() - 827, 40 + main->getWidth() / 2 - 401));

    button.mouseDown(pressOn(button));
    runMessageLoopFor(20);
    EXPECT_EQ(names(), "CLOSE_MOD_MATRIX");
    EXPECT_FALSE(view->isVisible());

    // Closed elsewhere: the next click opens again.
    button.mouseDown(pressOn(button));
    runMessageLoopFor(20);
    post(QXVMessageNames::CLOSE_MOD_MATRIX);
    // Throws away the open and close just heard, so the last check sees only the final click.
    names();
    EXPECT_FALSE(button.isOpen);
    button.mouseDown(pressOn(button));
    runMessageLoopFor(20);
    EXPECT_EQ(names(), "OPEN_MOD_MATRIX");

    // The matrix leaving its global mode (a modulator selected) also clears it.
    state().setSelectedModulator(4, {10.0f, 10.0f, 20.0f, 20.0f}, {});
    // No message loop runs after the selection, so the button must have been updated within that
    // call.
    EXPECT_FALSE(button.isOpen);
}
