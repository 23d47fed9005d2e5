// Texts that must read whole where the editor draws them: each text measured
// in the product's own face against the box it is drawn in, at scale 1 and
// 2, and drawn there the same as without a box (no ellipsis, no cut edge,
// its ink inside the box). With TESSALY_TEST_PNG_DIR set, each view is drawn
// there at both scales.

#include "ui/UiTestSupport.h"
#include "ui/effects/EffectViewTestSupport.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "nodes/QXVADSRNode.h"
#include "nodes/QXVMultiJorvinDistortionNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/ScopedTestFolders.h"
#include "ui/effects/QXVMultiJorvinDistortionView.h"
#include "ui/effects/QXVVelkorEQEditor.h"
#include "ui/instrument/QXVActionableIssueView.h"
#include "ui/modulation/QXVADSRContainer.h"
#include "ui/modulation/QXVADSRControl.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVDropdownStyles.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"
#include "ui/toolkit/QXVWrappedText.h"

#include <cstdlib>
#include <functional>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr int ampModule = 7;
constexpr int slotEnvelopeModule = 8;
constexpr int eqA = 59;

// One text as a view draws it: the face, the box and the justification.
struct Shown
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> box;
    juce::Justification justification = juce::Justification::centred;
};

// The text drawn in its box (with the ellipsis the views allow) and in a box
// widened away from its anchor, at a scale, over an area with a margin.
juce::Image drawn(const Shown& s, float scale, bool boxed)
{
    const auto area = s.box.expanded(120.0f, 8.0f);
    juce::Image image(juce::Image::ARGB, juce::roundToInt(area.getWidth() * scale),
                      juce::roundToInt(area.getHeight() * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::translation(-area.getX(), -area.getY()).scaled(scale));
    g.setColour(juce::Colours::white);
    g.setFont(s.font);
    auto box = s.box;
    if (!boxed)
    {
        if (s.justification.testFlags(juce::Justification::right))
            box.setLeft(box.getX() - 100.0f);
        else if (s.justification.testFlags(juce::Justification::left))
            box.setWidth(box.getWidth() + 100.0f);
        else
            box = box.expanded(100.0f, 0.0f);
    }
    g.drawText(s.text, box, s.justification, true);
    return image;
}

// Whole in its box at a scale: measured, drawn as without a box, and its ink inside.
void expectWhole(const Shown& s, float scale)
{
    SCOPED_TRACE("\"" + s.text + "\" in " + s.box.toString() + " at scale " + juce::String(scale, 0));
    const auto face = s.font.withHeight(s.font.getHeight() * scale);
    EXPECT_LE(face.getStringWidthFloat(s.text), s.box.getWidth() * scale)
        << "measured " << s.font.getStringWidthFloat(s.text) << " px in " << s.box.getWidth();
    const auto boxed = drawn(s, scale, true), free = drawn(s, scale, false);
    EXPECT_EQ(countDifferingPixels(boxed, free), 0) << "cut or shortened";
    const auto ink = paintedBounds(free, 0x30);
    ASSERT_FALSE(ink.isEmpty());
    const auto box = (s.box - s.box.expanded(120.0f, 8.0f).getPosition()) * scale;
    EXPECT_GE(static_cast<float>(ink.getX()), box.getX() - 1.0f);
    EXPECT_LE(static_cast<float>(ink.getRight()), box.getRight() + 1.0f);
}

void savePictures(juce::Component& view, const juce::String& name)
{
    const char* folder = std::getenv("TESSALY_TEST_PNG_DIR");
    if (folder == nullptr)
        return;
    for (const float scale : {1.0f, 2.0f})
    {
        const auto file = juce::File(juce::String::fromUTF8(folder))
                              .getChildFile(name + "@" + juce::String(scale, 0) + "x.png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        // Over the editor's dark ground, as the views sit in it.
        const auto shot = snapshotOf(view, scale);
        juce::Image picture(juce::Image::ARGB, shot.getWidth(), shot.getHeight(), true);
        {
            juce::Graphics g(picture);
            g.fillAll(juce::Colour(0xff1c1f24));
            g.drawImageAt(shot, 0, 0);
        }
        juce::PNGImageFormat().writeImageToStream(picture, out);
    }
}

class TextsReadWhole : public ::testing::Test
{
protected:
    void SetUp() override { runMessageLoopFor(20); }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVAudioGraphManagerInterface& graph() { return *pi()->getAudioGraphManager(); }
    QXVParameter& parameter(int module, int index)
    {
        auto* node = dynamic_cast<QXVADSRNode*>(graph().getNode(module));
        return *node->parameterHandler->parameters[static_cast<size_t>(index)];
    }

    // The envelope editor of a module at its popup's size, over a view length.
    std::unique_ptr<QXVADSRContainer> envelope(int module, double viewSeconds,
                                               const std::vector<std::pair<int, float>>& values = {},
                                               int mode = 0)
    {
        auto tree = graph().getNodeStateTree(module);
        tree.setProperty("AutoTimeScalingActive", false, nullptr);
        tree.setProperty("TimeScalingSec", viewSeconds, nullptr);
        tree.setProperty("EnvelopeMode", mode, nullptr);
        for (const auto& [index, value] : values)
            parameter(module, index).setPlainValueNotifyingHost(value);
        auto container = std::make_unique<QXVADSRContainer>(pi());
        container->setBounds(0, 0, 998, 142);
        container->setVisible(true);
        container->bindToModule(module);
        return container;
    }

    // Every time label of an envelope editor: whole, inside the plot and off the points.
    void expectTimeLabelsWhole(QXVADSRContainer& container, const juce::String& name, int least)
    {
        auto& control = container.getControl();
        const auto labels = control.getTimeLabels();
        EXPECT_GE(static_cast<int>(labels.size()), least);
        const auto plot = control.getPlotArea().toFloat();
        for (const auto& label : labels)
        {
            SCOPED_TRACE(label.text);
            EXPECT_TRUE(plot.contains(label.box))
                << label.box.toString() << " outside the plot " << plot.toString();
            for (const auto* point :
                 {&control.getStartPoint(), &control.getAttackPoint(), &control.getHoldPoint(),
                  &control.getDecayPoint(), &control.getReleasePoint()})
                EXPECT_FALSE(label.box.intersects(point->getBounds().toFloat()))
                    << "over the point at " << point->getBounds().toString();
            for (const float scale : {1.0f, 2.0f})
                expectWhole({label.text, control.getLabelFont(), label.box}, scale);
        }
        savePictures(container, "texts envelope " + name);
    }

    ScopedTestFolders folders;
    Instance instance;
};
} // namespace

// The envelope editor's time labels: the lengths of view give every kind of
// label (milliseconds under one second, seconds, the last one at the plot's
// right edge); the default Envelope 1 popup has its release point at 1 s, on
// the label's line; in Loop mode the decay point sits on the bottom line too.
TEST_F(TextsReadWhole, TheEnvelopeTimeLabels)
{
    const struct
    {
        const char* name;
        int module;
        double seconds;
        std::vector<std::pair<int, float>> values;
        int mode;
    } cases[] = {
        {"default slot envelope", slotEnvelopeModule, 3.5, {}, 0},
        {"amp 2 s", ampModule, 2.0, {{QXVADSRControl::release, 1.5f}}, 0},
        {"amp 0.3 s", ampModule, 0.3, {{QXVADSRControl::release, 0.1f}}, 0},
        {"amp 20 ms", ampModule, 0.02, {{QXVADSRControl::attack, 0.002f}}, 0},
        {"amp 10 s", ampModule, 10.0, {}, 0},
        {"amp 140 s", ampModule, 140.0, {}, 0},
        {"slot loop 1 s", slotEnvelopeModule, 1.0, {{QXVADSRControl::release, 0.25f}}, 2},
        {"slot low sustain", slotEnvelopeModule, 2.0, {{QXVADSRControl::sustain, 0.12f}}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto container = envelope(c.module, c.seconds, c.values, c.mode);
        expectTimeLabelsWhole(*container, c.name, 2);
    }
}

// The short texts of the controls, a row each.
TEST_F(TextsReadWhole, TheSwitchDropdownAndScaleTexts)
{
    std::vector<std::pair<juce::String, Shown>> rows;

    // The envelope mode dropdown: each mode between the chevrons.
    auto container = envelope(ampModule, 2.0);
    auto& dropdown = container->getModeDropdown();
    auto& box = dropdown.getDropdownBase();
    for (int id = 1; id <= 3; ++id)
    {
        box.setSelectedId(id, juce::dontSendNotification);
        rows.push_back({"envelope mode " + box.getText(),
                        {box.getText(), dropdown.getStyle().font, box.getLocalBounds().toFloat()}});
    }
    savePictures(*container, "texts envelope mode dropdown");

    // The distortion's blend mode switch: each option in its half.
    auto& group = *graph().getProcessorGroup(slotAEffectGroup);
    int distortion = -1;
    for (int i = 0; i < group.members.size(); ++i)
        if (group.members[i]->nodeType == QXVMultiJorvinDistortionNode::nodeTypeNumber)
            distortion = group.members[i]->moduleNumber;
    ASSERT_GT(distortion, 0);
    auto view = makeEffectView<QXVMultiJorvinDistortionView>(
        pi(), QXVMultiJorvinDistortionNode::nodeTypeNumber, distortion);
    ASSERT_NE(view, nullptr);
    auto& blend = *view->blendModeSwitch;
    const auto [first, second] = blend.style->textAreas(blend.getLocalBounds().toFloat());
    rows.push_back({"blend mode first", {blend.firstOptionText, blend.style->font, first}});
    rows.push_back({"blend mode second", {blend.secondOptionText, blend.style->font, second}});
    EXPECT_EQ(blend.firstOptionText, "Hard");
    EXPECT_EQ(blend.secondOptionText, "Smooth");
    savePictures(*view, "texts distortion hard");
    blend.setToggleState(true, juce::dontSendNotification);
    savePictures(*view, "texts distortion smooth");

    // The EQ's gain labels on each of its three scales.
    QXVVelkorEQComponent eq(pi(), eqA);
    eq.setBounds(0, 0, 724, 238);
    for (int scale = 0; scale < 3; ++scale)
    {
        eq.setYScaleIndex(scale, false);
        for (const auto& label : eq.getGainLabels())
            rows.push_back({"eq scale " + juce::String(scale) + " label " + label.text,
                            {label.text, QXVVelkorEQComponent::gridLabelFont(), label.box,
                             juce::Justification::centredRight}});
        savePictures(eq, "texts eq scale " + juce::String(scale));
    }
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.second.text == "-1.5"; }));

    for (const auto& [name, shown] : rows)
    {
        SCOPED_TRACE(name);
        for (const float scale : {1.0f, 2.0f})
            expectWhole(shown, scale);
    }
}

// The notice cards' texts: each line whole in the text's box, and the text in
// the largest face whose lines the box holds.
TEST_F(TextsReadWhole, TheCardTextsTakeTheLargestFaceThatFits)
{
    using Make = std::function<std::shared_ptr<QXVIssues::IssueBase>(QXVProcessorInterface*)>;
    const std::pair<const char*, Make> cards[] = {
        {"factory folder not found",
         [](QXVProcessorInterface* p) { return std::make_shared<QXVIssues::FactoryFolderNotFound>(p); }},
        {"no server set",
         [](QXVProcessorInterface* p) { return std::make_shared<QXVIssues::NoServerSet>(p); }},
        {"connection failed",
         [](QXVProcessorInterface* p) { return std::make_shared<QXVIssues::ConnectionFailed>(p); }},
    };
    auto& queue = *pi()->getActionableIssueManager();
    for (const auto& [name, make] : cards)
    {
        SCOPED_TRACE(name);
        for (const auto& issue : queue.getIssues())
            queue.removeIssue(issue);
        auto issue = make(pi());
        queue.addIssue(issue, false, false);
        QXVActionableIssueView view(pi());
        view.setBounds(0, 0, 1100, 720);
        pi()->getMessageManager()->postMessage(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP, {}, {}, {}, {});
        snapshotOf(view);
        auto& card = view.getDisplayedPanel();
        ASSERT_EQ(card.getIssue(), issue);
        const auto& layout = card.getTextLayout();
        EXPECT_EQ(layout.textLines.joinIntoString(" ").removeCharacters(" "),
                  issue->getDescription().removeCharacters(" \n"));

        // No larger face holds the text in the card's box.
        for (const auto* larger : {&QXVFonts::inter12(), &QXVFonts::inter10()})
        {
            if (larger->getHeight() <= layout.textFont.getHeight())
                break;
            const int lines = juce::jmin(
                4, static_cast<int>(static_cast<float>(layout.textBox.getHeight()) / larger->getHeight()));
            const auto wrapped = QXVWrappedText::wrap(
                issue->getDescription(), *larger, static_cast<float>(layout.textBox.getWidth()), lines, true);
            EXPECT_TRUE(wrapped.cut || wrapped.elided)
                << "the text fits in " << larger->getHeight() << " px lines, drawn in "
                << layout.textFont.getHeight();
        }
        const float lineHeight = layout.textFont.getHeight();
        auto top = static_cast<float>(layout.textBox.getY()) +
                   (static_cast<float>(layout.textBox.getHeight()) -
                    lineHeight * static_cast<float>(layout.textLines.size())) /
                       2.0f;
        for (const auto& line : layout.textLines)
        {
            const Shown shown{line,
                              layout.textFont,
                              {static_cast<float>(layout.textBox.getX()), top,
                               static_cast<float>(layout.textBox.getWidth()), lineHeight}};
            for (const float scale : {1.0f, 2.0f})
                expectWhole(shown, scale);
            top += lineHeight;
        }
        savePictures(view, juce::String("texts card ") + name);
    }
}
