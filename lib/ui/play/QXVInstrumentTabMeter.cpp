#include "ui/play/QXVInstrumentTabMeter.h"
#include "constants/QXVPalette.h"

#include <cmath>

QXVInstrumentTabMeter::QXVInstrumentTabMeter(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), state(this)
{
    setInterceptsMouseClicks(false, false);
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

void QXVInstrumentTabMeter::useBrowserTabForm()
{
    browserTabForm = true;
    backgroundColour = QXVPalette::grey7;
    state.minDb = -60.0f;
    state.maxDb = 12.0f;
    state.clipThreshold = std::pow(10.0f, 12.0f / 20.0f);
    state.reset();
    repaint();
}

void QXVInstrumentTabMeter::paintBrowserTabForm(juce::Graphics& g)
{
    const float h = static_cast<float>(getHeight());
    const float span = state.maxDb - state.minDb;
    for (size_t i = 0; i < 2; ++i)
    {
        const float x = i == 0 ? 0.0f : 6.0f;
        juce::Graphics::ScopedSaveState saved(g);
        juce::Path bar;
        bar.addRoundedRectangle(x, 0.0f, 4.0f, h, 2.0f);
        g.reduceClipRegion(bar);
        g.setColour(backgroundColour);
        g.fillAll();
        const float top = h - h * (state.levelDb[i] - state.minDb) / span;
        if (h - top > 0.0f)
        {
            g.setColour(barColour);
            g.fillRect(x, top, 4.0f, h - top);
        }
    }
}

void QXVInstrumentTabMeter::paint(juce::Graphics& g)
{
    ++paintCount;
    if (browserTabForm)
    {
        paintBrowserTabForm(g);
        return;
    }
    const auto area = getLocalBounds().toFloat();
    if (area.isEmpty())
        return;
    g.setColour(backgroundColour);
    g.fillRoundedRectangle(area, juce::jmin(2.0f, area.getWidth() / 4.0f));

    // Two bars with a one-pixel gap between them and around them.
    const float barWidth = juce::jmax(0.0f, (area.getWidth() - 3.0f) / 2.0f);
    const float inner = juce::jmax(0.0f, area.getHeight() - 2.0f);
    const float span = state.maxDb - state.minDb;
    if (!(span > 0.0f))
        return;
    g.setColour(barColour);
    for (size_t i = 0; i < 2; ++i)
    {
        const float a = juce::jlimit(0.0f, 1.0f, (state.levelDb[i] - state.minDb) / span);
        const float h = a * inner;
        if (h <= 0.0f)
            continue;
        const float x = 1.0f + static_cast<float>(i) * (barWidth + 1.0f);
        g.fillRect(x, 1.0f + inner - h, barWidth, h);
    }
}
