/*
 * Tests the matrix list and its rows against a prepared plug-in: which routings are listed and in
 * what order, how notices keep the list in step, and how a row turns menu picks into changes of
 * the modulation manager. Routings are mostly made directly in the manager without a notice, after
 * which the list is rebuilt by hand. Row edits run the other way, from a menu answer through the
 * row into the manager and on to a rebuild of the audio graph. Menu answers and graph rebuilds are
 * asynchronous, so the tests wait for them and count rebuilds from a settled state. In both source
 * and destination menus, entry 1 is "---" and index n has ID n + 2.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVModulationStates.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVParameterDefinition.h"
#include "parameters/QXVParameterLayout.h"
#include "parameters/QXVParameterTable.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/HostSimulator.h"
#include "ui/MenuHook.h"
#include "ui/modulation/QXVModMatrixListBox.h"
#include "ui/modulation/QXVModMatrixRow.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;

namespace
{
constexpr int ampEnv = 4;
constexpr int env1 = 5; // modulation slot 1: envelope 5, LFO 6, curve 7, follower 8 (modules 8 to 11)
constexpr int lfo1 = 6;
// Slots are four sources apart, so slot 2 starts at 9 and slot 3 at 13, with its LFO at 14. In
// these slots the module number is the source plus 3: source 5 is module 8, source 14 is module
// 17.
constexpr int env2 = 9;

// Records bypass notices as pairs of parameter and source, in order of arrival. The inherited
// constructor takes the processor.
struct BypassNotices : QXVModulationManager::Listener
{
    using QXVModulationManager::Listener::Listener;
    void connectionBypassChanged(int p, int k) override { notices.emplace_back(p, k); }
    std::vector<std::pair<int, int>> notices;
};

// Counts the rebuilds of the audio graph. It registers itself on construction and leaves again on
// destruction, so it must not outlive the graph; as a local of a test it goes before the fixture's
// instance.
struct RebuildCounter final : QXVAudioGraphManagerInterface::GraphListener
{
    explicit RebuildCounter(QXVAudioGraphManagerInterface& g) : graph(g) { graph.addGraphListener(this); }
    virtual ~RebuildCounter() { graph.removeGraphListener(this); }
    void graphRebuilt() override { ++rebuilds; }
    QXVAudioGraphManagerInterface& graph;
    int rebuilds = 0;
};

class ModMatrixRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host prepares the processor before the list exists, and the loop run lets the
        // resulting messages pass, so the list is built against a settled graph.
        host = std::make_unique<tessaly::test::HostSimulator>(*instance.processor, 48000.0, 256);
        host->prepare();
        runMessageLoopFor(20);
        list = std::make_unique<QXVModMatrixListBox>(pi());
        // Room for eight rows: a JUCE list box creates components for rows in view, and the tests
        // fetch rows by index through them.
        list->setBounds(0, 0, 800, QXVModMatrixListBox::rowHeight * 8);
        list->getListBox().setRowHeight(QXVModMatrixListBox::rowHeight);
        // Visibility matters here, since a hidden list keeps its records but does not rebuild its
        // rows.
        list->setVisible(true);
    }
    void TearDown() override
    {
        // The list goes first, so that resetting selections and filters below no longer reaches
        // it. The value -1 stands for none in all four of them.
        list.reset();
        state().setSelectedModulator(-1, {}, {});
        state().setSelectedParameter(-1, {}, {});
        state().setModulatorIDFilter(-1);
        state().setParameterIDFilter(-1);
        state().setFilterBypass(false);
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVModulationManager& modulation() { return *pi()->getModulationManager(); }
    QXVModulationMatrixState& state() { return modulation().getMatrixState(); }
    QXVAudioGraphManagerInterface& graph() { return *pi()->getAudioGraphManager(); }
    QXVParameter& parameter(int p) { return *pi()->getParameterManager()->getParameter(p); }

    // The first modulatable parameter whose display name passes the test.
    int findParameter(const std::function<bool(const QXVParameter&)>& test)
    {
        // Parameters that cannot be modulated are skipped even when their name fits, so an index
        // found here can be used as a routing destination.
        for (int p = 0; p < QXVParameterManager::numParameters; ++p)
            if (auto* candidate = pi()->getParameterManager()->getParameter(p);
                candidate->isModulatable() && test(*candidate))
                return p;
        return -1;
    }
    // The module narrows the search when several modules share a display name; a negative one
    // accepts any module.
    int named(const juce::String& name, int module = -1)
    {
        return findParameter(
            [&](const QXVParameter& c) {
                return c.getDefinition().displayName == name && (module < 0 || c.getModuleNumber() == module);
            });
    }
    void route(int p, int k, float amount = 0.25f)
    {
        // The last argument turns the notice off, so the list does not learn of this routing until
        // rebuild() is called. The amount is set afterwards because it belongs to the routing just
        // made.
        modulation().addModulation(p, k, false);
        modulation().setModAmount(p, k, amount);
        ASSERT_TRUE(isModulatorConnectedTo(pi(), p, k)) << p << " from " << k;
    }

    // Makes the node with this module number the active one of its group, as a slot holds several
    // nodes of which one is selected. Group numbers without a group are skipped, and an unknown
    // module changes nothing.
    void activate(int module)
    {
        for (int g = 0; g < 18; ++g)
            if (auto* group = graph().getProcessorGroup(g))
                for (int i = 0; i < group->members.size(); ++i)
                    if (group->members[i]->moduleNumber == module)
                        group->setActiveSlot(i);
        runMessageLoopFor(20);
    }

    void rebuild()
    {
        // The order matters: the cached records are dropped first, so that the rebuild gathers the
        // routings from the manager again. Without that, routings made silently would be missing.
        list->dropCachedRows();
        list->rebuildRows();
    }

    // "source>destination" per row ("-" for none).
    juce::String rows() const
    {
        // A routing from source 5 to parameter 120 followed by an empty blank row reads "5>120,
        // ->- blank".
        juce::StringArray texts;
        for (const auto& r : list->routings)
            texts.add((r.modulator < 0 ? juce::String("-") : juce::String(r.modulator)) + ">" +
                      (r.parameter < 0 ? juce::String("-") : juce::String(r.parameter)) +
                      (r.connected ? "" : " blank"));
        return texts.joinIntoString(", ");
    }

    QXVModMatrixRow& row(int i)
    {
        auto* r = list->getRowComponent(i);
        EXPECT_NE(r, nullptr) << "row " << i;
        return *r;
    }

    // Destroyed in reverse order, so the list and the host go before the instance they both refer
    // to.
    Instance instance;
    std::unique_ptr<tessaly::test::HostSimulator> host;
    std::unique_ptr<QXVModMatrixListBox> list;
};

//==============================================================================
TEST_F(ModMatrixRowsTest, TheListGathersFiltersAndOrdersRoutings)
{
    // Nothing routed, nothing selected: one blank row.
    rebuild();
    ASSERT_EQ(list->getNumRows(), 1);
    EXPECT_EQ(row(0).sourceButton->getButtonText(), "---");
    EXPECT_EQ(row(0).destinationButton->getButtonText(), "---");
    EXPECT_EQ(row(0).depthSourceButton->getButtonText(), "---");

    // Parameter order and name order disagree for the first two.
    const int cutoff = named("Granular Pan");
    const int attack = named("Granular Cutoff");
    const int third = named("Osc A Pan");
    const int fourth = named("Osc A Level");
    ASSERT_TRUE(cutoff >= 0 && attack >= 0 && third >= 0 && fourth >= 0);
    // Here attack is the index of "Granular Cutoff" and cutoff that of "Granular Pan". The first
    // name sorts earlier although its index is higher, so an order by index and an order by name
    // give different lists.
    ASSERT_LT(
        parameter(attack).getDefinition().displayName.compare(parameter(cutoff).getDefinition().displayName),
        0);
    ASSERT_GT(attack, cutoff);
    route(cutoff, env2);
    route(cutoff, env1);
    route(attack, env1);
    route(third, env1);
    route(fourth, ampEnv);
    // The second argument is the source of the depth, the third the source of the routing it acts
    // on: source 5 now scales the routing from source 4 to the fourth parameter.
    modulation().addDepthModulation(fourth, env1, ampEnv, true, false);

    // The blank row appears as -1 in the destinations and has no entry in the sources, so that
    // list is one shorter; its source is checked through blankSource.
    struct Case
    {
        const char* what;
        int selected, filter, parameterFilter;
        bool bypass;
        std::vector<int> sources;      // of the routings, in order
        std::vector<int> destinations; // -1: the blank row
        int blankSource;
    };
    // Rows are ordered by source index and then by destination name. With source 5 selected, the
    // routing from source 4 is listed too, because source 5 feeds its depth. The blank row takes
    // over the selected or filtered source, and a bypassed filter gives the same list as no
    // filter.
    const Case cases[] = {
        {"global",
         -1,
         -1,
         -1,
         false,
         {ampEnv, env1, env1, env1, env2},
         {fourth, attack, cutoff, third, cutoff, -1},
         -1},
        {"modulator selected",
         env1,
         -1,
         -1,
         false,
         {ampEnv, env1, env1, env1},
         {fourth, attack, cutoff, third, -1},
         env1},
        {"modulator filter", -1, env2, -1, false, {env2}, {cutoff, -1}, env2},
        {"filter bypassed",
         -1,
         env2,
         -1,
         true,
         {ampEnv, env1, env1, env1, env2},
         {fourth, attack, cutoff, third, cutoff, -1},
         -1},
    };
    for (const auto& c : cases)
    {
        state().setSelectedModulator(c.selected, {}, {});
        state().setModulatorIDFilter(c.filter);
        state().setFilterBypass(c.bypass);
        rebuild();
        // Stops here when the count is wrong, since the loop below indexes the routings by the
        // expected size.
        ASSERT_EQ(list->getNumRows(), static_cast<int>(c.destinations.size())) << c.what << ": " << rows();
        for (size_t i = 0; i < c.destinations.size(); ++i)
        {
            const auto& r = list->routings[i];
            if (c.destinations[i] < 0)
            {
                EXPECT_FALSE(r.connected) << c.what;
                EXPECT_EQ(r.modulator, c.blankSource) << c.what;
                EXPECT_EQ(r.parameter, -1) << c.what;
                EXPECT_EQ(i, c.destinations.size() - 1) << "the blank row comes last";
            }
            else
            {
                EXPECT_TRUE(r.connected) << c.what;
                EXPECT_EQ(r.modulator, c.sources[i]) << c.what << ": " << rows();
                EXPECT_EQ(r.parameter, c.destinations[i]) << c.what << ": " << rows();
            }
        }
    }
    // The depth routing shows its depth source.
    state().setSelectedModulator(-1, {}, {});
    state().setModulatorIDFilter(-1);
    state().setFilterBypass(false);
    rebuild();
    EXPECT_EQ(list->routings[0].depthModulator, env1);
    EXPECT_TRUE(list->routings[0].hasDepthModulation);

    // A parameter selected: its routings and no blank row while the source is open... with one.
    state().setSelectedParameter(cutoff, {}, {});
    rebuild();
    // With a parameter selected, the blank row comes with that destination already filled in and
    // its source open.
    EXPECT_EQ(rows(), juce::String(env1) + ">" + juce::String(cutoff) + ", " + juce::String(env2) + ">" +
                          juce::String(cutoff) + ", ->" + juce::String(cutoff) + " blank");
}

// The routing itself stays in the manager when its slot is switched to another node; it just
// leaves the list and the source menu until the node is active again.
TEST_F(ModMatrixRowsTest, OnlyTheSelectedNodeOfASlotCounts)
{
    const int cutoff = named("Filter 1 Cutoff");
    ASSERT_GE(cutoff, 0);
    route(cutoff, env1);
    rebuild();
    // The routing and the blank row.
    EXPECT_EQ(list->getNumRows(), 2) << rows();
    const auto menu = QXVMenus::describe(list->getModulatorMenu().getMenu());
    EXPECT_NE(QXVMenus::findItem(menu, env1 + 2), nullptr);
    EXPECT_EQ(QXVMenus::findItem(menu, lfo1 + 2), nullptr);

    // Slot 1 switched to its LFO: its envelope, curve and follower are neither listed nor offered.
    activate(9);
    rebuild();
    EXPECT_EQ(list->getNumRows(), 1) << rows();
    const auto after = QXVMenus::describe(list->getModulatorMenu().getMenu());
    EXPECT_NE(QXVMenus::findItem(after, lfo1 + 2), nullptr);
    for (const int k : {env1, 7, 8})
        EXPECT_EQ(QXVMenus::findItem(after, k + 2), nullptr) << k;
    // The source menu names sources by their nodes.
    EXPECT_EQ(QXVMenus::findItem(after, ampEnv + 2)->text, "Amp Envelope");
    // Back to the envelope. Rebuilding the rows is enough to refresh the menu, without dropping
    // the cached records.
    activate(8);
    list->rebuildRows();
    EXPECT_EQ(QXVMenus::findItem(QXVMenus::describe(list->getModulatorMenu().getMenu()), env1 + 2)->text,
              "Envelope 1");
}

// Here the list is told of changes by notices and not by rebuild(). The records in the list and
// the routings in the manager can differ on purpose, and the test checks when they do.
TEST_F(ModMatrixRowsTest, ConnectionNoticesKeepTheRoutingsInStep)
{
    const int cutoff = named("Filter 1 Cutoff");
    const int attack = named("Filter 1 Morph");
    rebuild();
    ASSERT_EQ(list->getNumRows(), 1);

    // A routing made elsewhere (with notification) appears, its removal takes it away.
    modulation().addModulation(cutoff, env1, true);
    EXPECT_EQ(rows(), juce::String(env1) + ">" + juce::String(cutoff) + ", ->- blank");
    const auto before = rows();
    // Unknown parameter IDs and negative sources change nothing.
    list->modulatorConnectionChanged("NoSuchModule_NoSuchParameter", env1);
    // These calls go straight to the listener method, as the manager would not send notices with
    // such arguments for a real routing.
    list->modulatorConnectionChanged(parameter(attack).paramID, -1);
    EXPECT_EQ(rows(), before);
    // While a row edits its own routing the list ignores the notices.
    list->suspendConnectionUpdates = true;
    modulation().addModulation(attack, env1, true);
    EXPECT_EQ(rows(), before);
    list->suspendConnectionUpdates = false;
    modulation().removeModulation(cutoff, env1);
    // The routing to attack was added while notices were suspended and is not caught up
    // afterwards, so it is missing here even though the manager has it.
    EXPECT_EQ(rows(), "->- blank");

    // A new range of a listed destination rebuilds the rows (their slider units); others do not.
    modulation().addModulation(cutoff, env1, true);
    int rebuilds = list->getRebuildCount();
    list->parameterMappingChanged(parameter(cutoff).paramID);
    EXPECT_EQ(list->getRebuildCount(), rebuilds + 1);
    list->parameterMappingChanged(parameter(attack).paramID);
    list->parameterMappingChanged("NoSuchModule_NoSuchParameter");
    // The count stays the same for attack because the list does not hold it as a destination,
    // whatever the manager knows, and for the unknown ID because it matches no parameter.
    EXPECT_EQ(list->getRebuildCount(), rebuilds + 1);
    modulation().removeModulation(cutoff, env1);

    // Hidden, the list does not rebuild (but keeps its records).
    rebuilds = list->getRebuildCount();
    list->setVisible(false);
    modulation().addModulation(cutoff, env2, true);
    EXPECT_EQ(list->getRebuildCount(), rebuilds);
    // The last record is the new routing itself and not a blank row, which shows that the record
    // was added without a rebuild.
    EXPECT_EQ(list->routings.back().modulator, env2);
}

TEST_F(ModMatrixRowsTest, RowsShowTheirRoutingInTheFixedLayout)
{
    EXPECT_EQ(QXVModMatrixRow::sourceText(ampEnv), "Amp Env");
    EXPECT_EQ(QXVModMatrixRow::sourceText(env1), "Env 1");
    EXPECT_EQ(QXVModMatrixRow::sourceText(-1), "---");
    struct Name
    {
        const char* in;
        const char* out;
    };
    // "Compressor" and "Distortion" are shortened when another word stands before them, so
    // "Compressor Ratio" stays whole. Dropping the second "Macro" leaves the space in front of it,
    // and the expected text includes that space.
    for (const auto& n :
         {Name{"Macro 2 Macro", "Macro 2 "},
          Name{"Quillane Compressor A Threshold", "Quillane Comp. A Threshold"},
          Name{"Jorvin Distortion B Drive", "Jorvin Dist. B Drive"},
          Name{"Compressor Ratio", "Compressor Ratio"}, Name{"Filter 1 Cutoff", "Filter 1 Cutoff"}})
        EXPECT_EQ(QXVModMatrixRow::shortenDestinationName(n.in), n.out);
    // The real names go the same way.
    const auto definitionNamed = [](const juce::String& name)
    {
        // Searches the whole definition table, including parameters that cannot be modulated,
        // which named() would skip.
        for (int p = 0; p < QXVParameterManager::numParameters; ++p)
            if (getParameterDefinition(p).displayName == name)
                return p;
        return -1;
    };
    const std::pair<const char*, const char*> real[] = {
        {"Macro 2 Macro", "Macro 2 "},
        {"Quillane Compressor A Attack", "Quillane Comp. A Attack"},
        {"Jorvin Distortion A Drive", "Jorvin Dist. A Drive"}};
    for (const auto& [name, shown] : real)
    {
        const int p = definitionNamed(name);
        if (p < 0)
        {
            ADD_FAILURE() << "no parameter named " << name;
            // A missing name is reported as a failure, but the remaining names are still checked.
            continue;
        }
        EXPECT_EQ(QXVModMatrixRow::destinationText(p), shown);
    }

    // Slider units: percent for a percent or skewed range, decibels for a straight decibel range.
    juce::Array<QXVParameterRange> ranges;
    ranges.add(makeParameterRange(QXVConverterKind::Percent, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f));
    ranges.add(makeParameterRange(QXVConverterKind::Decibel, -60.0f, 12.0f, 0.0f, 2.0f, 0.0f));
    ranges.add(makeParameterRange(QXVConverterKind::Decibel, -24.0f, 24.0f, 0.0f, 1.0f, 0.0f));
    ranges.add(makeParameterRange(QXVConverterKind::GenericSigned, -24.0f, 24.0f, 0.0f, 1.0f, 0.0f));
    // False means that the slider shows percent. Range 1 is in decibels but skewed, so equal
    // slider steps are not equal decibel steps; range 2 has the same unit without skew and can be
    // shown as it is.
    EXPECT_FALSE(QXVModMatrixRow::isDisplayableRange(0, ranges));
    EXPECT_FALSE(QXVModMatrixRow::isDisplayableRange(1, ranges));
    EXPECT_TRUE(QXVModMatrixRow::isDisplayableRange(2, ranges));
    EXPECT_TRUE(QXVModMatrixRow::isDisplayableRange(3, ranges));
    // Index 4 lies past the four ranges and has to give false without reading beyond the array.
    EXPECT_FALSE(QXVModMatrixRow::isDisplayableRange(4, ranges));

    const int cutoff = named("Filter 1 Cutoff");
    route(cutoff, env1, 0.5f);
    rebuild();
    auto& r = row(0);
    EXPECT_EQ(r.sourceButton->getButtonText(), "Env 1");
    EXPECT_EQ(r.destinationButton->getButtonText(), QXVModMatrixRow::destinationText(cutoff));
    EXPECT_DOUBLE_EQ(r.amountSlider->getValue(), 0.5);
    EXPECT_TRUE(r.amountSlider->isBound());
    EXPECT_EQ(r.amountSlider->modulatorIndex, env1);
    EXPECT_EQ(r.amountSlider->parameterIndex, cutoff);
    // The routing has no depth source, so the depth slider has nothing to refer to and holds -1.
    EXPECT_EQ(r.depthSlider->modulatorIndex, -1);

    const std::pair<juce::Component*, juce::Rectangle<int>> layout[] = {
        {r.backplate.get(), {15, 0, 771, 44}},          {r.bypassButton.get(), {20, 10, 24, 24}},
        {r.bipolarButton.get(), {147, 4, 33, 36}},      {r.skewWidget.get(), {188, 4, 33, 36}},
        {r.sourceButton.get(), {49, 5, 98, 32}},        {r.destinationButton.get(), {232, 5, 154, 32}},
        {r.depthSourceButton.get(), {535, 5, 105, 32}}, {r.amountSlider.get(), {392, 12, 136, 30}},
        {r.depthSlider.get(), {645, 12, 136, 30}},
    };
    for (const auto& [component, bounds] : layout)
        EXPECT_EQ(component->getBounds(), bounds);
    EXPECT_EQ(r.bypassButton->style->icon.getRawData(),
              static_cast<const void*>(QXVBinaryData::FX_Power_Button_svg));
    EXPECT_EQ(r.bipolarButton->style->icon.getRawData(),
              static_cast<const void*>(QXVBinaryData::Mod_Matrix_Unipolar_Arrow_svg));
    EXPECT_EQ(r.bipolarButton->style->secondIcon.getRawData(),
              static_cast<const void*>(QXVBinaryData::Mod_Matrix_Bipolar_Arrow_svg));

    // The bound polarity reaches the bar and the curve once the property comes back.
    r.bipolarButton->triggerClick();
    // The click is posted, and the change goes through the manager before it returns to the
    // widgets. Waiting for the manager's value comes first; the bar and the curve are checked
    // after it.
    ASSERT_TRUE(dispatchUntil([&] { return modulation().getModBiPolar(cutoff, env1); }, 1000));
    EXPECT_TRUE(r.amountSlider->isBipolar());
    EXPECT_TRUE(r.skewWidget->isBipolar());

    // Past the end: the offered component goes, none comes back.
    auto* spare = new QXVModMatrixRow(pi(), list.get());
    // JUCE hands the existing component over to this call, which has to delete it or give it back.
    // The spare row is therefore not deleted here, although it was created with new.
    EXPECT_EQ(list->refreshComponentForRow(list->getNumRows(), false, spare), nullptr);
}

TEST_F(ModMatrixRowsTest, BlankAndBypassedRowsLockWhatTheyMust)
{
    // Listens from before the routing is made, so the single notice expected further down is the
    // sole one of the whole test.
    BypassNotices notices(pi());
    const int cutoff = named("Filter 1 Cutoff");
    route(cutoff, env1);
    rebuild();
    ASSERT_EQ(list->getNumRows(), 2);

    // The blank row: only its three menus are open to edits; refreshing it reports no bypass.
    auto& blank = row(1);
    // The bypass flag flips between the rounds: on, off, on. A row with a routing could take that
    // for a change to report; one without parameter and source must stay silent.
    for (int round = 0; round < 3; ++round)
    {
        QXVModulationRecord r = QXVModulationRecord::blank();
        r.bypass = round % 2 == 0;
        blank.refreshFromRecord(1, r);
    }
    EXPECT_TRUE(notices.notices.empty()) << "a blank row has no routing to report";
    // The last round left the flag on, so a plain blank record is put back before the enabled
    // states are checked.
    blank.refreshFromRecord(1, QXVModulationRecord::blank());
    EXPECT_FALSE(blank.bypassButton->isEnabled());
    EXPECT_FALSE(blank.bipolarButton->isEnabled());
    EXPECT_FALSE(blank.skewWidget->isEnabled());
    EXPECT_FALSE(blank.amountSlider->isEnabled());
    EXPECT_FALSE(blank.amountSlider->getValueLabel().isVisible());
    EXPECT_FALSE(blank.depthSlider->isEnabled());
    EXPECT_TRUE(blank.sourceButton->isEnabled());
    EXPECT_TRUE(blank.destinationButton->isEnabled());
    EXPECT_TRUE(blank.depthSourceButton->isEnabled());
    EXPECT_FALSE(blank.backplate->showsActiveImage);

    // A routing: shadow, enabled plate; bypassed, everything but the toggle greys and locks.
    auto& routed = row(0);
    EXPECT_TRUE(routed.backplate->showsActiveImage);
    EXPECT_TRUE(routed.backplate->getShadow().isDrawingEnabled());
    EXPECT_TRUE(routed.amountSlider->isEnabled());
    routed.bypassButton->triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return modulation().getModBypass(cutoff, env1); }, 1000));
    // Exactly one notice for one click: showing the new state in the row must not report the
    // bypass a second time.
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0], std::make_pair(cutoff, env1));
    EXPECT_FALSE(routed.backplate->showsActiveImage);
    EXPECT_FALSE(routed.backplate->getShadow().isDrawingEnabled());
    EXPECT_TRUE(routed.bypassButton->isEnabled());
    // The list is spelled out as base class pointers because the widgets have different types. The
    // bypass button is left out, as it has to stay usable to switch the routing on again.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             routed.sourceButton.get(), routed.destinationButton.get(), routed.depthSourceButton.get(),
             routed.bipolarButton.get(), routed.skewWidget.get(), routed.amountSlider.get(),
             routed.depthSlider.get()})
        EXPECT_FALSE(c->isEnabled());
    // The disabled picture is drawn (darker than the enabled one).
    const auto image = snapshotOf(*routed.backplate);
    EXPECT_FALSE(image.isNull());
}

//==============================================================================
TEST_F(ModMatrixRowsTest, TheBlankRowBecomesARoutingInOneRebuild)
{
    MenuHook menus;
    // Lets rebuilds that are still pending from the setup go by before the counter starts.
    runMessageLoopFor(50);
    RebuildCounter counter(graph());
    RecordingBusListener bus(pi(), {QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW});
    // A quick view of another modulator is open: the new routing's source is shown in it.
    auto& quick = modulation().getQuickViewState();
    quick.quickViewModulators = {ampEnv, env1};
    quick.shownModulator = ampEnv;

    const int cutoff = named("Filter 1 Cutoff");
    rebuild();
    ASSERT_EQ(list->getNumRows(), 1);
    auto& line = row(0);
    line.sourceButton->triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
    EXPECT_TRUE(menus.find(1)->ticked);
    EXPECT_EQ(menus.lastItems()[0].text, "---");
    menus.answer(env1 + 2);
    EXPECT_EQ(line.getRecord().modulator, env1);
    // A source without a destination is no routing yet, so the record holds the source but is not
    // connected.
    EXPECT_FALSE(line.getRecord().connected);
    EXPECT_EQ(counter.rebuilds, 0) << "no graph change yet";

    line.destinationButton->triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
    const int rebuildsBefore = counter.rebuilds;
    menus.answer(cutoff + 2);
    ASSERT_TRUE(isModulatorConnectedTo(pi(), cutoff, env1));
    // The slider was not touched, so the routing starts with the default amount of 0.25.
    EXPECT_FLOAT_EQ(modulation().getModAmount(cutoff, env1), 0.25f);
    ASSERT_TRUE(dispatchUntil([&] { return counter.rebuilds > rebuildsBefore; }, 1000));
    // The wait above ends at the first rebuild; this extra time gives a second one the chance to
    // show up in the count.
    runMessageLoopFor(30);
    EXPECT_EQ(counter.rebuilds, rebuildsBefore + 1) << "one change, one graph rebuild";
    EXPECT_TRUE(list->routings[0].connected);
    EXPECT_TRUE(line.getRecord().connected);
    EXPECT_TRUE(line.amountSlider->isBound());
    // The blank row has become the routing, and a new one, open on both sides, follows it.
    ASSERT_EQ(list->getNumRows(), 2) << rows();
    EXPECT_FALSE(list->routings[1].connected);
    EXPECT_EQ(list->routings[1].modulator, -1);
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 1000));
    // The quick view was showing source 4, and the message carries the new routing's source, 5.
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), env1);

    // A line whose slider was set first keeps that amount.
    auto& next = row(1);
    // Row 1 is the blank row. The notification is synchronous, so the row has the amount before
    // the routing is made in the next call.
    next.amountSlider->setValue(-0.4, juce::sendNotificationSync);
    next._changeRouting(env2, cutoff, -1);
    ASSERT_TRUE(isModulatorConnectedTo(pi(), cutoff, env2));
    EXPECT_FLOAT_EQ(modulation().getModAmount(cutoff, env2), -0.4f);
}

// Adding a depth source moves the amount into the depth range: 0.6 becomes an amount of 0 with a
// range of 0.6. Removing the source moves it back, so the strength set by the user survives both
// steps.
TEST_F(ModMatrixRowsTest, DepthAndDestinationChangesMoveTheAmount)
{
    const int cutoff = named("Filter 1 Cutoff");
    route(cutoff, env1, 0.6f);
    rebuild();
    auto& r = row(0);
    runMessageLoopFor(50); // the routing's own rebuild goes by first
    RebuildCounter counter(graph());

    struct Step
    {
        const char* what;
        int depth;
        float amount, range;
        bool hasDepth;
    };
    for (const auto& step :
         {Step{"depth from Env 2", env2, 0.0f, 0.6f, true}, Step{"depth removed", -1, 0.6f, 0.0f, false}})
    {
        const int before = counter.rebuilds;
        // The arguments are source, destination and depth source, with -1 for none. Source and
        // destination stay the same here, so the existing routing is changed and not a second one
        // made.
        r._changeRouting(env1, cutoff, step.depth);
        ASSERT_TRUE(isModulatorConnectedTo(pi(), cutoff, env1)) << step.what;
        const auto info = modulation().getModulation(cutoff, env1);
        EXPECT_FLOAT_EQ(info.amount, step.amount) << step.what;
        EXPECT_FLOAT_EQ(modulation().getDepthModRange(cutoff, env1), step.range) << step.what;
        EXPECT_EQ(info.depth.hasDepth, step.hasDepth) << step.what;
        EXPECT_EQ(r.getRecord().depthModulator, step.depth) << step.what;
        ASSERT_TRUE(dispatchUntil([&] { return counter.rebuilds > before; }, 1000));
        runMessageLoopFor(20);
        // A change of depth touches both the connection and the amounts, yet has to reach the
        // graph as one rebuild.
        EXPECT_EQ(counter.rebuilds, before + 1) << step.what;
    }

    // Destination "---": the routing goes, the row stays with its destination open.
    r._changeRouting(env1, -1, -1);
    EXPECT_FALSE(isModulatorConnectedTo(pi(), cutoff, env1));
    EXPECT_EQ(list->routings[0].modulator, env1);
    EXPECT_EQ(list->routings[0].parameter, -1);
    EXPECT_FALSE(list->routings[0].connected);
    // The amount stays in the record although the routing is gone, so it is there for the next
    // destination picked in this row.
    EXPECT_FLOAT_EQ(list->routings[0].amount, 0.6f);
    EXPECT_EQ(r.destinationButton->getButtonText(), "---");
}

// The target belongs to the LFO in slot 3 and is fed by sources 4 and 5, the first with a depth
// from source 9. That sets up the reasons for which an entry is greyed out: a node modulating
// itself, a source already in use, and the row's own choice.
TEST_F(ModMatrixRowsTest, MenusOfferOnlyValidChoices)
{
    MenuHook menus;
    activate(17); // slot 3's LFO (source 14)
    const int lfo3 = 14;
    // The first modulatable parameter of that LFO becomes the destination, so its own node has to
    // be refused as a source.
    const auto lfoParameters = parameterIndexesForModule(17);
    int target = -1;
    for (int p : lfoParameters)
        if (parameter(p).isModulatable())
        {
            target = p;
            break;
        }
    ASSERT_GE(target, 0);
    route(target, env1);
    route(target, ampEnv);
    modulation().addDepthModulation(target, env2, ampEnv, true, false);
    rebuild();
    int index = -1;
    // The row is looked up by its source, because the routing from source 4 sorts before it.
    for (int i = 0; i < list->getNumRows(); ++i)
        if (list->routings[static_cast<size_t>(i)].modulator == env1)
            index = i;
    ASSERT_GE(index, 0) << rows();
    auto& r = row(index);

    r.sourceButton->triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
    EXPECT_FALSE(menus.find(lfo3 + 2)->enabled) << "the destination's own node";
    EXPECT_FALSE(menus.find(ampEnv + 2)->enabled) << "already feeds the parameter";
    EXPECT_FALSE(menus.find(env1 + 2)->enabled);
    EXPECT_TRUE(menus.find(env1 + 2)->ticked) << "its own source: ticked, not offered";
    EXPECT_TRUE(menus.find(env2 + 2)->enabled);
    // Closing the menu with 0 leaves the routing alone and clears the way for the next menu.
    menus.answer(0); // dismissed

    r.depthSourceButton->triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
    EXPECT_TRUE(menus.find(1)->ticked);
    EXPECT_FALSE(menus.find(env1 + 2)->enabled) << "the row's own source";
    EXPECT_FALSE(menus.find(lfo3 + 2)->enabled) << "the destination's node";
    // Source 9 already feeds the depth of the other routing to this parameter, which does not keep
    // it from being used here.
    EXPECT_TRUE(menus.find(env2 + 2)->enabled);
    menus.answer(1); // the ticked entry

    r.destinationButton->triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
    EXPECT_FALSE(menus.find(target + 2)->enabled);
    EXPECT_TRUE(menus.find(target + 2)->ticked);
    // Destinations are grouped in submenus, so the lambda looks for the parent whose submenu holds
    // the target's ID. The parent has to be ticked as well, which leads the user to the current
    // choice.
    const auto* sub = [&]() -> const QXVMenus::Item*
    {
        for (const auto& item : menus.lastItems())
            for (const auto& entry : item.subMenu)
                if (entry.id == target + 2)
                    return &item;
        return nullptr;
    }();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->ticked);
    menus.answer(target + 2); // the ticked entry

    // Nothing of the above changed the routing.
    EXPECT_TRUE(isModulatorConnectedTo(pi(), target, env1));
    EXPECT_EQ(modulation().getModulation(target, env1).depth.hasDepth, false);
    EXPECT_EQ(r.getRecord().modulator, env1);
}

// A row component can show another routing by the time its menu is answered. The answer belongs to
// the routing the menu was opened for, so it must be dropped when the row has moved on.
TEST_F(ModMatrixRowsTest, ALateAnswerForARecycledRowChangesNothing)
{
    MenuHook menus;
    const int cutoff = named("Filter 1 Cutoff");
    const int attack = named("Filter 1 Morph");
    const int other = named("Osc A Pan");
    route(cutoff, env2);
    route(attack, env1);
    rebuild();
    auto& first = row(0);
    // Source 5 sorts before source 9, so the routing to attack is in row 0 although it was added
    // second.
    ASSERT_EQ(first.getRecord().parameter, attack) << rows();
    first.destinationButton->triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));

    // Meanwhile the list is rebuilt and row 0 shows another routing.
    modulation().removeModulation(attack, env1);
    rebuild();
    // The same component has to be reused for the test to mean anything; a new one would not have
    // the old menu pending.
    ASSERT_EQ(&row(0), &first) << "the list recycles its row components";
    ASSERT_EQ(first.getRecord().parameter, cutoff);
    menus.answer(other + 2);

    EXPECT_TRUE(isModulatorConnectedTo(pi(), cutoff, env2));
    // Checked against both sources: the old routing must not come back with a new destination, and
    // the routing now shown must not be redirected.
    EXPECT_FALSE(isModulatorConnectedTo(pi(), other, env1));
    EXPECT_FALSE(isModulatorConnectedTo(pi(), other, env2));
    EXPECT_EQ(first.getRecord().parameter, cutoff);

    // An answer to a row that went is dropped as well.
    row(0).sourceButton->triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
    // Destroys the row with its menu still open, so the answer below arrives for a component that
    // no longer exists.
    list.reset();
    menus.answer(env1 + 2);
    EXPECT_TRUE(isModulatorConnectedTo(pi(), cutoff, env2));
    EXPECT_FALSE(isModulatorConnectedTo(pi(), cutoff, env1));
}
} // namespace
