#include "ui/play/QXVInstrumentTabMeter.h"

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
    step(isShownInWindow(*this));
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
