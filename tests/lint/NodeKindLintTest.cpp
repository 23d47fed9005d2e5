/*
 * Runs two CMake lint scripts on the repository and on small source trees written into a temporary
 * folder. A tree is a list of path and content pairs, which runLint turns into files before it
 * starts the script there. One test expects the repository and the two clean trees to pass. The
 * parameterized test adds one file to a clean tree and expects a failure with a given message,
 * which tells something about that file as long as the clean tree passes by itself.
 */
#include "support/LintRun.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using tessaly::test::LintRun;
using tessaly::test::repositoryRoot;
using tessaly::test::runLintScript;
using tessaly::test::ScopedTestFolders;

namespace
{
using Files = std::vector<std::pair<const char*, const char*>>;

// Files are written in list order, so a later entry with the same path replaces the earlier one;
// some planted cases use this to swap the recipe document. The checks are EXPECT because an ASSERT
// cannot leave a function that returns a value, so after a failed write the script still runs.
LintRun runLint(const char* script, const juce::File& tree, const Files& files)
{
    for (const auto& [path, content] : files)
    {
        const auto file = tree.getChildFile(path);
        // An existing folder counts as success, so several files can share lib/nodes.
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(file.replaceWithText(content));
    }
    return runLintScript(script, tree);
}

// Node classes defined in lib/nodes, and layers below it that only forward-declare or
// name the kind record; lib/constants may spell class names (its checked list).
const Files cleanNodeTree{
    {"lib/nodes/QXVWobbleNode.h", "#pragma once\nclass QXVProcessorInterface;\n"
                                  "class QXVWobbleNode final : public QXVEffectNode\n{\n};\n"},
    {"lib/nodes/QXVNodeKinds.h", "#pragma once\nstruct QXVNodeKind : QXVGraphNodeKind\n{\n};\n"},
    {"lib/graph/QXVNodeKindCatalogue.h", "#pragma once\nstruct QXVGraphNodeKind\n{\n};\n"},
    {"lib/graph/QXVGraph.cpp", "// Reads QXVGraphNodeKind; QXVWobbleNodes is another word.\n"},
    {"lib/dsp/QXVWobble.h", "#pragma once\nclass QXVProcessorInterface;\n"},
    {"lib/constants/QXVNames.h", "constexpr const char* names[] = {\"QXVWobbleNode\"};\n"},
    {"lib/ui/QXVWobbleView.cpp", "#include \"nodes/QXVWobbleNode.h\" // QXVWobbleNode\n"},
};

// A recipe of two steps for an effect whose files are exactly those two.
const Files cleanRecipeTree{
    {"docs/adding-an-effect.md", "# Steps\n\n1. `lib/nodes/QXVPardunePhaserNode.h`: the node.\n"
                                 "2. `lib/constants/QXVKeys.h`: its group (`QXVPhaserKeys`).\n\nThe end.\n"},
    {"lib/nodes/QXVPardunePhaserNode.h", "#pragma once\n"},
    {"lib/constants/QXVKeys.h", "namespace QXVPhaserKeys\n{\n}\n"},
    {"lib/dsp/QXVFilter.cpp", "// A filter mode that sounds like a phaser.\n"},
    {"tests/nodes/PardunePhaserNodeTest.cpp", "// Tests are not part of the recipe.\n"},
};

struct PlantedCase
{
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters, digits or underscores.
    const char* name;
    const char* script;
    // The tree to start from. The pointer is followed when the test runs, long after registration,
    // so it must refer to an object that still lives then, as the namespace-scope trees do.
    const Files* tree;
    const char* path;
    const char* content;
    // Matched as a substring, so it may leave out the start or the end of the message.
    const char* reported;
};

class NodeKindLintPlanted : public ::testing::TestWithParam<PlantedCase>
{
protected:
    ScopedTestFolders folders;
};
} // namespace

TEST(NodeKindLints, PassOnTheRepositoryAndOnCleanTrees)
{
    ScopedTestFolders folders;
    for (const char* script : {"LintNodeClasses.cmake", "LintEffectRecipe.cmake"})
    {
        const auto repository = runLintScript(script, repositoryRoot());
        EXPECT_TRUE(repository.passed) << script << "\n" << repository.output;
    }
    // Separate subfolders keep the files of one tree out of the other script's check.
    const auto nodes = runLint("LintNodeClasses.cmake", folders.root().getChildFile("nodes"), cleanNodeTree);
    EXPECT_TRUE(nodes.passed) << nodes.output;
    const auto recipe =
        runLint("LintEffectRecipe.cmake", folders.root().getChildFile("recipe"), cleanRecipeTree);
    EXPECT_TRUE(recipe.passed) << recipe.output;
}

TEST_P(NodeKindLintPlanted, FailsNamingTheFault)
{
    const auto& c = GetParam();
    // A copy, because the clean tree is shared by several cases and must stay as it is.
    auto files = *c.tree;
    files.emplace_back(c.path, c.content);
    const auto run = runLint(c.script, folders.root().getChildFile("planted"), files);
    EXPECT_FALSE(run.passed) << run.output;
    EXPECT_TRUE(run.flatOutput().contains(c.reported)) << run.output;
}

// The number in an expected message is the line of the offending word: the cast is on the second
// line of QXVSpine.cpp, hence ":2:". The layer is the first folder below lib, so
// lib/managers/presets/QXVSub.cpp counts as managers. Three recipe cases reuse the path of the
// recipe document and so replace it; the other two keep it and add a file that it does not name.
INSTANTIATE_TEST_SUITE_P(
    Faults, NodeKindLintPlanted,
    ::testing::Values(
        PlantedCase{"GraphNamesANodeClass", "LintNodeClasses.cmake", &cleanNodeTree, "lib/graph/QXVTable.cpp",
                    "const char* first = \"QXVWobbleNode\";\n",
                    "lib/graph/QXVTable.cpp:1: names the node class QXVWobbleNode; layer graph"},
        PlantedCase{"ProcessorCastsToANodeClass", "LintNodeClasses.cmake", &cleanNodeTree,
                    "lib/processor/QXVSpine.cpp",
                    "#include <x>\nauto* n = dynamic_cast<QXVWobbleNode*>(p);\n",
                    "lib/processor/QXVSpine.cpp:2: names the node class QXVWobbleNode; layer processor"},
        PlantedCase{"ManagersNameTheNodeRecord", "LintNodeClasses.cmake", &cleanNodeTree,
                    "lib/managers/presets/QXVSub.cpp", "// QXVNodeKind\n",
                    "lib/managers/presets/QXVSub.cpp:1: names the node class QXVNodeKind; layer managers"},
        PlantedCase{"AFileOfTheEffectWithoutAStep", "LintEffectRecipe.cmake", &cleanRecipeTree,
                    "lib/ui/QXVIcons.cpp", "{7, Rack_Pardune_Icon},\n",
                    "no step names lib/ui/QXVIcons.cpp, in which the phaser appears"},
        PlantedCase{"AFileNamedByTheEffectWithoutAStep", "LintEffectRecipe.cmake", &cleanRecipeTree,
                    "resources/icons/Pardune_Icon.svg", "<svg/>\n",
                    "no step names resources/icons/Pardune_Icon.svg"},
        PlantedCase{"AStepNamingTwoFiles", "LintEffectRecipe.cmake", &cleanRecipeTree,
                    "docs/adding-an-effect.md",
                    "1. `lib/nodes/QXVPardunePhaserNode.h` and `lib/constants/QXVKeys.h`.\n",
                    "names 2 files, not one"},
        PlantedCase{"AStepNamingAFileWithoutTheEffect", "LintEffectRecipe.cmake", &cleanRecipeTree,
                    "docs/adding-an-effect.md",
                    "1. `lib/nodes/QXVPardunePhaserNode.h`\n2. `lib/constants/QXVKeys.h`\n"
                    "3. `lib/dsp/QXVFilter.cpp`: not the effect's.\n",
                    "a step names lib/dsp/QXVFilter.cpp, in which the phaser does not appear"},
        PlantedCase{"AStepNamingAMissingFile", "LintEffectRecipe.cmake", &cleanRecipeTree,
                    "docs/adding-an-effect.md",
                    "1. `lib/nodes/QXVPardunePhaserNode.h`\n2. `lib/constants/QXVKeys.h`\n"
                    "3. `lib/nodes/QXVGone.cpp`\n",
                    "step names lib/nodes/QXVGone.cpp, which does not exist"}),
    [](const ::testing::TestParamInfo<PlantedCase>& param) { return std::string(param.param.name); });
