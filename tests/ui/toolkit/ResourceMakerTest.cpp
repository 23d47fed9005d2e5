/*
 * Runs the resource maker as a separate process on small recipe files and judges it by its exit
 * code, its output and the images it writes. One test draws a recipe of each kind twice into
 * different folders, compares the bytes, samples telling pixels and then repeats a run to see that
 * unchanged images are left alone. The other feeds it recipes that it must refuse and looks for
 * the reason in its output.
 */
#include "support/ScopedTestFolders.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

using tessaly::test::ScopedTestFolders;

namespace
{
struct Run
{
    // Stays at -1 when the process cannot be started, which matches neither the 0 nor the 1 that
    // the tests expect.
    int exitCode = -1;
    juce::String output;
};

// Starts the maker with the recipe file and the target folder as separate arguments and collects
// both output streams, so a message is found whichever stream it was written to.
Run runMaker(const juce::File& recipes, const juce::File& folder)
{
    juce::ChildProcess maker;
    Run run;
    if (!maker.start(
            juce::StringArray{TESSALY_RESOURCE_MAKER, recipes.getFullPathName(), folder.getFullPathName()},
            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << TESSALY_RESOURCE_MAKER;
        return run;
    }
    // Reading comes before waiting: a child that fills the output pipe would otherwise block, and
    // the wait would run out. The exit code is read last, once the process has ended.
    run.output = maker.readAllProcessOutput();
    EXPECT_TRUE(maker.waitForProcessToFinish(60000));
    run.exitCode = static_cast<int>(maker.getExitCode());
    return run;
}

// One recipe of each kind.
const char* const testRecipes = "# test recipes\n"
                                "backplate test_backplate.png 120 48 radius=8 top=#353d47 bottom=#1c1f24 "
                                "rim=0xff4e5765 grain=0.08 seed=7\n"
                                "\n"
                                "strip test_strip.png 24 20 frames=8 background=#131619 colour=#8d7aff "
                                "thickness=2\n"
                                "placeholder test_placeholder.png 96 64 top=#353d47 bottom=#131619 "
                                "motif=#a68bfa shapes=10 seed=3\n"
                                "mark test_mark.png 40 44 colour=#e4e4eb thickness=4\n";

struct Expected
{
    const char* name;
    int width, height;
};
// Sizes as in the recipes, except for the strip: its 8 frames of 24 by 20 are stacked downwards,
// which makes it 8 * 20 = 160 high.
const Expected images[] = {{"test_backplate.png", 120, 48},
                           {"test_strip.png", 24, 160},
                           {"test_placeholder.png", 96, 64},
                           {"test_mark.png", 40, 44}};

// A sum over one frame's pixels that changes when the drawing moves.
juce::uint64 frameSignature(const juce::Image& strip, int frame, int frameHeight)
{
    // Each pixel is weighted by its place within the frame, 1 + x + 31 * y, so equal frames give
    // equal sums wherever they lie in the strip. Up to a width of 31 no two pixels share a weight:
    // (23, 0) has 24 and (0, 1) has 32.
    juce::uint64 sum = 0;
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
            sum += static_cast<juce::uint64>(strip.getPixelAt(x, frame * frameHeight + y).getARGB()) *
                   static_cast<juce::uint64>(1 + x + 31 * y);
    return sum;
}

// Counts different ARGB values, with clear pixels counting as a colour too. A flat fill gives 1.
int distinctColours(const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            colours.insert(image.getPixelAt(x, y).getARGB());
    return static_cast<int>(colours.size());
}
} // namespace

TEST(ResourceMaker, DrawsEachKindAtItsSizeWithTheSameBytesEveryRun)
{
    ScopedTestFolders folders;
    const auto recipes = folders.root().getChildFile("recipes.txt");
    ASSERT_TRUE(recipes.replaceWithText(testRecipes));
    // Only the paths are made here, so the maker has to create both folders itself.
    const auto first = folders.root().getChildFile("first"), second = folders.root().getChildFile("second");
    const auto run1 = runMaker(recipes, first);
    ASSERT_EQ(run1.exitCode, 0) << run1.output;
    EXPECT_TRUE(run1.output.contains("4 image(s), 4 written")) << run1.output;
    ASSERT_EQ(runMaker(recipes, second).exitCode, 0);

    for (const auto& expected : images)
    {
        SCOPED_TRACE(expected.name);
        juce::MemoryBlock a, b;
        ASSERT_TRUE(first.getChildFile(expected.name).loadFileAsData(a));
        ASSERT_TRUE(second.getChildFile(expected.name).loadFileAsData(b));
        // The drawing may depend on nothing but its recipe, so the grain and the shapes have to
        // come out the same for the same seed.
        EXPECT_EQ(a, b) << "identical bytes on two runs";
        const auto image = juce::ImageFileFormat::loadFrom(a.getData(), a.getSize());
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), expected.width);
        EXPECT_EQ(image.getHeight(), expected.height);
        EXPECT_GT(distinctColours(image), 4) << "a drawing, not a fill";
    }

    // The backplate: a rounded panel whose corners stay clear and whose rim is drawn.
    const auto backplate = juce::ImageFileFormat::loadFrom(first.getChildFile("test_backplate.png"));
    EXPECT_EQ(backplate.getPixelAt(0, 0).getAlpha(), 0);
    // The middle of the top edge, where the rim colour has to appear exactly, untouched by the
    // grain.
    EXPECT_EQ(backplate.getPixelAt(60, 0).getARGB(), 0xff4e5765u);
    // The strip: every frame differs from the one before (the ring segment turns).
    const auto strip = juce::ImageFileFormat::loadFrom(first.getChildFile("test_strip.png"));
    // Starts at 1 because each frame is compared with the one before it. The last and the first
    // are not compared.
    for (int frame = 1; frame < 8; ++frame)
        EXPECT_NE(frameSignature(strip, frame, 20), frameSignature(strip, frame - 1, 20)) << frame;

    // The mark: drawn in its colour on a clear canvas.
    const auto mark = juce::ImageFileFormat::loadFrom(first.getChildFile("test_mark.png"));
    EXPECT_EQ(mark.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_EQ(mark.getPixelAt(20, 10).getAlpha(), 0) << "open between ring and bars";
    // The recipe gives the colour as six digits, #e4e4eb, and it is drawn fully opaque.
    EXPECT_EQ(mark.getPixelAt(20, 4).getARGB(), 0xffe4e4ebu) << "the ring's top";

    // A run with nothing changed rewrites nothing.
    const auto modified = first.getChildFile("test_strip.png").getLastModificationTime();
    // The pause gives a rewritten file a later modification time, so the comparison at the end
    // would notice it.
    juce::Thread::sleep(20);
    const auto again = runMaker(recipes, first);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.output.contains("4 image(s), 0 written")) << again.output;
    EXPECT_EQ(first.getChildFile("test_strip.png").getLastModificationTime(), modified);
}

TEST(ResourceMaker, RefusesRecipesItCannotDrawNamingTheLine)
{
    ScopedTestFolders folders;
    const struct
    {
        const char* recipe;
        const char* reported;
    } cases[] = {
        {"backplate bad.png 10 10 radius=2 sheen=1\n",
         "line 1 (bad.png): the kind backplate takes no value \"sheen\""},
        {"# one\nswirl art.png 10 10\n", "line 2 (art.png): unknown kind \"swirl\""},
        {"strip a.png 0 10\n", "width and height are whole numbers from 1 to 4096"},
        {"placeholder a.jpg 10 10\n", "must end in .png"},
        {"backplate a.png 10 10 top=red\n", "top is no colour"},
        {"strip a.png 10 10\nstrip a.png 10 10\n", "a second recipe for the same file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.recipe);
        // The same file is overwritten for each case, so a run sees only its own recipe.
        const auto recipes = folders.root().getChildFile("bad.txt");
        ASSERT_TRUE(recipes.replaceWithText(c.recipe));
        const auto run = runMaker(recipes, folders.root().getChildFile("out"));
        // A refusal ends with 1. For the duplicate file name this holds even though the first of
        // the two recipes is valid by itself.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.output.contains(c.reported)) << run.output;
    }
}
