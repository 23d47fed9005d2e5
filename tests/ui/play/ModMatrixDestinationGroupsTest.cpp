/*
 * Checks how the destination menu of the modulation matrix is divided up. A builder fills the menu
 * object with groups, each made of module numbers and an optional name prefix, and a later rebuild
 * turns these groups into submenus of parameters. The first test reads the groups as data; the
 * second reads the finished menu and maps each entry back to its parameter.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVNodeStateIds.h"
#include "core/QXVMenus.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVParameterLayout.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/modulation/QXVModMatrixDestinationGroups.h"
#include "ui/modulation/QXVModMatrixListBox.h"

#include <set>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
class ModMatrixDestinationGroupsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        menu = std::make_unique<QXVModMatrixDestinationMenu>(instance.processor.get());
        // Fills in the groups only. The menu itself is made by rebuild(), which the second test
        // calls.
        buildModMatrixDestinationGroups(*menu, *instance.processor->getAudioGraphManager());
    }

    QXVParameter* parameter(int index)
    {
        return instance.processor->getParameterManager()->getParameter(index);
    }

    ScopedTestFolders folders;
    Instance instance;
    std::unique_ptr<QXVModMatrixDestinationMenu> menu;
};

// Joins the module numbers with spaces, so a whole list can be compared with one string such as
// "52 172".
juce::String modulesOf(const QXVModMatrixDestinationGroup& g)
{
    juce::StringArray parts;
    for (int m : g.modules)
        parts.add(juce::String(m));
    return parts.joinIntoString(" ");
}
} // namespace

// Walks the group list once from front to back: nine fixed groups, 90 effects, a separator and
// five kinds of modulator, 105 in all.
TEST_F(ModMatrixDestinationGroupsTest, FollowTheEngineSectionsThenTheEffectsThenTheModulators)
{
    EXPECT_EQ(menu->getExcludedParameters(), (std::set<int>{11, 12, 175}));
    const auto& groups = menu->getGroups();
    // Fatal, because the loop below indexes the nine fixed groups and the effects start right
    // behind them.
    ASSERT_GT(groups.size(), 9u);

    struct Fixed
    {
        const char* title;
        const char* prefix;
        // Module 52 holds several sections, which are told apart by their prefix. "Global" also
        // takes in module 172, and "Arp & Chord" needs no prefix because it has module 51 to
        // itself.
        const char* modules;
    } fixed[] = {{"Global", "Global", "52 172"}, {"Osc A", "Osc A", "52"},   {"Osc B", "Osc B", "52"},
                 {"Granular", "Granular", "52"}, {"Sub", "Sub", "52"},       {"Sampler", "Sampler", "52"},
                 {"Filters", "Filter", "52"},    {"Engine", "Engine", "52"}, {"Arp & Chord", "", "51"}};
    for (size_t i = 0; i < std::size(fixed); ++i)
    {
        SCOPED_TRACE(fixed[i].title);
        EXPECT_EQ(groups[i].title, fixed[i].title);
        EXPECT_EQ(groups[i].matchPrefix, fixed[i].prefix);
        EXPECT_EQ(modulesOf(groups[i]), fixed[i].modules);
        EXPECT_TRUE(groups[i].excludedPrefixes.isEmpty());
        EXPECT_FALSE(groups[i].isSeparator);
    }

    // One group per effect module with parameters, in graph order, then a separator.
    size_t i = std::size(fixed);
    int lastModule = 0, effects = 0;
    juce::StringArray titles;
    // Runs up to the first separator and carries i on, so the checks after the loop start exactly
    // there.
    for (; i < groups.size() && !groups[i].isSeparator; ++i, ++effects)
    {
        ASSERT_EQ(groups[i].modules.size(), 1);
        const int m = groups[i].modules[0];
        // Strictly rising numbers prove the order and also rule out a module listed twice.
        EXPECT_GT(m, lastModule) << "graph order";
        lastModule = m;
        EXPECT_EQ(groups[i].title, moduleDisplayNameForNumber(m));
        titles.add(groups[i].title);
        EXPECT_TRUE(groups[i].matchPrefix.isEmpty());
        // An effect without parameters would give an empty submenu, so it must not have a group.
        EXPECT_FALSE(parameterIndexesForModule(m).isEmpty());
    }
    EXPECT_EQ(effects, 90);
    for (const char* title : {"Nimbrel Delay A", "Tarvo Chorus A", "Plenth Reverb I", "Graddo Shifter E"})
        EXPECT_TRUE(titles.contains(title)) << title;
    ASSERT_LT(i, groups.size());
    // The separator is a group too, with neither title nor modules.
    EXPECT_TRUE(groups[i].title.isEmpty() && groups[i].modules.isEmpty());

    const char* kinds[] = {"Macro", "Envelope", "LFO", "Curve", "Follower"};
    // The separator at i takes one place and the five kinds the rest, so nothing may follow them.
    ASSERT_EQ(groups.size(), i + 1 + std::size(kinds));
    for (size_t k = 0; k < std::size(kinds); ++k)
    {
        const auto& g = groups[i + 1 + k];
        EXPECT_EQ(g.title, kinds[k]);
        EXPECT_TRUE(g.matchPrefix.isEmpty());
        // Four macros, ten envelopes (the amp envelope and nine more) and nine of each other kind.
        EXPECT_EQ(g.modules.size(), k == 0 ? 4 : k == 1 ? 10 : 9) << kinds[k];
    }
    EXPECT_EQ(modulesOf(groups[i + 1]), "3 4 5 6");
    EXPECT_EQ(groups[i + 2].modules.getFirst(), 7) << "the amp envelope leads the envelopes";
}

TEST_F(ModMatrixDestinationGroupsTest, TheBuiltMenuListsQualifyingParametersOnly)
{
    menu->rebuild();
    const auto items = QXVMenus::describe(menu->getMenu());
    // Fatal, because items 0 and 1 are read next and at least one group has to follow them.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].text, "All");
    EXPECT_EQ(items[0].id, 1);
    EXPECT_TRUE(items[1].separator);

    std::set<int> listed;
    const QXVMenus::Item* global = nullptr;
    const QXVMenus::Item* filters = nullptr;
    int separators = 0;
    // Starts behind "All" and its separator, so the only separator counted is the one between the
    // groups.
    for (size_t i = 2; i < items.size(); ++i)
    {
        separators += items[i].separator;
        if (items[i].text == "Global")
            global = &items[i];
        if (items[i].text == "Filters")
            filters = &items[i];
        for (const auto& entry : items[i].subMenu)
        {
            // Id 1 is taken by "All", so a parameter's entry has its index plus 2: parameter 0 has
            // id 2.
            const int p = entry.id - 2;
            listed.insert(p);
            ASSERT_NE(parameter(p), nullptr) << entry.text;
            EXPECT_TRUE(parameter(p)->isModulatable()) << entry.text;
            EXPECT_EQ(entry.text, parameter(p)->getName(256));
        }
    }
    EXPECT_EQ(separators, 1) << "between the effects and the modulators";
    // Checked over the entries of all submenus, since an excluded parameter could turn up in any
    // group.
    for (int excluded : {11, 12, 175})
        EXPECT_EQ(listed.count(excluded), 0u) << excluded;

    ASSERT_NE(global, nullptr);
    // Each entry may come from either module, but both have to occur at least once; a group fed by
    // just one would pass the loop and fail below.
    bool synth = false, output = false;
    for (const auto& entry : global->subMenu)
    {
        EXPECT_TRUE(entry.text.startsWith("Global")) << entry.text;
        const int module = parameter(entry.id - 2)->getModuleNumber();
        synth = synth || module == 52;
        output = output || module == 172;
        EXPECT_TRUE(module == 52 || module == 172);
    }
    EXPECT_TRUE(synth && output) << "the synth's and the output's global parameters";
    ASSERT_NE(filters, nullptr);
    for (const auto& entry : filters->subMenu)
        EXPECT_TRUE(entry.text.startsWith("Filter")) << entry.text;
}
