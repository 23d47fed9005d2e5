/*
 * Keeps a two-channel level state current from the frame callback and paints it as two bars on a
 * linear decibel scale. A frame runs from vBlankCallback into step, which updates the state and
 * requests a repaint when the state flags one; paint then only reads the levels. A hidden frame
 * takes the other path, which brings the state back to silence and requests no repaint.
 */
#include "ui/play/QXVInstrumentTabMeter.h"
#include "constants/QXVPalette.h"

#include <cmath>

QXVInstrumentTabMeter::QXVInstrumentTabMeter(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), state(this)
{
    setInterceptsMouseClicks(false, false);
    // -60 to +12 dB, clipping at +12 dB.
    state.minDb = -60.0f;
    state.maxDb = 12.0f;
    state.clipThreshold = std::pow(10.0f, 12.0f / 20.0f);
    state.reset();
}

QXVInstrumentTabMeter::~QXVInstrumentTabMeter()
{
    setCallVBlankCallback(false);
}

void QXVInstrumentTabMeter::setMeterSources(QXVProcessorNodeBase* node, const juce::String& leftChannel,
                                            const juce::String& rightChannel)
{
    state.setMeterSources(node, leftChannel, rightChannel);
    state.reset();
    repaint();
}

void QXVInstrumentTabMeter::vBlankCallback(double)
{
    const bool shown = isShownInWindow(*this);
    step(shown);
    if (!shown)
        showing.update(); // a parent hid without telling: rest until shown
}

void QXVInstrumentTabMeter::step(bool showing)
{
    if (!showing)
    {
        // Back to silence once, so that a meter shown again does not start from a stale level.
        if (state.levelDb[0] > state.minDb || state.levelDb[1] > state.minDb)
            state.reset();
        state.needsRepaint = false;
        return;
    }
    state.update();
    if (state.needsRepaint)
    {
        state.needsRepaint = false;
        repaint();
    }
}

void QXVInstrumentTabMeter::paint(juce::Graphics& g)
{
    ++paintCount;
    const float h = static_cast<float>(getHeight());
    const float span = state.maxDb - state.minDb;
    for (size_t i = 0; i < 2; ++i)
    {
        const float x = i == 0 ? 0.0f : 6.0f;
        juce::Graphics::ScopedSaveState saved(g);
        juce::Path bar;
        bar.addRoundedRectangle(x, 0.0f, 4.0f, h, 2.0f);
        // The clip gives the square-cornered level fill the track's rounded ends; the saved state
        // lifts it again before the second bar.
        g.reduceClipRegion(bar);
        g.setColour(backgroundColour);
        g.fillAll();
        // The bar grows from the bottom: at height 60, -24 dB lies 36 dB up a span of 72, so top
        // is 30. At minDb top equals h and only the track shows.
        const float top = h - h * (state.levelDb[i] - state.minDb) / span;
        if (h - top > 0.0f)
        {
            g.setColour(barColour);
            g.fillRect(x, top, 4.0f, h - top);
        }
    }
}
