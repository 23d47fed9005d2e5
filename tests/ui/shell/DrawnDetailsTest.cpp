// Details of the editor's views, each painted on a fresh instance and measured
// in its pixels, colours, texts or tooltips: one row per detail.

#include "ui/UiTestSupport.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVModulationStates.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "nodes/QXVDorrelFilterNode.h"
#include "nodes/QXVMultiJorvinDistortionNode.h"
#include "nodes/QXVQuillaneCompressorNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "support/NodeRender.h"
#include "support/SpectrumMeasure.h"
#include "ui/browser/QXVBrowserLibraryFilter.h"
#include "ui/browser/QXVBrowserView.h"
#include "ui/effects/QXVDorrelFilterResponseView.h"
#include "ui/effects/QXVDorrelFilterView.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVMultiJorvinDistortionDisplays.h"
#include "ui/effects/QXVMultiJorvinDistortionView.h"
#include "ui/effects/QXVQuillaneCompressorWidget.h"
#include "ui/instrument/QXVActionableIssueView.h"
#include "ui/instrument/QXVCreateUserPackView.h"
#include "ui/instrument/QXVFilterModArea.h"
#include "ui/instrument/QXVFilterPanel.h"
#include "ui/keyboard/QXVGlideAndScalePanel.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/sources/QXVGranularWaveformControls.h"
#include "ui/sources/QXVGranulatorPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVModulationSlider.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr int synthModule = 52;
constexpr int slotAEffectGroup = 9;

class DrawnDetail;

struct DetailRow
{
    const char* name;
    std::function<void(DrawnDetail&)> check;
};

void PrintTo(const DetailRow& row, std::ostream* os)
{
    *os << row.name;
}

class DrawnDetail : public ::testing::TestWithParam<DetailRow>
{
public:
    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVAudioGraphManagerInterface& graph() { return *pi()->getAudioGraphManager(); }
    QXVModulationManager& modulation() { return *pi()->getModulationManager(); }
    QXVParameter& parameter(int index) { return *pi()->getParameterManager()->getParameter(index); }
    QXVParameter& moduleParameter(int module, int row)
    {
        return *pi()->getParameterManager()->getModuleParameters(module)[static_cast<size_t>(row)];
    }
    juce::ValueTree state(int module) { return graph().getNodeStateTree(module); }
    void setPlain(QXVParameter& p, float plain)
    {
        p.setPlainValueNotifyingHost(plain);
        p.jumpSmootherToValue();
    }

    // Makes the effect of this type slot A's active member; its module number.
    int useSlotAEffect(int type)
    {
        auto& group = *graph().getProcessorGroup(slotAEffectGroup);
        for (int i = 0; i < group.members.size(); ++i)
            if (group.members[i]->nodeType == type)
            {
                group.setActiveSlot(i);
                return group.members[i]->moduleNumber;
            }
        ADD_FAILURE() << "no effect of type " << type << " in slot A";
        return -1;
    }

    // Silent blocks through the whole processor.
    void render(int blocks, int size = 512)
    {
        juce::AudioBuffer<float> buffer(juce::jmax(2, instance.processor->getTotalNumOutputChannels()), size);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            instance.processor->processBlock(buffer, midi);
        }
    }

    // A mono input through one node alone (nothing else renders); its left output.
    std::vector<float> renderThroughNode(int module, const std::vector<float>& input, int block = 512)
    {
        return tessaly::test::renderThroughNode(*graph().getNode(module), input, block);
    }

    ScopedTestFolders folders;
    Instance instance;
};

//==============================================================================
// Measures shared by the rows.

// A gradient's colour at a point, as a linear gradient between two colours blends it.
juce::Colour gradientAt(juce::Colour from, juce::Point<float> start, juce::Colour to, juce::Point<float> end,
                        juce::Point<float> at)
{
    const auto d = end - start;
    const float t =
        juce::jlimit(0.0f, 1.0f, ((at - start).x * d.x + (at - start).y * d.y) / (d.x * d.x + d.y * d.y));
    return from.interpolatedWith(to, t);
}

// How much of a colour a pixel took over what lay beneath it (0 none, 1 all).
float coverageOf(juce::Colour drawn, juce::Colour beneath, juce::Colour ink)
{
    const float channels[3][3] = {{drawn.getFloatRed(), beneath.getFloatRed(), ink.getFloatRed()},
                                  {drawn.getFloatGreen(), beneath.getFloatGreen(), ink.getFloatGreen()},
                                  {drawn.getFloatBlue(), beneath.getFloatBlue(), ink.getFloatBlue()}};
    float along = 0.0f, length = 0.0f;
    for (const auto& c : channels)
    {
        along += (c[0] - c[1]) * (c[2] - c[1]);
        length += (c[2] - c[1]) * (c[2] - c[1]);
    }
    return length > 0.0f ? along / length : 0.0f;
}

int countMatching(const juce::Image& image, juce::Colour colour, int tolerance = 8)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += coloursMatch(pixelAt(image, x, y), colour.getARGB(), tolerance) ? 1 : 0;
    return n;
}

float brightestRed(const juce::Image& image)
{
    int most = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            if (c.getAlpha() > 200)
                most = juce::jmax(most, static_cast<int>(c.getRed()));
        }
    return static_cast<float>(most);
}

// Mean brightness (0..255) of an image's area.
float meanBrightness(const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            sum += (c.getRed() + c.getGreen() + c.getBlue()) / 3.0;
            ++n;
        }
    return n > 0 ? static_cast<float>(sum / n) : 0.0f;
}

// The pixels of an icon's ink (alpha above half) within a radius of the image's centre.
std::vector<bool> inkMask(const juce::Image& image, float radius)
{
    std::vector<bool> mask;
    const float cx = static_cast<float>(image.getWidth() - 1) / 2.0f;
    const float cy = static_cast<float>(image.getHeight() - 1) / 2.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            mask.push_back(std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy) <= radius &&
                           image.getPixelAt(x, y).getAlpha() > 128);
    return mask;
}

// Overlap of two masks over their union.
float overlapOf(const std::vector<bool>& a, const std::vector<bool>& b)
{
    int both = 0, either = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        both += a[i] && b[i] ? 1 : 0;
        either += a[i] || b[i] ? 1 : 0;
    }
    return either > 0 ? static_cast<float>(both) / static_cast<float>(either) : 1.0f;
}

// The mask of a square image turned a quarter clockwise.
std::vector<bool> turnedQuarter(const std::vector<bool>& mask, int size)
{
    std::vector<bool> turned(mask.size());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            turned[static_cast<size_t>(x * size + (size - 1 - y))] = mask[static_cast<size_t>(y * size + x)];
    return turned;
}

// The fill's alpha under a response curve: the pixel `below` pixels under the
// curve's lowest point within the column x.
int alphaUnderCurve(const juce::Image& image, int x, int below)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt(x, y).getAlpha() > 150) // the 1-pixel stroke
        {
            int top = y;
            while (top + 1 < image.getHeight() && image.getPixelAt(x, top + 1).getAlpha() > 150)
                ++top;
            return image.getPixelAt(x, juce::jmin(image.getHeight() - 1, top + below)).getAlpha();
        }
    return -1;
}

// An issue with a title and a text of the test's.
class PlainIssue : public QXVIssues::IssueBase
{
public:
    PlainIssue(QXVProcessorInterface* p, juce::String t, juce::String d)
        : IssueBase(p), title(std::move(t)), text(std::move(d))
    {
    }
    std::vector<ButtonDescription> getButtonDescriptions() override
    {
        return {{"OK", [] { return true; }}};
    }
    juce::String getTitle() override { return title; }
    juce::String getDescription() override { return text; }
    bool shouldShowAsPopup() override { return false; }
    bool shouldNotify() override { return false; }
    juce::String title, text;
};

// Which of the 19 x 4 grid points (2-pixel dots 4 apart from the top-left
// corner) are darker than the plate around them, as a string of 0 and 1.
std::string dotsAt(const juce::Image& image, juce::Point<int> topLeft)
{
    std::string dots;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 19; ++i)
        {
            const int x = topLeft.x + 4 * i, y = topLeft.y + 4 * j;
            const float dot = meanBrightness(image, {x, y, 2, 2});
            const float plate = meanBrightness(image, {x + 2, y + 2, 2, 2});
            dots += dot < plate - 12.0f ? '1' : '0';
        }
    return dots;
}

//==============================================================================
// The rows.

// The voice readout beside the keyboard reads the count first: "8 Voice".
void voiceReadoutReadsTheCountFirst(DrawnDetail& t)
{
    QXVGlideAndScalePanel panel(t.pi());
    panel.setSize(129, 142);
    panel.setCompactMode(false);
    panel.setVisible(true);
    auto& readout = panel.getVoicesReadout();
    readout.getSlider().setValue(8.0, juce::sendNotificationSync);
    const auto image = snapshotOf(readout);
    EXPECT_EQ(readout.getLookAndFeelOfSlider().makeText(8.0f).getText(), "8 Voice");
    // The blank between the two words lies in the left part of the text's ink.
    std::vector<bool> inked(static_cast<size_t>(image.getWidth()));
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            inked[static_cast<size_t>(x)] =
                inked[static_cast<size_t>(x)] || image.getPixelAt(x, y).getAlpha() > 80;
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (inked[static_cast<size_t>(x)])
        {
            first = first < 0 ? x : first;
            last = x;
        }
    ASSERT_GE(first, 0) << "the readout drew its text";
    int widest = 0, widestAt = -1;
    for (int x = first, run = 0; x <= last; ++x)
    {
        run = inked[static_cast<size_t>(x)] ? 0 : run + 1;
        if (run > widest)
        {
            widest = run;
            widestAt = x - run / 2;
        }
    }
    ASSERT_GE(widest, 2) << "a blank between the count and the word";
    EXPECT_LT(static_cast<float>(widestAt - first) / static_cast<float>(last - first), 0.4f)
        << "the blank at " << widestAt << " in " << first << ".." << last;
}

// The two-option switch strokes the pill's stroked outline: the chosen half's
// border covers half of the pixel row beyond the pill's edge (a ring about
// 1 px wide), where a stroke of the pill itself at 0.5 px covered a quarter.
void twoOptionSwitchDrawsTheRingBorder(DrawnDetail& t)
{
    const struct
    {
        QXVTwoOptionLook::Look look;
        int width, height;
        bool outlineGradient;
    } looks[] = {{QXVTwoOptionLook::Vertical, 68, 43, true},             // the EQ's Series | Parallel
                 {QXVTwoOptionLook::Horizontal, 74, 43, true},           // the distortion's Hard | Smooth
                 {QXVTwoOptionLook::HorizontalGreyFill, 74, 43, false}}; // FM | AM
    for (const auto& l : looks)
    {
        SCOPED_TRACE(static_cast<int>(l.look));
        QXVTwoOptionRadioButton button(t.pi());
        button.setStyle(l.look);
        button.setOptionTexts("One", "Two");
        button.setSize(l.width, l.height);
        button.setToggleState(false, juce::dontSendNotification);
        const auto chosen = snapshotOf(button);
        button.setToggleState(true, juce::dontSendNotification);
        const auto other = snapshotOf(button);
        // The first half and its pill, each inset by 1; the pill's top edge at y 2.
        const bool stacked = l.look == QXVTwoOptionLook::Vertical;
        const float w = static_cast<float>(l.width), h = static_cast<float>(l.height);
        const auto half = stacked
                              ? juce::Rectangle<float>(1.0f, 1.0f, w - 2.0f, h / 2.0f - 2.0f)
                              : juce::Rectangle<float>(1.0f, 1.0f, w / 2.0f + 10.0f / 3.0f - 2.0f, h - 2.0f);
        const int x = juce::roundToInt(half.getCentreX());
        const auto ink = l.outlineGradient ? gradientAt(juce::Colour(0xff8d7aff), half.getTopLeft(),
                                                        juce::Colour(0xff541daa), half.getBottomRight(),
                                                        {static_cast<float>(x) + 0.5f, 1.75f})
                                           : juce::Colour(0xff6f788a);
        const float covered = coverageOf(chosen.getPixelAt(x, 1), other.getPixelAt(x, 1), ink);
        EXPECT_NEAR(covered, 0.5f, 0.12f) << "the row above the chosen pill's top edge";
    }
}

// The filter panel's response with Spread 0 fills both (equal) curves: the
// fill under the curve is as dense as with a spread just above 0.
void filterPanelFillsBothCurves(DrawnDetail& t)
{
    t.instance.processor->prepareToPlay(48000.0, 512);
    auto synth = t.state(synthModule);
    synth.setProperty("Filter1Active", true, nullptr);
    synth.setProperty("Filter1Mode", 1, nullptr);
    synth.setProperty("Wavetable1Active", true, nullptr);
    runMessageLoopFor(10);
    QXVFilterModArea area(t.pi());
    area.setBounds(0, 0, 286, 406);
    area.setVisible(true);
    auto& response = area.getFilterPanel(1).getResponse();
    const auto plot = response.getPlotArea();
    const auto fillAt = [&](float spread)
    {
        t.setPlain(t.parameter(300), spread);
        t.render(8);
        response.setDirty();
        response.step(true);
        // A column in the pass band, left of the 1 kHz cutoff.
        return alphaUnderCurve(snapshotOf(response), plot.getX() + 30, 4);
    };
    const int atZero = fillAt(0.0f);
    const int justAbove = fillAt(0.02f);
    EXPECT_TRUE(area.getFilterPanel(1).getResponse().getRightCurve() != response.getLeftCurve())
        << "a spread parts the curves";
    ASSERT_GT(atZero, 0);
    EXPECT_NEAR(atZero, justAbove, 6) << "the fill does not jump when Spread leaves 0";
    t.setPlain(t.parameter(300), 0.0f);
    t.instance.processor->releaseResources();
}

// The filter effect's response with Spread 0 fills both curves too.
void filterEffectFillsBothCurves(DrawnDetail& t)
{
    const int module = t.useSlotAEffect(QXVDorrelFilterNode::nodeTypeNumber);
    ASSERT_GT(module, 0);
    auto& node = *t.graph().getNode(module);
    node.prepareToPlay(48000.0, 64);
    auto made = QXVTessalyEffectPanel::_createEffectPanelForType(t.pi(), QXVDorrelFilterNode::nodeTypeNumber);
    std::unique_ptr<QXVDorrelFilterView> view(dynamic_cast<QXVDorrelFilterView*>(made.release()));
    ASSERT_NE(view, nullptr);
    view->nodeId = module;
    view->connectToNode();
    view->setSize(746, 431);
    for (auto [key, value] : std::initializer_list<std::pair<const char*, juce::var>>{
             {"FilterMode", 1}, {"LowBandBypass", true}, {"CutoffTessalyMapping", false}})
        t.state(module).setProperty(key, value, nullptr);
    const auto rows = t.pi()->getParameterManager()->getModuleParameters(module);
    const auto named = [&](const char* name) -> QXVParameter&
    {
        for (auto* p : rows)
            if (p->getParameterID().endsWith(juce::String("_") + name))
                return *p;
        ADD_FAILURE() << name;
        return *rows.front();
    };
    t.setPlain(named("DryWet"), 1.0f);
    t.setPlain(named("Cutoff"), 1000.0f);
    auto& response = *view->response;
    const auto fillAt = [&](float spread)
    {
        t.setPlain(named("Spread"), spread);
        t.renderThroughNode(module, std::vector<float>(4096, 0.0f), 64);
        response.step(true);
        // A column in the pass band, at about 100 Hz.
        const int x = juce::roundToInt(
            QXVDorrelFilterResponseView::frequencyToX(100.0f, static_cast<float>(response.getWidth())));
        return alphaUnderCurve(snapshotOf(response), x, 4);
    };
    const int atZero = fillAt(0.0f);
    EXPECT_FALSE(response.isRightCurveDrawn());
    const int justAbove = fillAt(0.02f);
    EXPECT_TRUE(response.isRightCurveDrawn()) << "a spread parts the curves";
    ASSERT_GT(atZero, 0);
    EXPECT_NEAR(atZero, justAbove, 6) << "the fill does not jump when Spread leaves 0";
}

// The Explore sort dropdown draws in the dropdown styles' 10-point font.
void sortDropdownDrawsInTheSharedFont(DrawnDetail& t)
{
    QXVBrowserView view(t.pi());
    view.setBounds(0, 0, 994, 667);
    runMessageLoopFor(10);
    auto& dropdown = view.getSortDropdown();
    const auto image = snapshotOf(dropdown);
    QXVLabel* label = nullptr;
    for (auto* child : dropdown.getDropdownBase().getChildren())
        label = label != nullptr ? label : dynamic_cast<QXVLabel*>(child);
    ASSERT_NE(label, nullptr);
    const auto& drawn = label->getLastAttributedText();
    ASSERT_GT(drawn.getNumAttributes(), 0);
    EXPECT_FLOAT_EQ(drawn.getAttribute(0).font.getHeight(), QXVFonts::inter10().getHeight())
        << drawn.getText();
    // The ink is as tall as the text drawn in that font.
    const auto text = drawn.getText();
    const auto inkHeightIn = [&](const juce::Font& font)
    {
        juce::Image reference(juce::Image::ARGB, 200, 40, true);
        juce::Graphics g(reference);
        g.setColour(juce::Colours::white);
        g.setFont(font);
        g.drawText(text, reference.getBounds(), juce::Justification::centred, false);
        return paintedBounds(reference, 100).getHeight();
    };
    const auto light = [](juce::Colour c) { return c.getBrightness() > 0.6f; };
    const int drawnHeight = paintedBounds(image.getClippedImage(label->getBounds()), 100, light).getHeight();
    EXPECT_NEAR(drawnHeight, inkHeightIn(QXVFonts::inter10()), 1) << text;
    EXPECT_LT(drawnHeight, inkHeightIn(QXVFonts::inter12()) - 1) << text;
}

// The compressor band's solo "S" stays upright when on; only the bypass icon turns a quarter.
void compressorBandTurnsOnlyTheBypassIcon(DrawnDetail& t)
{
    const int module = t.useSlotAEffect(QXVQuillaneCompressorNode::nodeTypeNumber);
    ASSERT_GT(module, 0);
    QXVQuillaneCompressorWidget widget(t.pi(), module);
    widget.setSize(644, 238);
    auto& band = widget.getBand(0);
    for (const bool solo : {true, false})
    {
        SCOPED_TRACE(solo ? "solo" : "bypass");
        auto& button = solo ? *band.soloButton : *band.bypassButton;
        ASSERT_EQ(button.getWidth(), 26);
        button.setToggleState(false, juce::dontSendNotification);
        const auto off = inkMask(snapshotOf(button), 5.0f);
        button.setToggleState(true, juce::dontSendNotification);
        const auto on = inkMask(snapshotOf(button), 5.0f);
        const float upright = overlapOf(on, off), turned = overlapOf(on, turnedQuarter(off, 26));
        if (solo)
            EXPECT_GT(upright, 0.9f) << "the S inside the ring as when off (turned: " << turned << ")";
        else
            EXPECT_GT(turned, upright + 0.3f) << "the bar turned a quarter (upright: " << upright << ")";
    }
}

// The distortion's single cycle counts its holds in the node's own samples:
// a hold-and-resample type draws as many steps per cycle as the node makes in
// the time of the cycle's samples at the rate it processes at (the host's
// times its oversampling), at 44.1 kHz as at 48 kHz.
void distortionCycleStepsAsTheNodeSounds(DrawnDetail& t)
{
    using Node = QXVMultiJorvinDistortionNode;
    namespace spectrum = tessaly::test::spectrum;
    for (const double rate : {44100.0, 48000.0})
    {
        SCOPED_TRACE(rate);
        t.instance.processor->setRateAndBufferSizeDetails(rate, 512);
        t.instance.processor->prepareToPlay(rate, 512);
        const int module = t.useSlotAEffect(Node::nodeTypeNumber);
        ASSERT_GT(module, 0);
        auto* node = dynamic_cast<Node*>(t.graph().getNode(module));
        ASSERT_NE(node, nullptr);
        node->prepareToPlay(rate, 512);
        auto tree = t.state(module);
        // "Redux" on both sides: the shaped input held for a time set by the shape.
        for (auto [key, value] :
             std::initializer_list<std::pair<const char*, juce::var>>{{"FiltersBypass", true},
                                                                      {"MultiBandActive", false},
                                                                      {"OutputLimiterMode", 0},
                                                                      {"PositiveDistType", 24},
                                                                      {"NegativeDistType", 24},
                                                                      {"NumberOfStages", 0},
                                                                      {"AutoGainCompActive", false}})
            tree.setProperty(key, value, nullptr);
        t.setPlain(t.moduleParameter(module, Node::dryWet), 1.0f);
        t.setPlain(t.moduleParameter(module, Node::squash), 0.0f);
        t.setPlain(t.moduleParameter(module, Node::driveGain), 0.0f);
        t.setPlain(t.moduleParameter(module, Node::positiveShape), 0.5f);
        t.setPlain(t.moduleParameter(module, Node::negativeShape), 0.5f);
        runMessageLoopFor(10);

        // The sound: a held sine at f shows its images at the hold rate less f.
        const int n = static_cast<int>(rate * 1.5);
        const float f = 500.0f;
        std::vector<float> sine(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            sine[static_cast<size_t>(i)] = 0.1f * std::sin(juce::MathConstants<float>::twoPi * f *
                                                           static_cast<float>(i) / static_cast<float>(rate));
        const auto out = t.renderThroughNode(module, sine);
        const std::vector<double> tail(out.begin() + static_cast<long>(rate / 2), out.end());
        const auto m = spectrum::magnitudes(tail, true, 4);
        const double binHz = rate / static_cast<double>(tail.size() * 4);
        const double holdRate = f + spectrum::peakBetween(m, binHz, 1.5 * f, rate / 4.0);

        // The picture: one cycle over 2048 pixels, a sample per pixel.
        QXVMultiJorvinDistortionView view(t.pi(), QXVEffectPanelType::standard);
        view.nodeId = module;
        view.connectToNode();
        view.setSize(746, 431);
        auto& display = *view.singleCycleDisplay;
        constexpr int w = 2048;
        display.setSize(w, display.getHeight());
        t.renderThroughNode(module, std::vector<float>(512, 0.0f));
        snapshotOf(display);
        ASSERT_GT(display.getDrawnPublication(), 0u);
        const float* s = display.getProcessedCycle().getReadPointer(0);
        int steps = 0;
        for (int i = 2; i < w; ++i)
            steps += std::abs(s[i] - s[i - 1]) > 1.0e-6f ? 1 : 0;
        const double processingRate = rate * node->getOversampler().getOversamplingFactor();
        const double sounding = holdRate * w / processingRate;
        EXPECT_NEAR(steps, sounding, 1.0) << "hold rate " << holdRate << " Hz at " << processingRate << " Hz";
        view.singleCycleDisplay.reset();
        t.instance.processor->releaseResources();
    }
}

// The granulator's Speed Sync and Bipolar Span buttons cast the panel's
// controls' shadow: a dark one just below them and no highlight above.
void granulatorTextButtonsCastThePanelsShadow(DrawnDetail& t)
{
    t.state(synthModule).setProperty("GranularActive", true, nullptr);
    runMessageLoopFor(5);
    // Bipolar Span takes part from two grain layers on.
    t.setPlain(t.parameter(191), 4.0f);
    QXVGranulatorPanel panel(t.pi());
    panel.setBounds(0, 0, QXVGranulatorPanel::panelWidth, QXVGranulatorPanel::panelHeight);
    panel.setVisible(true);
    for (auto* button : {&panel.getSpeedSyncButton(), &panel.getBipolarButton()})
    {
        SCOPED_TRACE(button->getButtonText());
        ASSERT_TRUE(button->isEnabled());
        const auto with = snapshotOf(panel);
        button->setVisible(false); // its shadow follows
        const auto without = snapshotOf(panel);
        button->setVisible(true);
        const auto b = button->getBounds();
        const auto above = juce::Rectangle<int>(b.getX() + 4, b.getY() - 5, b.getWidth() - 8, 4);
        const auto below = juce::Rectangle<int>(b.getX() + 4, b.getBottom() + 1, b.getWidth() - 8, 3);
        EXPECT_NEAR(meanBrightness(with, above), meanBrightness(without, above), 1.5f) << "no light above";
        EXPECT_LT(meanBrightness(with, below), meanBrightness(without, below) - 1.0f) << "dark below";
    }
}

// A linear slider draws a depth-modulated routing of the displayed modulator
// in the displayed pair, as the knob ring of the same routing does.
void sliderDrawsTheDisplayedRoutingAsTheRingDoes(DrawnDetail& t)
{
    const int index = parameterShapes().modulatable;
    const int k = 3, depth = 5;
    t.parameter(index).setValue(0.3f);
    QXVKnobContainer knob(t.pi()), slider(t.pi());
    knob.setStyle(QXVKnobLook::DarkSteelMini);
    slider.setStyle(QXVKnobLook::HorizontalSmall);
    for (auto* c : {&knob, &slider})
        c->attachToParameter(index);
    t.modulation().addModulation(index, k, true);
    t.modulation().setModAmount(index, k, 0.2f);
    t.modulation().addDepthModulation(index, depth, k, false, true);
    t.modulation().setDepthModRange(index, k, 0.3f);
    t.modulation().getHighlightState().setHighlightedModulator(k);
    runMessageLoopFor(10);
    ASSERT_EQ(t.modulation().getHighlightState().getPreferredModulator(), k);
    const auto displayed = t.modulation().getModulationColours(index, k);
    const auto depthPair = t.modulation().getModulationColoursFor(index, k, depth);
    ASSERT_NE(displayed.second.getARGB(), depthPair.second.getARGB());
    for (auto* c : {&knob, &slider})
    {
        SCOPED_TRACE(c == &knob ? "knob" : "slider");
        ASSERT_EQ(c->getModulationSlider().modulator, k);
        // The knob or slider with its modulation layer, without the container's modulation controls.
        c->getKnob().repaint();
        const auto image = snapshotOf(c->getKnob());
        EXPECT_GT(countMatching(image, displayed.second), 0) << "the depth range in the displayed pair";
        EXPECT_EQ(countMatching(image, depthPair.second), 0) << "nothing in the depth pair";
    }
}

// The distortion's Hard | Smooth switch shows the catalogue's "Blend Mode" help.
void distortionBlendModeSwitchHasItsHelp(DrawnDetail& t)
{
    const int module = t.useSlotAEffect(QXVMultiJorvinDistortionNode::nodeTypeNumber);
    ASSERT_GT(module, 0);
    QXVMultiJorvinDistortionView view(t.pi(), QXVEffectPanelType::standard);
    view.nodeId = module;
    view.connectToNode();
    view.setSize(746, 431);
    const auto tooltip = getControlTooltip(*view.blendModeSwitch);
    EXPECT_EQ(tooltip, QXVHelpTexts::distortion().blendMode);
    EXPECT_TRUE(tooltip.startsWith("Blend Mode\n\nChoose between two methods for combining")) << tooltip;
}

// The granulator's layer-pattern dropdown dims its text while the strip is disabled.
void layerPatternDimsWhileTheStripIsDisabled(DrawnDetail& t)
{
    t.state(synthModule).setProperty("GranularActive", true, nullptr);
    runMessageLoopFor(5);
    QXVGranulatorPanel panel(t.pi());
    panel.setBounds(0, 0, QXVGranulatorPanel::panelWidth, QXVGranulatorPanel::panelHeight);
    panel.setVisible(true);
    auto& strip = panel.getWaveformControls();
    auto& dropdown = strip.getPatternDropdown();
    const float enabled = brightestRed(snapshotOf(dropdown));
    ASSERT_GT(enabled, 150.0f) << "the pattern's name in light text";
    strip.setEnabled(false);
    const float disabled = brightestRed(snapshotOf(dropdown));
    strip.setEnabled(true);
    EXPECT_NEAR(disabled / enabled, 5.0f / 7.0f, 0.03f);
    EXPECT_NEAR(brightestRed(snapshotOf(dropdown)), enabled, 1.0f) << "full again when enabled";
}

// The browser's library filters show the catalogue's help texts.
void libraryFiltersShowTheirHelp(DrawnDetail& t)
{
    QXVBrowserLibraryFilter filter(t.pi());
    filter.setSize(240, 24);
    const auto& help = QXVHelpTexts::browserFilters();
    const struct
    {
        QXVButton& button;
        const juce::String& text;
        const char* title;
    } buttons[] = {{filter.getUserButton(), help.userContent, "User Content"},
                   {filter.getFavoritesButton(), help.favorites, "Favorites"},
                   {filter.getDownloadedButton(), help.downloads, "Downloads"}};
    for (const auto& b : buttons)
    {
        EXPECT_EQ(b.button.getTooltip(), b.text);
        EXPECT_EQ(b.button.getTooltip().upToFirstOccurrenceOf("\n\n", false, false), b.title);
        EXPECT_GT(b.button.getTooltip().length(), juce::String(b.title).length() + 20)
            << "with its explanation";
    }
}

// The notice and version cards draw the 19 x 4 dot grid between their text
// and question, dot for dot as the create-pack card draws its grid.
void plainCardsDrawTheDotGrid(DrawnDetail& t)
{
    ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*t.pi()->getThreadPoolManager(), 20000));
    runMessageLoopFor(20);
    auto& queue = *t.pi()->getActionableIssueManager();
    for (const auto& issue : queue.getIssues())
        queue.removeIssue(issue);

    QXVCreateUserPackView createPack(t.pi());
    createPack.setBounds(0, 0, 1100, 720);
    auto& packCard = createPack.getPanel();
    const auto packDots =
        dotsAt(snapshotOf(packCard), {packCard.getDotLeft(), QXVCreateUserPackView::Panel::dotTop});
    ASSERT_EQ(packDots, std::string(76, '1')) << "the create-pack card's grid";

    for (const bool notice : {false, true})
    {
        SCOPED_TRACE(notice ? "a notice card" : "the version card");
        if (notice)
            queue.addIssue(std::make_shared<PlainIssue>(t.pi(), "Empty pack name",
                                                        "Enter a name for your pack, and try again."),
                           false, false);
        QXVActionableIssueView view(t.pi());
        view.setBounds(0, 0, 1100, 720);
        t.pi()->getMessageManager()->postMessage(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP, {}, {}, {},
                                                 {});
        runMessageLoopFor(10);
        auto& card = view.getDisplayedPanel();
        ASSERT_EQ(&card == &view.getDefaultPanel(), !notice);
        snapshotOf(view);
        const auto image = snapshotOf(card);
        const int gridTop = card.getTextLayout().textBox.getBottom() + 8;
        EXPECT_EQ(dotsAt(image, {card.getWidth() / 2 - 38, gridTop}), packDots);
    }
}

const DetailRow rows[] = {
    {"VoiceReadoutReadsTheCountFirst", voiceReadoutReadsTheCountFirst},
    {"TwoOptionSwitchDrawsTheRingBorder", twoOptionSwitchDrawsTheRingBorder},
    {"FilterPanelFillsBothCurves", filterPanelFillsBothCurves},
    {"FilterEffectFillsBothCurves", filterEffectFillsBothCurves},
    {"SortDropdownDrawsInTheSharedFont", sortDropdownDrawsInTheSharedFont},
    {"CompressorBandTurnsOnlyTheBypassIcon", compressorBandTurnsOnlyTheBypassIcon},
    {"DistortionCycleStepsAsTheNodeSounds", distortionCycleStepsAsTheNodeSounds},
    {"GranulatorTextButtonsCastThePanelsShadow", granulatorTextButtonsCastThePanelsShadow},
    {"SliderDrawsTheDisplayedRoutingAsTheRingDoes", sliderDrawsTheDisplayedRoutingAsTheRingDoes},
    {"DistortionBlendModeSwitchHasItsHelp", distortionBlendModeSwitchHasItsHelp},
    {"LayerPatternDimsWhileTheStripIsDisabled", layerPatternDimsWhileTheStripIsDisabled},
    {"LibraryFiltersShowTheirHelp", libraryFiltersShowTheirHelp},
    {"PlainCardsDrawTheDotGrid", plainCardsDrawTheDotGrid},
};
} // namespace

TEST_P(DrawnDetail, IsDrawnAsDesigned)
{
    GetParam().check(*this);
}

INSTANTIATE_TEST_SUITE_P(Views, DrawnDetail, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<DetailRow>& row)
                         { return std::string(row.param.name); });
