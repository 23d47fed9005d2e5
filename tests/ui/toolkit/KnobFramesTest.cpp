// What a knob's frame costs: the rings repaint only where a drawn arc moved
// by a visible amount, a container runs frames only while something it shows
// can move, and a meter that is not shown polls nothing.
#include "ui/UiTestSupport.h"

#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/UiDriver.h"
#include "ui/play/QXVInstrumentTabMeter.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVRandomizationSlider.h"
#include "ui/toolkit/QXVRotaryKnobs.h"
#include "ui/toolkit/QXVSliderLooks.h"

#include <cmath>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
constexpr int k = 3; // the routing's modulator

// Every repaint request of a component, with its area (empty: the whole).
struct RepaintAreas : juce::CachedComponentImage
{
    // While the recorder is installed it takes the place of the component's own painting, so
    // nothing is drawn. It has to be removed before the layer is painted for comparison.
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back({});
        // Returning true lets the request travel on to the parent as it would without a recorder;
        // false would stop it here.
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.push_back(area);
        return true;
    }
    void releaseResources() override {}
    std::vector<juce::Rectangle<int>> areas;
};

// A panel with a gradient under the knob, as the editor's panels have.
struct Panel : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff353d47), 0.0f, 0.0f, juce::Colour(0xff1c1f24),
                                               0.0f, static_cast<float>(getHeight()), false));
        g.fillAll();
    }
};

// Pixels whose channels differ by more than `tolerance` (the rasteriser rounds
// edges at a clip's border by a step or two).
int differingPixels(const juce::Image& a, const juce::Image& b, int tolerance = 3)
{
    // The loops follow the size of a, so both images must have the same size. A pixel counts once
    // however many channels differ: with a tolerance of 3, red 100 against 103 is equal, 100
    // against 104 is not.
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            if (std::abs(p.getRed() - q.getRed()) > tolerance ||
                std::abs(p.getGreen() - q.getGreen()) > tolerance ||
                std::abs(p.getBlue() - q.getBlue()) > tolerance ||
                std::abs(p.getAlpha() - q.getAlpha()) > tolerance)
                ++n;
        }
    return n;
}

class KnobFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        index = parameterShapes().modulatable;
        p = parameters().getParameter(index);
        p->setValue(0.4f);
        // In this fixture the panel is not placed on a window, so tests call frames and paints by
        // hand. KnobFramesOnScreen adds the window.
        panel.setBounds(0, 0, 160, 120);
        container = std::make_unique<QXVKnobContainer>(instance.processor.get());
        container->setTopLeftPosition(20, 10);
        panel.addAndMakeVisible(*container);
        container->attachToParameter(index);
    }
    // Frees the knob while the panel, the parameter and the instance it was built with are still
    // alive.
    void TearDown() override { container.reset(); }

    QXVModulationManager& modulation() { return *instance.processor->getModulationManager(); }
    QXVParameterManager& parameters() { return *instance.processor->getParameterManager(); }
    QXVRotaryModulationRings& rings()
    {
        // Both casts are to references, so a knob with another kind of layer group throws
        // std::bad_cast instead of handing back a null.
        return *dynamic_cast<QXVRotaryKnobLayerGroup&>(*container->getKnob().getLayerGroup()).rings;
    }
    // The sum of the parameter's routings as the node publishes it after a block.
    void setLiveOffset(float offset)
    {
        // The slot is found by module number and then by the index local to that module, not by
        // the fixture's index, which counts in the parameter manager.
        auto* node = instance.processor->getAudioGraphManager()->getNode(p->getModuleNumber());
        node->parameterHandler->modulationSums[static_cast<size_t>(p->getLocalIndex())].store(offset);
    }
    // The rings painted whole, as a window shows them.
    juce::Image paintRings()
    {
        // The image starts out transparent, so areas the layer leaves unpainted compare equal, and
        // differences in alpha show up in differingPixels().
        juce::Image image(juce::Image::ARGB, rings().getWidth(), rings().getHeight(), true);
        juce::Graphics g(image);
        rings().paintEntireComponent(g, false);
        return image;
    }
    // Runs display frames: the container's frame runs only while it holds its callback.
    int runFrames(int n)
    {
        int ran = 0;
        // The callback is tested before each frame because a frame may let go of it. The result is
        // the number of frames that really ran: a container that settles after 5 returns 5 from
        // runFrames(100), and an idle one returns 0.
        for (int i = 0; i < n; ++i)
            if (container->isCallingVBlankCallback())
            {
                // Each frame that runs moves the time on by a full second, so anything timed in
                // seconds passes within a few frames.
                container->handleFrame(frameTime += 1.0);
                ++ran;
            }
        return ran;
    }

    ScopedTestFolders folders;
    Instance instance;
    int index = -1;
    QXVParameter* p = nullptr;
    Panel panel;
    std::unique_ptr<QXVKnobContainer> container;
    // Starts 1000 seconds ahead of the real clock and only grows, so hand-run frames carry later
    // times than real ones taken during the test.
    double frameTime = juce::Time::getMillisecondCounterHiRes() / 1000.0 + 1000.0;
};
} // namespace

TEST_F(KnobFrames, ARingRepaintsOnlyWhereItsArcMovedVisiblyAndThePartsEqualAWholePaint)
{
    modulation().addModulation(index, k, true);
    modulation().setModAmount(index, k, 0.3f);
    setLiveOffset(0.0f);
    auto& layer = rings();
    const auto whole = layer.getLocalBounds();
    // This picture is carried from case to case. It begins as a whole paint and afterwards
    // receives just the parts the layer asked for, so an error left by one case would still show
    // in the next.
    auto shown = paintRings();

    // nothing means no request at all. smallParts and parts both rule out a request for the whole
    // layer, and smallParts also limits the area. everything needs at least one request that
    // covers the whole layer.
    enum Expect
    {
        nothing,
        smallParts,
        parts,
        everything
    };
    // The cases build on each other and must keep their order. The arc is about 127 pixels long
    // (27 times 4.71 radians), so an offset of 0.0017 is 0.22 pixels from the drawn end and stays
    // unpainted, while 0.05 is over 6 pixels. From the value 0.4, an offset of 0.6 reaches exactly
    // 1.0, the end of the range.
    struct Case
    {
        const char* what;
        std::function<void()> act;
        Expect expect;
    };
    // The track's radius is 27 pixels over a 270-degree sweep: a proportion
    // of 0.001 moves its end by about a tenth of a pixel.
    const Case cases[] = {
        {"the value holds", [] {}, nothing},
        {"a tenth of a pixel", [&] { setLiveOffset(0.001f); }, nothing},
        {"a tenth more, still under a quarter", [&] { setLiveOffset(0.0017f); }, nothing},
        {"a visible step", [&] { setLiveOffset(0.05f); }, smallParts},
        {"the same again", [&] { setLiveOffset(0.05f); }, nothing},
        {"a long way back", [&] { setLiveOffset(-0.3f); }, parts},
        {"to the end of the range", [&] { setLiveOffset(0.6f); }, parts},
        {"bipolar", [&] { modulation().setModBiPolar(index, k, true); }, parts},
        {"another amount", [&] { modulation().setModAmount(index, k, 0.1f); }, parts},
        {"the knob's own value",
         [&]
         {
             p->setValueNotifyingHost(0.8f);
             // Delivers the change now, so that the new value has arrived before refreshFrame() is
             // called.
             parameters().deliverPendingChanges();
         },
         everything},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The layer takes ownership of the recorder, and setting the image to nullptr deletes it.
        // The areas are therefore copied out before that call.
        auto* recorder = new RepaintAreas;
        layer.setCachedComponentImage(recorder);
        // Installing a cached image itself asks for a repaint, which must not count. Clearing
        // before act() also means that requests made by the change itself are recorded along with
        // those from refreshFrame().
        recorder->areas.clear();
        const int paintsBefore = layer.getPaintCount();
        c.act();
        EXPECT_EQ(layer.refreshFrame(), c.expect != nothing);
        const auto areas = recorder->areas;
        layer.setCachedComponentImage(nullptr);
        EXPECT_EQ(layer.getPaintCount(), paintsBefore) << "a refresh only asks for a repaint";
        if (c.expect == nothing)
        {
            EXPECT_TRUE(areas.empty()) << "nothing repaints";
            continue;
        }
        ASSERT_FALSE(areas.empty());
        bool all = false;
        int repaintedPixels = 0;
        for (const auto& area : areas)
        {
            // An empty area stands for the whole layer but adds 0 to the pixel sum, so the sum
            // alone cannot reveal a full repaint; this flag does.
            all = all || area.isEmpty() || area == whole;
            EXPECT_TRUE(area.isEmpty() || whole.contains(area)) << area.toString();
            repaintedPixels += area.getWidth() * area.getHeight();
        }
        EXPECT_EQ(all, c.expect == everything);
        if (c.expect == smallParts)
        {
            EXPECT_LT(repaintedPixels, whole.getWidth() * whole.getHeight() / 6)
                << "a small step repaints a small part";
        }
        // What the window does: the layer painted within each part, over what it showed.
        {
            juce::Graphics g(shown);
            for (const auto& area : areas)
            {
                // Restores the clip after each part. Without it the regions would intersect, and a
                // second part lying apart from the first would paint nothing.
                const juce::Graphics::ScopedSaveState saved(g);
                g.reduceClipRegion(area.isEmpty() ? whole : area);
                layer.paintEntireComponent(g, false);
            }
        }
        // If an arc changed outside the requested parts, its old pixels would still be in the
        // carried picture and be counted here.
        EXPECT_EQ(differingPixels(shown, paintRings()), 0) << "the parts leave the picture of a whole paint";
    }
}

TEST_F(KnobFrames, AContainerRunsFramesOnlyWhileSomethingItShowsCanMove)
{
    const int settle = QXVKnobContainer::settleFrames + 2;
    // Attaching the parameter in SetUp may have woken the frames, so they run down first. The
    // steps below then start from an idle container.
    runFrames(settle);
    EXPECT_FALSE(container->isCallingVBlankCallback()) << "nothing routed: no frames";
    EXPECT_EQ(runFrames(200), 0);

    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool keepsFrames;
    };
    // A second parameter, so the bar can be routed while the knob's own parameter is not. Frames
    // kept in that step are due to the bar alone.
    const int barIndex = parameterShapes().another;
    // The bar is local and is destroyed before TearDown frees the container. The last step unlinks
    // it, and a step added later must not leave it linked.
    QXVRandomizationSlider bar(instance.processor.get());
    bar.attachToParameter(barIndex);
    const Step steps[] = {
        {"a value change settles", [&] { p->setValueNotifyingHost(0.7f); }, false},
        {"a routing keeps frames", [&] { modulation().addModulation(index, k, true); }, true},
        {"its removal settles", [&] { modulation().removeModulation(index, k); }, false},
        {"an unrouted randomisation bar settles", [&] { container->setRandomisationSlider(&bar); }, false},
        {"a routed bar keeps frames", [&] { modulation().addModulation(barIndex, k, true); }, true},
        {"the bar's routing removed settles", [&] { modulation().removeModulation(barIndex, k); }, false},
        {"the bar unlinked settles", [&] { container->setRandomisationSlider(nullptr); }, false},
    };
    // Each step starts from the state the one before left behind, so a removal needs its routing
    // step ahead of it.
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        parameters().deliverPendingChanges();
        EXPECT_TRUE(container->isCallingVBlankCallback()) << "a change wakes the frames";
        EXPECT_GT(runFrames(settle), 0);
        EXPECT_EQ(container->isCallingVBlankCallback(), step.keepsFrames);
        // After settling, a kept callback runs all further frames, and a released one must not
        // come back by itself.
        EXPECT_EQ(runFrames(100) > 0, step.keepsFrames);
        // No step may leave an animation running. needsFrames() is checked just for steps that
        // settle; where a routing stays, the second half is false whatever it returns.
        EXPECT_FALSE(container->animating || (!step.keepsFrames && container->needsFrames()));
    }
}

TEST_F(KnobFrames, MetersNotOnAWindowHoldNoFrameCallback)
{
    QXVInstrumentTabMeter meter(instance.processor.get());
    // The request and the attachment are separate: the meter remembers that it wants frames, but
    // stays suspended without an attachment until it is on a window.
    meter.setCallVBlankCallback(true);
    panel.addAndMakeVisible(meter);
    EXPECT_TRUE(meter.isCallingVBlankCallback());
    EXPECT_TRUE(meter.isFrameCallbackSuspended()) << "not on a window";
    EXPECT_EQ(meter.getVBlankAttachment(), nullptr);

    QXVKnobContainer slider(instance.processor.get());
    slider.setStyle(10);
    slider.attachToParameter(index);
    panel.addAndMakeVisible(slider);
    // The reference casts throw if this style stops building a slider layer group with a meter
    // track, so the test cannot pass without having found the inner meter.
    auto& track = dynamic_cast<QXVSliderMeterTrack&>(
        *dynamic_cast<QXVSliderLayerGroup&>(*slider.getKnob().getLayerGroup()).track);
    EXPECT_EQ(track.meter->getVBlankAttachment(), nullptr);
}

//==============================================================================
namespace
{
class KnobFramesOnScreen : public KnobFrames
{
protected:
    void SetUp() override
    {
        // Tested before the base SetUp, so a skipped test builds no container, and TearDown then
        // resets empty pointers.
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        KnobFrames::SetUp();
        window.setSize(400, 300);
        window.addAndMakeVisible(panel);
        driver = std::make_unique<UiDriver>(window);
        ASSERT_TRUE(driver->isReady());
    }
    void TearDown() override
    {
        // The driver was built on the window, so it is released before the knob inside that window
        // is.
        driver.reset();
        KnobFrames::TearDown();
    }

    // Declared in the derived class, so it is destroyed before the panel of the base class, which
    // is by then no more than a detached child.
    juce::Component window;
    std::unique_ptr<UiDriver> driver;
};
} // namespace

TEST_F(KnobFramesOnScreen, ARoutedKnobReadsItsStoredSettingsOnlyAfterTheyChange)
{
    modulation().addModulation(index, k, true);
    modulation().setModAmount(index, k, 0.3f);
    ASSERT_TRUE(container->isCallingVBlankCallback());
    // Lets the container take in the new routing and amount first, so that the counters below
    // start from a settled state.
    runFrames(3);
    const int readings = container->getNumSettingsReadings();
    const int reads = container->getNumFrameReads();
    for (int i = 0; i < 20; ++i)
    {
        // The offset runs from 0.00 to 0.19 in steps of 0.01. The exact count of 20 further reads
        // also requires that the container held its callback in each round.
        setLiveOffset(0.01f * static_cast<float>(i));
        runFrames(1);
    }
    EXPECT_EQ(container->getNumFrameReads(), reads + 20) << "the live values are read every frame";
    EXPECT_EQ(container->getNumSettingsReadings(), readings) << "the stored settings are not";
    EXPECT_FLOAT_EQ(container->getKnob().modulationSnapshot.amounts[k], 0.3f);

    modulation().setModAmount(index, k, 0.5f);
    // A single frame is enough to pick up the new amount, and it costs exactly one more reading of
    // the settings.
    runFrames(1);
    EXPECT_EQ(container->getNumSettingsReadings(), readings + 1);
    EXPECT_FLOAT_EQ(container->getKnob().modulationSnapshot.amounts[k], 0.5f);
}

TEST_F(KnobFramesOnScreen, AMeterOnAHiddenParentPollsNothingAndResumesWhenShown)
{
    QXVInstrumentTabMeter meter(instance.processor.get());
    meter.setBounds(2, 2, 10, 40);
    meter.setCallVBlankCallback(true);
    // Declared after the meter, so it is destroyed first, and the meter never has a dead parent.
    juce::Component page;
    page.setBounds(200, 0, 100, 100);
    page.addAndMakeVisible(meter);
    window.addAndMakeVisible(page);
    EXPECT_NE(meter.getVBlankAttachment(), nullptr) << "shown: it polls";

    // Silence: frames repaint nothing.
    auto* node = instance.processor->getAudioGraphManager()->getNode(p->getModuleNumber());
    meter.setMeterSources(node, "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT");
    auto* recorder = new RepaintAreas;
    // One step runs before recording, so a repaint caused by the new sources is not mistaken for
    // one caused by silence.
    meter.step(true);
    meter.setCachedComponentImage(recorder);
    recorder->areas.clear();
    for (int i = 0; i < 30; ++i)
        meter.step(true);
    EXPECT_TRUE(recorder->areas.empty()) << "a meter in silence repaints nothing";
    meter.setCachedComponentImage(nullptr);

    for (auto* hidden : {static_cast<juce::Component*>(&page), static_cast<juce::Component*>(&panel)})
    {
        SCOPED_TRACE(hidden == &page ? "its parent" : "another branch");
        hidden->setVisible(false);
        // Compares two truths: hiding the page must drop the attachment, while hiding the panel, a
        // sibling branch, must leave it in place.
        EXPECT_EQ(meter.getVBlankAttachment() == nullptr, hidden == &page);
        hidden->setVisible(true);
        EXPECT_NE(meter.getVBlankAttachment(), nullptr);
    }
    // The page is still visible here, so it is leaving the window, not being hidden, that ends the
    // callback. It also takes the local page out of the longer-lived window.
    window.removeChildComponent(&page);
    EXPECT_EQ(meter.getVBlankAttachment(), nullptr) << "off the window";
}
