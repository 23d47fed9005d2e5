/*
 * Builds a sheet of effect panels, each connected to a node that has already processed audio, so
 * that its displays have something to show. For each look it finds a module of the right type,
 * writes that module's settings, renders noise through the node, then creates, connects and places
 * the panel. The message loop runs briefly after the settings and again after the panel is added.
 * The looks, modules, views and captions are matched by position, and paint relies on the last two
 * staying paired.
 */
#include "PhaserFlangerSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVPalette.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/effects/QXVPardunePhaserView.h"
#include "ui/effects/QXVSarnetFlangerDisplay.h"
#include "ui/effects/QXVSarnetFlangerView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 16;
// These numbers serve twice: they are compared with getNodeType and passed to the panel factory,
// so both must agree on them.
constexpr int phaserType = 7;
constexpr int flangerType = 5;

// The parameter's id is the module's id, an underscore and the name. An id that is not found is
// skipped silently, so a misspelt name leaves the setting unchanged.
void setPlain(QXVProcessorInterface* processor, int module, const char* name, float value)
{
    if (auto* p = processor->getParameterManager()->getParameter(QXVModuleIds::moduleIdForNumber(module) +
                                                                 "_" + name))
        p->setValueNotifyingHost(QXVParameter::toNormalised(p->getActiveRange(), value));
}

// A few blocks of quiet noise straight through the node (nothing else renders here).
void renderNoise(QXVProcessorNodeBase& node, int blocks)
{
    // Prepares the node just when that has not been done, so a node already prepared with the
    // whole processor is left as it is.
    if (!node.prepared.load())
        node.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    // The fixed seed repeats the same noise on each call, which keeps the input to the pictures
    // constant. Samples lie between -0.05 and 0.05.
    juce::Random random(3);
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample(c, i, random.nextFloat() * 0.1f - 0.05f);
        node.processBlock(buffer, midi);
    }
}

// Keeps the order in which the graph lists its modules, and that order decides which module
// receives which look.
std::vector<int> modulesOfType(QXVAudioGraphManagerInterface& graph, int type)
{
    std::vector<int> modules;
    for (int module : graph.getNodeModuleNumbers())
        if (graph.getNodeType(module) == type)
            modules.push_back(module);
    return modules;
}

std::unique_ptr<QXVEffectPanelBase> place(QXVProcessorInterface* processor, int type, int module)
{
    auto view = QXVTessalyEffectPanel::_createEffectPanelForType(processor, type);
    // The module number is stored and the meters are pointed at it, false for input and true for
    // output, before connectToNode is called.
    view->nodeId = module;
    view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(processor, view.get()));
    view->getInputMeter().setNode(module, false);
    view->getOutputMeter().setNode(module, true);
    view->connectToNode();
    view->setSize(746, 431);
    return view;
}
} // namespace

PhaserFlangerSheet::PhaserFlangerSheet(QXVProcessorInterface* processor, bool flangers)
{
    auto& graph = *processor->getAudioGraphManager();
    // What tells one panel from the next. The phaser branch uses the caption alone.
    struct Look
    {
        const char* caption;
        bool free;
        int style;
    };
    std::vector<Look> looks;
    std::vector<int> modules;
    if (flangers)
    {
        looks = {{"free, Classic", true, 0},
                 {"scale, Classic", false, 0},
                 {"scale, Hollow", false, 1},
                 {"scale, Vapor", false, 2}};
        modules = modulesOfType(graph, flangerType);
    }
    else
    {
        looks = {{"six notches, feedback 0.5, LFO running", false, 0}};
        modules = modulesOfType(graph, phaserType);
    }

    // Stops at the shorter list: four looks with three matching modules give three panels, and no
    // matching module gives an empty sheet.
    for (size_t i = 0; i < looks.size() && i < modules.size(); ++i)
    {
        const auto& look = looks[i];
        const int module = modules[i];
        auto state = graph.getNodeStateTree(module);
        auto* node = graph.getNode(module);
        // Skipping here adds neither a view nor a caption, so the two vectors stay the same
        // length.
        if (node == nullptr)
            continue;
        if (flangers)
        {
            state.setProperty("ScaleModeBypassed", look.free, nullptr);
            state.setProperty("FlangerMode", look.style, nullptr);
            state.setProperty("ScaleType", look.style == 2 ? 9 : 0, nullptr);
            state.setProperty("ModBypass", false, nullptr);
            setPlain(processor, module, "NumVoices", 4.0f);
            // Feedback rises with the style, 0.35, 0.55 and 0.75, and the root note below goes 0,
            // 2, 4, so the looks differ in more than their mode.
            setPlain(processor, module, "FeedbackNorm", 0.35f + 0.2f * static_cast<float>(look.style));
            setPlain(processor, module, "WidthAmount", 0.6f);
            setPlain(processor, module, "VoiceSpread", 0.4f);
            setPlain(processor, module, "RootNote", static_cast<float>(2 * look.style));
        }
        else
        {
            state.setProperty("NumberOfNotches", 6, nullptr);
            state.setProperty("ModBypass", false, nullptr);
            setPlain(processor, module, "Feedback", 0.5f);
            setPlain(processor, module, "CenterFreq", 900.0f);
            setPlain(processor, module, "CenterSpread", 0.3f);
            setPlain(processor, module, "ModBalance", 0.3f);
        }
        // Gives messages posted by the changes above a chance to be delivered before the node
        // renders with the new settings.
        tessaly::test::runMessageLoopFor(20);
        // Forty blocks of 512 samples are about 0.43 seconds at 48 kHz.
        renderNoise(*node, 40);
        auto view = place(processor, flangers ? flangerType : phaserType, module);
        const int column = static_cast<int>(i % 2), row = static_cast<int>(i / 2);
        // Two panels to a row: i = 3 gives column 1, row 1, at x = 16 + 762 = 778 and y = 32 + 463
        // = 495.
        view->setTopLeftPosition(margin + column * (746 + margin),
                                 margin + captionHeight + row * (431 + margin + captionHeight));
        addAndMakeVisible(*view);
        tessaly::test::runMessageLoopFor(20);
        if (auto* phaser = dynamic_cast<QXVPardunePhaserView*>(view.get()))
        {
            // The display and the blend lines are updated by hand, after the noise has run and the
            // panel is on the sheet.
            phaser->notchDisplay->refreshResponse();
            phaser->blendLines->handleFrame(100.0);
        }
        if (auto* flanger = dynamic_cast<QXVSarnetFlangerView*>(view.get()))
            flanger->handleMessage(nullptr);
        captions.emplace_back(look.caption);
        views.push_back(std::move(view));
    }
    const int columns = views.size() > 1 ? 2 : 1;
    // Rounds up, so three or four views take two rows. Four views make the sheet 1540 x 942, and a
    // single one 778 x 479.
    const int rows = static_cast<int>((views.size() + 1) / 2);
    setSize(margin + columns * (746 + margin), margin + rows * (431 + margin + captionHeight));
}

PhaserFlangerSheet::~PhaserFlangerSheet()
{
    // Destroys the panels while the sheet, their parent component, is still whole.
    views.clear();
}

void PhaserFlangerSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setFont(QXVFonts::inter10());
    g.setColour(QXVPalette::grey5);
    for (size_t i = 0; i < views.size(); ++i)
        g.drawText(captions[i], views[i]->getX(), views[i]->getY() - captionHeight, 400, captionHeight,
                   juce::Justification::centredLeft);
}
} // namespace tessaly::gallery
