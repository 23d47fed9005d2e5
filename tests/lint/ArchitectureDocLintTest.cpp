/*
 * Runs a CMake lint script that compares the folders of a source tree with the architecture page,
 * once over the repository and otherwise over small trees made in scratch folders. The passing
 * test shows that smallTree and smallPage agree, and the parameterised test then breaks that
 * agreement in one place per row and looks for the folder's name in the output. The failing rows
 * therefore mean something only as long as the small pair passes.
 */
#include "support/LintRun.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using tessaly::test::LintRun;
using tessaly::test::repositoryRoot;
using tessaly::test::runLintScript;
using tessaly::test::ScopedTestFolders;

namespace
{
// Makes the folders and the architecture page in a fresh tree and runs the lint over it.
LintRun runLint(const juce::File& tree, const std::vector<const char*>& folders, const juce::String& page)
{
    // Missing parents are created too: lib/dsp/kit also brings lib/dsp into being, which is why
    // the page needs a heading for lib/dsp although the list does not name it.
    for (const auto* folder : folders)
        EXPECT_TRUE(tree.getChildFile(folder).createDirectory());
    EXPECT_TRUE(tree.getChildFile("docs").createDirectory());
    EXPECT_TRUE(tree.getChildFile("docs/architecture.md").replaceWithText(page));
    return runLintScript("LintArchitectureDoc.cmake", tree);
}

const std::vector<const char*> smallTree{"lib/core", "lib/dsp/kit", "lib/ui/toolkit", "lib/ui/toolkit/styles",
                                         "lib/ui/shell"};

// Layers and areas under headings of their own, the deeper folders named in the text.
const juce::String smallPage = "# Architecture\n\n"
                               "## `lib/core/`\n\nThe bottom.\n\n"
                               "## `lib/dsp/`\n\nSignal processing; `lib/dsp/kit/` holds plain functions.\n\n"
                               "## `lib/ui/`\n\n"
                               "### `lib/ui/toolkit/`\n\nWidgets; styles in `lib/ui/toolkit/styles/`.\n\n"
                               "### `lib/ui/shell/`\n\nThe window.\n";
} // namespace

TEST(ArchitectureDocLint, PassesOnTheRepositoryAndOnAPageThatNamesEveryFolder)
{
    ScopedTestFolders folders;
    // Calls the script directly, since runLint would write its own page over the repository's
    // docs/architecture.md.
    const auto repository = runLintScript("LintArchitectureDoc.cmake", repositoryRoot());
    EXPECT_TRUE(repository.passed) << repository.output;

    const auto small = runLint(folders.root().getChildFile("small"), smallTree, smallPage);
    EXPECT_TRUE(small.passed) << small.output;
}

// One way to put tree and page out of step: a row either adds a folder the page does not mention
// or rewrites a piece of the page while the folders stay the same.
struct UnexplainedFolder
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* folder;   // made besides the small tree's folders
    const char* pageFrom; // text of the small page replaced ...
    const char* pageTo;   // ... by this one
    const char* reported;
};

class ArchitectureDocLintMissing : public ::testing::TestWithParam<UnexplainedFolder>
{
protected:
    ScopedTestFolders folders;
};

TEST_P(ArchitectureDocLintMissing, FailsNamingTheFolder)
{
    const auto& c = GetParam();
    auto tree = smallTree;
    if (*c.folder != '\0')
        tree.push_back(c.folder);
    // pageFrom must match smallPage to the letter. If it does not, nothing is replaced, the page
    // stays complete and the lint passes where a failure is expected.
    const auto page = smallPage.replace(c.pageFrom, c.pageTo);
    const auto run = runLint(folders.root().getChildFile("missing"), tree, page);
    EXPECT_FALSE(run.passed) << run.output;
    EXPECT_TRUE(run.flatOutput().contains(c.reported)) << run.output;
}

// The two messages mark two rules. A layer or an editor area such as lib/ui/mixer needs a heading
// of its own, while a deeper folder such as lib/dsp/kit/fft need only be named somewhere.
// AreaNamedOnlyInTheText keeps the path lib/ui/shell/ on the page but drops its heading, and must
// still fail.
INSTANTIATE_TEST_SUITE_P(
    Folders, ArchitectureDocLintMissing,
    ::testing::Values(UnexplainedFolder{"NewEditorArea", "lib/ui/mixer", "", "",
                                        "lib/ui/mixer/ has no section in docs/architecture.md"},
                      UnexplainedFolder{"NewLayer", "lib/extras", "", "",
                                        "lib/extras/ has no section in docs/architecture.md"},
                      UnexplainedFolder{"NewDeeperFolder", "lib/dsp/kit/fft", "", "",
                                        "lib/dsp/kit/fft/ is not named in docs/architecture.md"},
                      UnexplainedFolder{"AreaNamedOnlyInTheText", "", "### `lib/ui/shell/`\n\nThe window.\n",
                                        "The window lives in `lib/ui/shell/`.\n",
                                        "lib/ui/shell/ has no section in docs/architecture.md"},
                      UnexplainedFolder{"DeeperFolderNoLongerNamed", "",
                                        "; styles in `lib/ui/toolkit/styles/`", "",
                                        "lib/ui/toolkit/styles/ is not named in docs/architecture.md"}),
    [](const ::testing::TestParamInfo<UnexplainedFolder>& param) { return std::string(param.param.name); });
