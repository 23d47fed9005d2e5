/*
 * Tests the lint that keeps includes running from higher layers to lower ones, both between the
 * top folders and between the folders inside ui, managers and dsp. Sources are written as short
 * strings into a scratch tree, a CMake script reads them, and the test looks at its verdict and
 * output; the sources are never compiled. cleanTree is the shared base: one test shows that it
 * passes, the other adds one offending file per row. A change to cleanTree therefore affects every
 * planted case as well.
 */
#include "support/LintRun.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <utility>
#include <vector>

using tessaly::test::LintRun;
using tessaly::test::repositoryRoot;
using tessaly::test::runLintScript;
using tessaly::test::ScopedTestFolders;

namespace
{
// Writes the files into a fresh tree and runs the layer lint over it.
LintRun runLint(const juce::File& tree, const std::vector<std::pair<const char*, const char*>>& files)
{
    // The order of the list does not matter to the lint, which starts only when all files are on
    // disk. An empty list leaves the tree as it was found.
    for (const auto& [path, content] : files)
    {
        const auto file = tree.getChildFile(path);
        // Creates the whole chain of folders. These folders are test data themselves, since a
        // folder of lib/ that has no layer is reported even if its file includes nothing.
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(file.replaceWithText(content));
    }
    // The tree is passed on as the root, so the paths in the output are relative to it, as in
    // lib/core/QXVLog.cpp, and the expected texts need no scratch path.
    return runLintScript("LintLayers.cmake", tree);
}

// A small tree in which every include runs downward or stays in its folder.
const std::vector<std::pair<const char*, const char*>> cleanTree{
    {"lib/core/QXVLow.h", "#pragma once\n#include <vector>\n"},
    {"lib/constants/QXVKeys.h", "#pragma once\n#include \"core/QXVLow.h\"\n"},
    {"lib/managers/QXVService.h",
     "#pragma once\n#include \"constants/QXVKeys.h\"\n#include \"QXVOther.h\"\n"},
    {"lib/managers/QXVOther.h", "#pragma once\n"},
    {"lib/nodes/QXVNode.cpp", "#include \"managers/QXVService.h\"\n#include \"dsp/QXVNotYetWritten.h\"\n"},
    // The editor's area folders are layers inside ui: the toolkit at the bottom, the shell on top.
    {"lib/ui/toolkit/QXVWidget.h", "#pragma once\n#include \"managers/QXVService.h\"\n"},
    {"lib/ui/toolkit/QXVWidget.cpp",
     "#include \"QXVWidget.h\"\n#include \"ui/toolkit/button_styles/QXVLook.h\"\n"},
    {"lib/ui/toolkit/button_styles/QXVLook.h", "#pragma once\n#include \"ui/toolkit/QXVWidget.h\"\n"},
    {"lib/ui/modulation/QXVRing.h", "#pragma once\n#include \"ui/toolkit/QXVWidget.h\"\n"},
    {"lib/ui/effects/QXVPanel.h", "#pragma once\n#include \"ui/modulation/QXVRing.h\"\n"},
    {"lib/ui/shell/QXVFrame.h", "#pragma once\n#include \"ui/toolkit/QXVWidget.h\"\n"},
    {"lib/ui/shell/QXVFrame.cpp", "#include \"QXVFrame.h\"\n#include \"ui/effects/QXVPanel.h\"\n"},
    // The managers' folders are layers inside managers: the session and the bus at the bottom.
    {"lib/managers/session/QXVBus.h", "#pragma once\n#include \"constants/QXVKeys.h\"\n"},
    {"lib/managers/notices/QXVQueue.h", "#pragma once\n#include \"managers/session/QXVBus.h\"\n"},
    {"lib/managers/database_manager/QXVStore.h",
     "#pragma once\n#include \"managers/notices/QXVQueue.h\"\n#include \"services/QXVSearch.h\"\n"},
    {"lib/managers/database_manager/services/QXVSearch.h",
     "#pragma once\n#include \"managers/session/QXVBus.h\"\n"},
    {"lib/managers/database_manager/services/QXVSearch.cpp",
     "#include \"QXVSearch.h\"\n#include \"managers/database_manager/QXVStore.h\"\n"},
    {"lib/managers/backend/QXVContent.cpp",
     "#include \"managers/database_manager/QXVStore.h\"\n#include \"managers/notices/QXVQueue.h\"\n"},
    // And so are the DSP folders: the kit and the shared blocks below the kinds that use them.
    {"lib/dsp/kit/vectors/QXVSum.h", "#pragma once\n"},
    {"lib/dsp/blocks/QXVMix.h", "#pragma once\n#include \"dsp/kit/vectors/QXVSum.h\"\n"},
    {"lib/dsp/filters/QXVComb.h", "#pragma once\n#include \"dsp/blocks/QXVMix.h\"\n"},
    {"lib/dsp/effects/space/QXVReverb.h",
     "#pragma once\n#include \"dsp/filters/QXVComb.h\"\n#include \"dsp/effects/QXVSend.h\"\n"},
    {"lib/dsp/effects/QXVSend.h", "#pragma once\n#include \"dsp/blocks/QXVMix.h\"\n"},
    {"apps/flagship/tessaly/Product.h",
     "#pragma once\n#include \"nodes/QXVNode.h\"\n#include \"ui/shell/QXVFrame.h\"\n"},
    {"apps/flagship/tessaly/Product.cpp", "#include \"Product.h\"\n#include \"platform/Layer.h\"\n"},
    {"apps/flagship/tessaly/platform/Layer.h", "#pragma once\n"},
    {"tests/core/AnythingTest.cpp", "#include \"ui/QXVView.h\"\n#include \"Product.h\"\n"},
    {"benchmarks/AnyBenchmark.cpp", "#include \"Product.h\"\n"},
    {"tools/common/IsolatedFolders.h", "#pragma once\n"},
    {"tools/host/main.cpp", "#include \"IsolatedFolders.h\"\n#include \"Product.h\"\n"},
};
} // namespace

// Besides plain downward includes, the clean tree holds cases that could be reported by mistake.
// QXVWidget.cpp and QXVLook.h reach into each other's folders, but button_styles belongs to the
// toolkit layer. QXVSearch.cpp includes the store one folder up, inside the same database layer.
// QXVNode.cpp includes a dsp header that is not in the tree, so a missing target must not count as
// an error. Tests, benchmarks and tools may include Product.h.
TEST(LayerLint, PassesOnTheRepositoryAndOnADownwardTree)
{
    ScopedTestFolders folders;
    // Linted in place with no files added, so this half fails as soon as a real source breaks the
    // layer order.
    const auto repository = runLint(repositoryRoot(), {});
    EXPECT_TRUE(repository.passed) << repository.output;

    const auto clean = runLint(folders.root().getChildFile("clean"), cleanTree);
    EXPECT_TRUE(clean.passed) << clean.output;
}

// One offending file, described by where it lies and what it includes. Its path decides the layer
// it belongs to: lib/ui/toolkit/button_styles/QXVFlat.h counts as ui/toolkit, however deep it
// lies.
struct PlantedInclude
{
    // Used as the test's name by the generator at the end, so two rows may not share one, and
    // spaces or punctuation are not allowed.
    const char* name;
    const char* path;
    const char* content;
    // Matched as a part of the output, so a row may give just the end of the message, as
    // AppsUsesTools does. Such a row checks the two layers but not the file and line.
    const char* reported; // the file and line, then both layers
};

// GoogleTest builds a new fixture for each row, so every row gets scratch folders of its own and
// no planted file carries over to the next.
class LayerLintPlanted : public ::testing::TestWithParam<PlantedInclude>
{
protected:
    ScopedTestFolders folders;
};

// Needs both checks: the verdict alone would also be met by a failure for some other reason, and
// the text alone would not show that the lint really fails.
TEST_P(LayerLintPlanted, FailsNamingFileLineAndBothLayers)
{
    const auto& c = GetParam();
    // A copy, because cleanTree is const and shared by all rows.
    auto files = cleanTree;
    // The planted paths differ from those of cleanTree, often only in the ending: QXVBus.cpp is
    // new beside QXVBus.h. The clean header stays in place and the new file brings the one
    // forbidden include.
    files.emplace_back(c.path, c.content);
    const auto run = runLint(folders.root().getChildFile("planted"), files);
    EXPECT_FALSE(run.passed) << run.output;
    EXPECT_TRUE(run.flatOutput().contains(c.reported)) << run.output;
}

// The same target can be named differently. Seen from lib/nodes, ui/toolkit/QXVWidget.h belongs to
// plain ui, but between two editor areas the message gives ui/toolkit and ui/shell. A file lying
// directly in lib/managers ranks above the folders beside it, so managers/notices may not include
// it. Product.h and IsolatedFolders.h carry no folder, yet must be traced to apps and tools. The
// WithoutALayer and WithoutAnArea rows include nothing: there the folder itself is the error, and
// a new folder in those places needs a layer first.
INSTANTIATE_TEST_SUITE_P(
    Includes, LayerLintPlanted,
    ::testing::Values(
        PlantedInclude{
            "CoreUsesManagers", "lib/core/QXVLog.cpp",
            "#include \"QXVLow.h\"\n\n#include \"managers/QXVService.h\"\n",
            "lib/core/QXVLog.cpp:3: includes \"managers/QXVService.h\": layer core may not use the "
            "higher layer managers"},
        PlantedInclude{
            "DspUsesNodes", "lib/dsp/QXVFilter.h", "#pragma once\n#include \"nodes/QXVNode.h\"\n",
            "lib/dsp/QXVFilter.h:2: includes \"nodes/QXVNode.h\": layer dsp may not use the higher "
            "layer nodes"},
        PlantedInclude{"LibUsesTheProductFolderWithoutAPrefix", "lib/graph/QXVGraph.cpp",
                       "#include \"Product.h\"\n",
                       "lib/graph/QXVGraph.cpp:1: includes \"Product.h\": layer graph may not use the higher "
                       "layer apps"},
        PlantedInclude{
            "NodesUseAnEditorAreaFolder", "lib/nodes/QXVView.cpp", "#include \"ui/toolkit/QXVWidget.h\"\n",
            "lib/nodes/QXVView.cpp:1: includes \"ui/toolkit/QXVWidget.h\": layer nodes may not use the "
            "higher layer ui"},
        PlantedInclude{
            "TheToolkitUsesTheShell", "lib/ui/toolkit/QXVKnob.cpp",
            "#include \"ui/toolkit/QXVWidget.h\"\n#include \"ui/shell/QXVFrame.h\"\n",
            "lib/ui/toolkit/QXVKnob.cpp:2: includes \"ui/shell/QXVFrame.h\": layer ui/toolkit may not "
            "use the higher layer ui/shell"},
        PlantedInclude{"TheToolkitUsesAnEffectView", "lib/ui/toolkit/button_styles/QXVFlat.h",
                       "#pragma once\n#include \"ui/effects/QXVPanel.h\"\n",
                       "lib/ui/toolkit/button_styles/QXVFlat.h:2: includes \"ui/effects/QXVPanel.h\": layer "
                       "ui/toolkit may not use the higher layer ui/effects"},
        PlantedInclude{
            "AnAreaUsesAHigherArea", "lib/ui/modulation/QXVRing.cpp", "#include \"ui/effects/QXVPanel.h\"\n",
            "lib/ui/modulation/QXVRing.cpp:1: includes \"ui/effects/QXVPanel.h\": layer ui/modulation "
            "may not use the higher layer ui/effects"},
        PlantedInclude{
            "TheSessionUsesTheDatabase", "lib/managers/session/QXVBus.cpp",
            "#include \"QXVBus.h\"\n#include \"managers/database_manager/QXVStore.h\"\n",
            "lib/managers/session/QXVBus.cpp:2: includes \"managers/database_manager/QXVStore.h\": "
            "layer managers/session may not use the higher layer managers/database_manager"},
        PlantedInclude{"ADatabaseServiceUsesTheBackEnd", "lib/managers/database_manager/services/QXVTags.cpp",
                       "#include \"managers/backend/QXVContent.h\"\n",
                       "lib/managers/database_manager/services/QXVTags.cpp:1: includes "
                       "\"managers/backend/QXVContent.h\": layer managers/database_manager may not use the "
                       "higher layer managers/backend"},
        PlantedInclude{"AManagersFolderUsesAFileDirectlyInManagers", "lib/managers/notices/QXVQueue.cpp",
                       "#include \"managers/QXVService.h\"\n",
                       "layer managers/notices may not use the higher layer managers"},
        PlantedInclude{"AFilterUsesAnEffect", "lib/dsp/filters/QXVComb.cpp",
                       "#include \"QXVComb.h\"\n#include \"dsp/effects/space/QXVReverb.h\"\n",
                       "lib/dsp/filters/QXVComb.cpp:2: includes \"dsp/effects/space/QXVReverb.h\": layer "
                       "dsp/filters may not use the higher layer dsp/effects"},
        PlantedInclude{
            "TheKitUsesABlock", "lib/dsp/kit/vectors/QXVSum.cpp", "#include \"dsp/blocks/QXVMix.h\"\n",
            "lib/dsp/kit/vectors/QXVSum.cpp:1: includes \"dsp/blocks/QXVMix.h\": layer dsp/kit may "
            "not use the higher layer dsp/blocks"},
        PlantedInclude{"ManagersFolderWithoutALayer", "lib/managers/extras/QXVThing.h", "#pragma once\n",
                       "folders of lib/ without a layer: managers/extras"},
        PlantedInclude{"DspFolderWithoutALayer", "lib/dsp/extras/QXVThing.h", "#pragma once\n",
                       "folders of lib/ without a layer: dsp/extras"},
        PlantedInclude{"AnEditorAreaUsesTheProductFolder", "lib/ui/shell/QXVWindow.cpp",
                       "#include \"Product.h\"\n", "layer ui/shell may not use the higher layer apps"},
        PlantedInclude{"EditorFolderWithoutAnArea", "lib/ui/extras/QXVThing.h", "#pragma once\n",
                       "folders of lib/ without a layer: ui/extras"},
        PlantedInclude{"AppsUsesTools", "apps/flagship/tessaly/Editor.cpp",
                       "#include \"IsolatedFolders.h\"\n", "layer apps may not use the higher layer tools"},
        PlantedInclude{"FolderWithoutALayer", "lib/extras/QXVThing.h", "#pragma once\n",
                       "folders of lib/ without a layer: extras"}),
    [](const ::testing::TestParamInfo<PlantedInclude>& param) { return std::string(param.param.name); });
