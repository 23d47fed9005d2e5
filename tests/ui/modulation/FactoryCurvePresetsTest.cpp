// The factory curve presets (installed into a fresh support folder, loaded
// through the preset bar, a user's file left alone) and the curve editor's
// embedded icons.
#include "CurveEditorFixture.h"

#include "core/QXVMenus.h"
#include "core/QXVSupportFolders.h"
#include "ui/MenuHook.h"
#include "ui/modulation/QXVClickableWavetableContainer.h"
#include "ui/modulation/QXVCurveEditorIcons.h"
#include "ui/modulation/QXVFactoryCurvePresets.h"

#include <QXVBinaryData.h>

#include <cmath>
#include <functional>

using namespace tessaly::test::ui;
using namespace tessaly::test::ui::curve;

namespace
{
// Builds the container that carries the preset bar and reads the outcome from two sides: the files
// in the Factory folder and the table built from the curve.
class FactoryCurvePresets : public CurveEditorFixture
{
protected:
    std::unique_ptr<QXVClickableWavetableContainer_Synth> make()
    {
        auto c = std::make_unique<QXVClickableWavetableContainer_Synth>(pi());
        c->setSize(998, 142);
        c->setModulatorID(curveModulator);
        return c;
    }
    // getChildFile only composes a path, so asking for the Factory folder does not create it. The
    // first test relies on this when it asserts that the folder is not there yet.
    static juce::File factoryFolder()
    {
        return getSubPresetsSubfolder("Curve Shapes").getChildFile(QXVFactoryCurvePresets::folderName);
    }
    // The node's curve value (0..1) at a phase of its built table.
    float valueAt(double phase) { return QXVClickableWavetable::valueAt(curve().getBuiltTable(), phase); }
};

// The expected shape is held as a function of phase rather than as a list of numbers, so one loop
// can probe all the presets at the same phases.
struct ExpectedCurve
{
    const char* name;
    std::function<float(double)> value; // the curve's value at a phase
    float tolerance;
};

// Truncating x * 8 picks one of eight equal steps: x = 0.3125 gives 2.5, so step 2, which is 0.
// The clamp keeps x = 1.0, which would give index 8, on the last step.
float gateAt(double x)
{
    static const int pattern[] = {1, 1, 0, 1, 0, 1, 1, 0};
    return static_cast<float>(pattern[juce::jlimit(0, 7, static_cast<int>(x * 8.0))]);
}
} // namespace

TEST_F(FactoryCurvePresets, AFreshSupportFolderGetsThemInTheFactoryFolderOfTheMenu)
{
    // Checked before make(), because the files found later only count as newly installed if the
    // folder was missing at the start.
    ASSERT_FALSE(factoryFolder().exists());
    auto c = make();
    std::map<int, juce::String> files;
    int showId = 0;
    const auto items = QXVMenus::describe(c->presetBar->buildPresetMenu(files, showId));

    ASSERT_EQ(items.size(), 1u); // no user folder yet: no "Show user folder"
    EXPECT_EQ(items[0].text, "Factory");
    std::vector<juce::String> listed;
    for (const auto& item : items[0].subMenu)
        listed.push_back(item.text);
    // The vector comparison fixes the order as well as the names: the submenu has to list the
    // presets alphabetically.
    EXPECT_EQ(listed, (std::vector<juce::String>{"Gate Pattern", "Ramp Up", "Sine", "Step"}));
    EXPECT_EQ(files.size(), 4u);
    for (const auto& name : QXVFactoryCurvePresets::names())
    {
        // The files are parsed back from disk, which ties the name inside each file to its file
        // name. The null checks are ASSERTs because the lines after them dereference the result.
        const auto xml = juce::parseXML(factoryFolder().getChildFile(name + ".xml"));
        ASSERT_NE(xml, nullptr) << name;
        EXPECT_EQ(xml->getTagName(), "CurvePreset") << name;
        EXPECT_EQ(xml->getStringAttribute("EnvelopeName"), name);
        ASSERT_NE(xml->getFirstChildElement(), nullptr) << name;
        EXPECT_EQ(xml->getFirstChildElement()->getTagName(), "Meta") << name;
    }
    // Nothing is left beside them (no temporary file).
    EXPECT_EQ(factoryFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 4);
}

TEST_F(FactoryCurvePresets, EachLoadsThroughTheBarAndGivesItsCurve)
{
    const double pi2 = juce::MathConstants<double>::twoPi;
    const ExpectedCurve expected[] = {
        // Files in name order, as the bar steps through them.
        {"Gate Pattern", gateAt, 0.02f},
        {"Ramp Up", [](double x) { return static_cast<float>(x); }, 0.02f},
        {"Sine", [pi2](double x) { return static_cast<float>(0.5 + 0.5 * std::sin(pi2 * x)); }, 0.03f},
        {"Step", [](double x) { return x < 0.5 ? 0.0f : 1.0f; }, 0.02f},
    };
    auto c = make();
    auto& bar = *c->presetBar;
    // The probes run 1/16, 3/16 and so on up to 15/16, the centre of each eighth. Gate Pattern can
    // only change at multiples of 1/8, and Step's jump at 0.5 lies between the probes at 7/16 and
    // 9/16.
    for (const auto& e : expected)
    {
        bar.step(1); // the first file from the default curve's name, then the next
        tessaly::test::runMessageLoopFor(5);
        ASSERT_EQ(bar.nameButton->getButtonText(), e.name);
        const auto points = curve().getPoints();
        // With at least two points the first and last are different ones, so the two checks below
        // show that the shape runs from phase 0 to phase 1.
        ASSERT_GE(points.size(), 2) << e.name;
        EXPECT_EQ(points.getFirst().endX, 0.0f) << e.name;
        EXPECT_EQ(points.getLast().endX, 1.0f) << e.name;
        // Probes away from the jumps of the stepped shapes.
        for (double x = 1.0 / 16.0; x < 1.0; x += 1.0 / 8.0)
            EXPECT_NEAR(valueAt(x), e.value(x), e.tolerance) << e.name << " at " << x;
    }
}

TEST_F(FactoryCurvePresets, AFileAlreadyThereIsLeftAsItIs)
{
    ASSERT_TRUE(factoryFolder().createDirectory());
    const auto mine = factoryFolder().getChildFile("Sine.xml");
    // This text has no Meta child, unlike an installed preset, so a rewrite of the file would show
    // up in the string comparison.
    const juce::String edited = "<CurvePreset EnvelopeName=\"Sine\" NUM_CURVES=\"2\"/>";
    ASSERT_TRUE(mine.replaceWithText(edited));
    ASSERT_TRUE(factoryFolder().getChildFile("Step.xml").createDirectory()); // a folder under a preset's name

    // Four presets less the two names already taken, Sine.xml by a file and Step.xml by a folder,
    // leaves two to write.
    EXPECT_EQ(QXVFactoryCurvePresets::installMissing(), 2);
    EXPECT_EQ(mine.loadFileAsString(), edited);
    EXPECT_TRUE(factoryFolder().getChildFile("Step.xml").isDirectory());
    EXPECT_TRUE(factoryFolder().getChildFile("Ramp Up.xml").existsAsFile());
    EXPECT_TRUE(factoryFolder().getChildFile("Gate Pattern.xml").existsAsFile());

    // A deleted preset comes back; the others are not written again.
    ASSERT_TRUE(factoryFolder().getChildFile("Ramp Up.xml").deleteFile());
    // Read before the next install, so an equal time afterwards shows that Gate Pattern.xml was
    // not rewritten while Ramp Up.xml was restored.
    const auto gateTime = factoryFolder().getChildFile("Gate Pattern.xml").getLastModificationTime();
    EXPECT_EQ(QXVFactoryCurvePresets::installMissing(), 1);
    // With all four names taken again, a repeated call has nothing to do and reports 0.
    EXPECT_EQ(QXVFactoryCurvePresets::installMissing(), 0);
    EXPECT_EQ(factoryFolder().getChildFile("Gate Pattern.xml").getLastModificationTime(), gateTime);
    EXPECT_EQ(mine.loadFileAsString(), edited);
}

TEST_F(FactoryCurvePresets, AFileWhereTheFolderBelongsStopsTheInstall)
{
    const auto kind = getSubPresetsSubfolder("Curve Shapes");
    // A plain file now occupies the path the folder needs, so the directory cannot be created
    // there. The install must report 0 and keep the file's text.
    ASSERT_TRUE(kind.getChildFile("Factory").replaceWithText("not a folder"));
    EXPECT_EQ(QXVFactoryCurvePresets::installMissing(), 0);
    EXPECT_EQ(kind.getChildFile("Factory").loadFileAsString(), "not a folder");
}

// A plain TEST without the fixture: it compares embedded data and needs no plugin instance or
// component.
TEST(CurveEditorIcons, AreTheEmbeddedFilesAtTheirSizes)
{
    struct Case
    {
        const char* identifier;
        QXVCurveEditorIcons::Icon icon;
        int width, height;
    };
    using namespace QXVCurveEditorIcons;
    // Pairs each resource name with the accessor that should return it, so two swapped icons fail
    // even when they share a size. The tool shapes go from 15 straight to 18.
    const Case cases[] = {
        {"Arrow_svg", arrow(), 15, 19},
        {"Step_svg", toolShape(1), 13, 2},
        {"Saw_Up_svg", toolShape(2), 15, 15},
        {"Saw_Down_svg", toolShape(3), 14, 14},
        {"Half_Step_Left_svg", toolShape(4), 14, 14},
        {"Half_Step_Right_svg", toolShape(5), 14, 14},
        {"Half_Step_Smoothed_Left_svg", toolShape(6), 17, 13},
        {"Half_Step_Smoothed_Right_svg", toolShape(7), 17, 13},
        {"Sine_Tool_svg", toolShape(8), 19, 15},
        {"Inverted_Sine_svg", toolShape(9), 19, 15},
        {"Smooth_Step_Up_svg", toolShape(10), 14, 14},
        {"Smooth_Step_Down_svg", toolShape(11), 14, 14},
        {"Triangle_Up_svg", toolShape(12), 14, 11},
        {"Triangle_Down_svg", toolShape(13), 14, 12},
        {"Speed_Bump_Up_svg", toolShape(14), 17, 14},
        {"Speed_Bump_Down_svg", toolShape(15), 17, 15},
        {"Sharkfin_Up_svg", toolShape(18), 18, 12},
        {"Sharkfin_Down_svg", toolShape(19), 18, 12},
        {"Curve_Undo_Icon_24x24_svg", undo(), 24, 24},
        {"Curve_Redo_Icon_24x24_svg", redo(), 24, 24},
        {"Curve_Eraser_Icon_24x24_svg", eraser(), 24, 24},
        {"Magnet_Icon_24x24_svg", magnet(), 24, 24},
        {"Curve_Dice_Icon_13x16_svg", die(), 13, 16},
        {"Shuffle_svg", presetRandom(), 14, 14},
        {"Save_Icon_24x24_svg", presetSave(), 24, 24},
    };
    for (const auto& c : cases)
    {
        int size = 0;
        const auto* data = QXVBinaryData::getNamedResource(c.identifier, size);
        ASSERT_NE(data, nullptr) << c.identifier;
        // Compares addresses, not contents: the icon has to point at the embedded bytes
        // themselves, not at a copy of them.
        EXPECT_EQ(c.icon.data, data) << c.identifier;
        EXPECT_EQ(c.icon.size, static_cast<size_t>(size)) << c.identifier;
        const auto xml = juce::parseXML(juce::String::fromUTF8(data, size));
        ASSERT_NE(xml, nullptr) << c.identifier;
        // The size comes from the root element's own attributes. A missing attribute reads as 0
        // and so fails against the sizes in the table.
        EXPECT_EQ(xml->getIntAttribute("width"), c.width) << c.identifier;
        EXPECT_EQ(xml->getIntAttribute("height"), c.height) << c.identifier;
    }
    // These modes lie just outside the ranges 1 to 15 and 18 to 19 used above, including the gap
    // between them, and must give an icon with null data.
    for (int mode : {-1, 0, 16, 17, 20})
        EXPECT_EQ(toolShape(mode).data, nullptr) << mode;
}
