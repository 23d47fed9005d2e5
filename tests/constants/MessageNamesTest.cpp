/*
 * Checks the list of fixed message names, the four functions that build numbered names, and the
 * lint script that finds name literals in sources. The first two tests work on the compiled
 * constants; the third reads the header as text, so a constant that is absent from the list or
 * spelled unlike its identifier shows up. The lint test builds a small tree under the test folder
 * for each case, with the real header in it, and compares the script's verdict and output with the
 * case.
 */
#include "constants/QXVMessageNames.h"
#include "support/LintRun.h"
#include "support/ScopedTestFolders.h"
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <ostream>

#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

using tessaly::test::repositoryRoot;
using tessaly::test::ScopedTestFolders;

namespace
{
// Capitals, digits and underscores, 4 to 41 characters. The upper bound is the length of the
// longest fixed name, so a longer one needs this pattern changed too.
const std::regex nameShape("^[A-Z0-9_]{4,41}$");

// Each prefix ends in the underscore that the number follows, as in BROWSER_IN_PACK_VIEW_ and 3.
const char* const familyPrefixes[] = {
    QXVMessageNames::NEW_WAVETABLE_LOADED_PREFIX,
    QXVMessageNames::WAVESLICER_SUGGESTED_PITCH_COMPUTED_PREFIX,
    QXVMessageNames::CREATE_WAVETABLE_PANEL_EXIT_VIEW_PREFIX,
    QXVMessageNames::BROWSER_IN_PACK_VIEW_PREFIX,
};

// The names built by the four families for the numbers in use.
std::vector<juce::String> familyNames()
{
    using namespace QXVMessageNames;
    // Three families for two oscillators give six names and the three views add three, so nine in
    // all.
    std::vector<juce::String> names;
    for (int oscillator : {1, 2})
    {
        names.push_back(newWavetableLoaded(oscillator));
        names.push_back(wavesliceSuggestedPitchComputed(oscillator));
        names.push_back(createWavetablePanelExitView(oscillator));
    }
    for (int view : {1, 2, 3})
        names.push_back(browserInPackView(view));
    return names;
}

juce::File namesHeader()
{
    return repositoryRoot().getChildFile("lib/constants/QXVMessageNames.h");
}
} // namespace

TEST(MessageNames, EveryFixedNameHasTheNameShapeAndOccursOnce)
{
    // insert() returns false in second when the text is already there, which is how a repeated
    // name is caught.
    std::set<std::string> distinct;
    for (const char* name : QXVMessageNames::allFixedNames)
    {
        EXPECT_TRUE(std::regex_match(name, nameShape)) << name;
        EXPECT_TRUE(distinct.insert(name).second) << name << " twice";
    }
    EXPECT_EQ(std::size(QXVMessageNames::allFixedNames), 105u);
    // The one name that needs the 41st character.
    EXPECT_EQ(std::string(QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1).size(), 41u);
}

TEST(MessageNames, FamiliesAppendTheNumberAndCollideWithNothing)
{
    using namespace QXVMessageNames;
    EXPECT_EQ(newWavetableLoaded(1), "NEW_WAVETABLE_LOADED_1");
    EXPECT_EQ(newWavetableLoaded(2), "NEW_WAVETABLE_LOADED_2");
    EXPECT_EQ(wavesliceSuggestedPitchComputed(2), "WAVESLICER_SUGGESTED_PITCH_COMPUTED_2");
    EXPECT_EQ(createWavetablePanelExitView(1), "CREATE_WAVETABLE_PANEL_EXIT_VIEW_1");
    EXPECT_EQ(browserInPackView(3), "BROWSER_IN_PACK_VIEW_3");

    // Starts out with the fixed names, so a built name fails to insert if it equals a fixed one or
    // an earlier built one.
    std::set<std::string> all(std::begin(allFixedNames), std::end(allFixedNames));
    for (const auto& name : familyNames())
    {
        EXPECT_TRUE(std::regex_match(name.toStdString(), nameShape)) << name;
        EXPECT_TRUE(all.insert(name.toStdString()).second) << name << " collides";
    }
    // No fixed name could be mistaken for a member of a family.
    for (const char* fixed : allFixedNames)
        for (const char* prefix : familyPrefixes)
            EXPECT_FALSE(juce::String(fixed).startsWith(prefix)) << fixed;
}

TEST(MessageNames, HeaderConstantsSpellTheirOwnNamesAndAllAreListed)
{
    const auto header = namesHeader().loadFileAsString().toStdString();
    ASSERT_FALSE(header.empty()) << namesHeader().getFullPathName();

    // Group 1 is the identifier and group 2 its literal. Only this exact layout on one line
    // matches; a listed constant declared in another way would be missing from the set and fail
    // the comparison at the end.
    const std::regex constant(R"re(inline constexpr char ([A-Z0-9_]+)\[\] = "([A-Z0-9_]+)";)re");
    std::set<std::string> constants;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), constant); it != std::sregex_iterator();
         ++it)
    {
        std::string identifier = (*it)[1].str();
        const std::string text = (*it)[2].str();
        // A prefix constant holds its identifier without the word PREFIX:
        // NEW_WAVETABLE_LOADED_PREFIX must be NEW_WAVETABLE_LOADED_. The size is tested first
        // because size() - 7 would wrap around for a shorter identifier. Prefixes stay out of the
        // set, as they are not whole names.
        if (identifier.size() > 7 && identifier.compare(identifier.size() - 7, 7, "_PREFIX") == 0)
        {
            EXPECT_EQ(identifier.substr(0, identifier.size() - 7) + "_", text);
            continue;
        }
        EXPECT_EQ(identifier, text);
        constants.insert(text);
    }
    const std::set<std::string> listed(std::begin(QXVMessageNames::allFixedNames),
                                       std::end(QXVMessageNames::allFixedNames));
    // Set equality works both ways: a constant left out of the list fails, and so does a listed
    // name with no matching declaration.
    EXPECT_EQ(constants, listed);
}

//==============================================================================
// The lint that keeps literals out of lib/ and apps/, run on a small copy.

namespace
{
// One run of the script: a file to add to the copy, the verdict expected, and for a failing case a
// text that the output must contain.
struct LintCase
{
    const char* name;
    const char* path; // below the copy's root; nullptr: the header alone
    const char* content;
    bool passes;
    const char* reported; // in the output when it fails
};

// Failure messages name the case rather than dumping its bytes.
void PrintTo(const LintCase& c, std::ostream* os)
{
    *os << c.name;
}

class MessageNameLint : public ::testing::TestWithParam<LintCase>
{
protected:
    ScopedTestFolders folders;
};
} // namespace

TEST_P(MessageNameLint, FailsOnLiteralNamesInLibAndApps)
{
    const auto& c = GetParam();
    const auto copy = folders.root().getChildFile("lint");
    ASSERT_TRUE(copy.getChildFile("lib/constants").createDirectory());
    ASSERT_TRUE(namesHeader().copyFileTo(copy.getChildFile("lib/constants/QXVMessageNames.h")));
    // This file names its message through the constant and is in each copy, so a script that
    // objected to the constants would fail the passing cases too.
    ASSERT_TRUE(
        copy.getChildFile("lib/Good.cpp")
            .replaceWithText(
                "void f(Bus& b) { b.postMessage(QXVMessageNames::SCALE_CHANGED, {}, {}, {}, {}); }\n"));
    if (c.path != nullptr)
    {
        const auto file = copy.getChildFile(c.path);
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(c.content));
    }

    const auto run = tessaly::test::runLintScript("LintMessageNames.cmake", copy);
    EXPECT_EQ(run.passed, c.passes) << run.output;
    if (!c.passes)
    {
        // Looked at for failing cases only, since reported is null in the passing ones.
        EXPECT_TRUE(run.output.contains(c.reported)) << run.output;
    }
}

// The passing cases mark the limits of the rule: a literal under tests/ is allowed, and
// PRESET_LOAD_FINISHED_LATER is no message name although it begins with one, so the match has to
// cover the whole literal.
INSTANTIATE_TEST_SUITE_P(
    Sources, MessageNameLint,
    ::testing::Values(
        LintCase{"ConstantsOnly", nullptr, nullptr, true, nullptr},
        LintCase{"LiteralAtAPostSite", "lib/nodes/Poster.cpp",
                 "void f(Bus& b) { b.postMessage(\"PRESET_LOAD_FINISHED\", {}, {}, {}, {}); }\n", false,
                 "lib/nodes/Poster.cpp"},
        LintCase{"LiteralAtAListenSiteInApps", "apps/flagship/View.h",
                 "struct V : QXVMessageListener { V() { listenForMessage(\"SCALE_CHANGED\"); } };\n", false,
                 "SCALE_CHANGED"},
        LintCase{"FamilyPrefixAsALiteral", "lib/ui/Panel.cpp",
                 "auto n = juce::String(\"NEW_WAVETABLE_LOADED_\") + juce::String(1);\n", false,
                 "NEW_WAVETABLE_LOADED_"},
        LintCase{"LiteralOutsideLibAndApps", "tests/SomeTest.cpp",
                 "void f(Bus& b) { b.postMessage(\"PRESET_LOAD_FINISHED\", {}, {}, {}, {}); }\n", true,
                 nullptr},
        LintCase{"UnrelatedTextThatContainsAName", "lib/core/Note.cpp",
                 "const char* s = \"PRESET_LOAD_FINISHED_LATER\";\n", true, nullptr}),
    [](const ::testing::TestParamInfo<LintCase>& param) { return std::string(param.param.name); });
