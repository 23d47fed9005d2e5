/*
 * Draws the combined magnitude of two filter stages as a filled curve and gives the pad a
 * logarithmic x axis. Designs enter `responses` in vBlankCallback, either copied from the stages'
 * published snapshots or made by the owner's settings function, and paint evaluates those copies
 * at the frequencies that resized() laid out, one per pixel column. After the stages change, paint
 * draws nothing until a later frame has copied from the stage now shown.
 */
#include "QXVVariableBandpassDisplay.h"

#include "dsp/filters/QXVTPTFilter.h"

#include <cmath>
#include <complex>
#include <cstring>

//==============================================================================
float QXVVariableBandpassDisplay::XYPad::logValueToX(float value, float a, float b, float width) noexcept
{
    if (value <= a)
        return 0.0f;
    if (value >= b)
        return width;
    // The argument of the logarithm runs from 1 at a to 1000 at b, so log10 gives 0 to 3 and the
    // division brings it to 0..1 of the width.
    return width * std::log10((value - a) / (b - a) * 999.0f + 1.0f) / 3.0f;
}

float QXVVariableBandpassDisplay::XYPad::logXToValue(float x, float a, float b, float width) noexcept
{
    // A pad without width maps each x to a. Otherwise this inverts logValueToX: over 19..22050 the
    // middle (t = 0.5) gives 1000^0.5 = 31.62, so 19 + 22031 * 30.62 / 999, about 694.
    const float t = width > 0.0f ? x / width : 0.0f;
    if (t <= 0.0f)
        return a;
    if (t >= 1.0f)
        return b;
    return a + (b - a) * (std::pow(1000.0f, t) - 1.0f) / 999.0f;
}

float QXVVariableBandpassDisplay::XYPad::valueToX(float value) const
{
    return logValueToX(value, xMin, xMax, static_cast<float>(getWidth()));
}

float QXVVariableBandpassDisplay::XYPad::xToValue(float x) const
{
    const float v = logXToValue(x, xMin, xMax, static_cast<float>(getWidth()));
    return xParameter != nullptr ? QXVParameter::snapToRange(xParameter->getActiveRange(), v) : v;
}

//==============================================================================
QXVVariableBandpassDisplay::QXVVariableBandpassDisplay(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setCallVBlankCallback(true);
}

QXVVariableBandpassDisplay::~QXVVariableBandpassDisplay()
{
    setCallVBlankCallback(false);
    pad.reset();
}

void QXVVariableBandpassDisplay::resized()
{
    const int width = getWidth();
    // The frequencies depend on the width alone, so a change of height keeps them. curveWidth
    // starts at -1, which makes the first call build them even at width 0.
    if (curveWidth != width)
    {
        // One point per pixel column, x = index; the frequencies agree with the pad's axis.
        if (width > 0)
            makeLogSpacedCurve(curvePoints, width, lowFrequency, highFrequency, {1.0f, 1.0f});
        else
            curvePoints.assign(1, {1.0f, lowFrequency});
        curveWidth = width;
    }
    // The corner fields are read here and nowhere else, so a change to them shows after the next
    // resized().
    clipOutline.clear();
    clipOutline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(getHeight()),
                                    cornerSize, cornerSize, roundTopLeft, roundTopRight, roundBottomLeft,
                                    roundBottomRight);
    if (pad != nullptr)
    {
        pad->setBounds(getLocalBounds());
        pad->outline = clipOutline;
        pad->repaint();
    }
}

void QXVVariableBandpassDisplay::setStages(const Stage* first, const Stage* second,
                                           const std::atomic<bool>* ownerPrepared)
{
    firstStage = first;
    secondStage = second;
    stagesPrepared = ownerPrepared;
    // Forgetting the source makes the next frame copy again even when the same stages are passed
    // in. The pointers are kept without ownership, so the stages and the flag must outlive their
    // use here.
    publications = {};
    copiedFrom = nullptr;
    haveDesigns = haveSecond = false;
    designedOnce = false;
    repaint();
}

void QXVVariableBandpassDisplay::setSettingsDesigns(SettingsCount count, SettingsDesign design)
{
    settingsCount = std::move(count);
    settingsDesign = std::move(design);
    // Makes the next frame without a publication ask the new function, even if its count happens
    // to equal the old one.
    designedOnce = false;
}

bool QXVVariableBandpassDisplay::resolveStages(const Stage*& first, const Stage*& second) const noexcept
{
    // `filter` takes precedence: while it is set, the pointers from setStages are ignored.
    if (filter != nullptr)
    {
        first = &filter->first;
        second = &filter->second;
        return filter->isPrepared;
    }
    first = firstStage;
    second = secondStage;
    return first != nullptr && second != nullptr && stagesPrepared != nullptr &&
           stagesPrepared->load(std::memory_order_acquire);
}

void QXVVariableBandpassDisplay::vBlankCallback(double)
{
    const Stage* first = nullptr;
    const Stage* second = nullptr;
    // A hidden display copies nothing. The numbers it last saw stay as they were, so whatever was
    // published meanwhile is picked up in the first visible frame.
    if (!resolveStages(first, second) || !isVisible())
        return;
    if (first != copiedFrom)
    {
        publications = {};
        haveDesigns = haveSecond = false;
        designedOnce = false;
    }
    // The numbers are read before the designs. If 5 is read and 6 is published before the copy, 5
    // is recorded and the next frame copies once more; the other order could record 6 for the
    // older design and miss the change.
    const std::array<std::uint64_t, 2> latest{first->getResponseSnapshot().getPublicationNumber(),
                                              second->getResponseSnapshot().getPublicationNumber()};
    if (latest != publications || first != copiedFrom)
    {
        // Copy the designs now, so that a paint evaluates exactly what was seen.
        if (first->getResponseSnapshot().read(responses[0]) == 0)
            responses[0] = QXVIIRResponse{};
        if (second->getResponseSnapshot().read(responses[1]) == 0)
            responses[1] = QXVIIRResponse{};
        publications = latest;
        copiedFrom = first;
        haveDesigns = latest[0] != 0;
        haveSecond = latest[1] != 0;
        repaint();
        // A frame that takes a publication does not look at the settings, so these can replace it
        // in a later frame at the earliest.
        return;
    }
    if (!settingsCount || !settingsDesign)
        return;
    const auto count = settingsCount();
    if (designedOnce && count == designedCount)
        return;
    designedCount = count;
    std::array<QXVIIRResponse, 2> made{};
    // The count is already recorded, but designedOnce stays as it was: before a first success the
    // design is tried again each frame, afterwards only when the count moves.
    if (!settingsDesign(made))
        return;
    // Compared with the last design from the settings, not with what is shown, so a count that
    // moved without altering the design does not replace a newer publication.
    if (designedOnce && std::memcmp(&made, &designed, sizeof(made)) == 0)
        return;
    designed = made;
    designedOnce = true;
    if (haveDesigns && haveSecond && std::memcmp(&made, &responses, sizeof(made)) == 0)
        return;
    responses = made;
    haveDesigns = haveSecond = true;
    repaint();
}

float QXVVariableBandpassDisplay::magnitudeToY(float magnitude) const noexcept
{
    const auto height = static_cast<float>(getHeight());
    // Written as a negation so that NaN also lands below the visible area.
    if (!(magnitude >= minimumMagnitude))
        return height + 1.0f;
    // The level range is 48 dB from -36 dB. A magnitude of 1 (0 dB) at height 96 gives 96 - 36 /
    // 48 * 96 = 24.
    return height - (20.0f * std::log10(magnitude) + 36.0f) / 48.0f * height;
}

void QXVVariableBandpassDisplay::drawResponse(juce::Graphics& g, const juce::Path& path)
{
    g.setGradientFill(juce::ColourGradient(fillTopColour, 0.0f, 0.0f, fillBottomColour, 0.0f,
                                           static_cast<float>(getHeight()), false));
    g.fillPath(path);
    g.setColour(strokeColour);
    g.strokePath(path, juce::PathStrokeType(strokeThickness, juce::PathStrokeType::mitered,
                                            juce::PathStrokeType::butt));
}

void QXVVariableBandpassDisplay::paint(juce::Graphics& g)
{
    // Only what the frame callback copied from this filter is drawn.
    const Stage* first = nullptr;
    const Stage* second = nullptr;
    if (!resolveStages(first, second) || copiedFrom != first || !haveDesigns || curvePoints.empty())
        return;
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(clipOutline);

    const auto width = static_cast<float>(getWidth());
    responsePath.clear();
    float lastY = 0.0f;
    for (size_t i = 0; i < curvePoints.size(); ++i)
    {
        const float frequency = curvePoints[i].value;
        std::complex<float> left, right;
        responses[0].getComplexResponse(frequency, left, right);
        float magnitude = std::abs(left);
        if (haveSecond)
        {
            responses[1].getComplexResponse(frequency, left, right);
            // The stages run in series, so their magnitudes multiply. The left response stands for
            // both channels.
            magnitude *= std::abs(left);
        }
        const float y = magnitudeToY(magnitude);
        if (i == 0)
            responsePath.startNewSubPath(-4.0f, y);
        responsePath.lineTo(static_cast<float>(i), y);
        lastY = y;
    }
    // The outline runs 4 px past the sides and the bottom, so the stroke of its closing edges
    // falls outside the clip and only the curve itself shows a line.
    const float bottom = static_cast<float>(getHeight()) + 4.0f;
    responsePath.lineTo(width + 4.0f, lastY);
    responsePath.lineTo(width + 4.0f, bottom);
    responsePath.lineTo(-4.0f, bottom);
    responsePath.closeSubPath();
    drawResponse(g, responsePath);
}
