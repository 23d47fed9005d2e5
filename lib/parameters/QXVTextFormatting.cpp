/*
 * Writes values as display text and holds the rounding helper that the whole-number forms share.
 * The functions keep no state: a result depends on the arguments and on the constant glyphs, note
 * names and label lists. Values that pick a label or a note pass through wholeValueInRange first,
 * which makes an index out of whatever float arrives. Frequencies and times instead choose their
 * unit and number of places by magnitude.
 */
#include "QXVTextFormatting.h"

#include "constants/QXVGlyphs.h"
#include "constants/QXVOptionLists.h"
#include "parameters/QXVNoteNames.h"

#include <cmath>
#include <limits>

juce::String formatNumber(double value, int decimalPlaces)
{
    return juce::String(value, decimalPlaces);
}

int wholeValueInRange(float value, int lowest, int highest) noexcept
{
    // No number fails both comparisons below and would reach the cast to int, which is undefined
    // for it.
    if (std::isnan(value))
        return lowest;
    const float rounded = std::round(value);
    // The limits are compared as floats before the cast, and the int limit itself is returned. So
    // infinities are covered, and so is a limit that a float cannot hold exactly, such as one just
    // below the largest int.
    if (rounded <= static_cast<float>(lowest))
        return lowest;
    if (rounded >= static_cast<float>(highest))
        return highest;
    return static_cast<int>(rounded);
}

juce::String formatDecibelText(float silenceFloor, float value, bool withUnit)
{
    juce::String text;
    if (value <= silenceFloor)
    {
        text = "-" + QXVGlyphs::infinity();
    }
    else
    {
        text = formatNumber(value, 1);
        // A value such as -0.04 rounds to zero at one place but keeps its minus sign.
        if (text == "-0.0")
            text = "0.0";
    }
    return withUnit ? text + " dB" : text;
}

namespace
{
// Whether a value below 1000 of the smaller unit still reads below 1000 once
// rounded to the whole number it is shown as: the unit is chosen after the
// rounding, so that 999.6 Hz reads "1.00 kHz" and 0.9999998 s "1.00 sec".
bool staysInSmallerUnit(float magnitude) noexcept
{
    return magnitude < 1000.0f && std::round(magnitude) < 1000.0f;
}
} // namespace

juce::String formatFrequencyText(float hertz, bool withUnit)
{
    // Also turns negative zero into plain zero, which would otherwise show as "-0.00".
    if (std::abs(hertz) <= std::numeric_limits<float>::min())
        hertz = 0.0f;
    const float magnitude = std::abs(hertz);
    juce::String text;
    bool kilo = false;
    if (magnitude < 10.0f)
        text = formatNumber(hertz, 2);
    else if (magnitude < 100.0f)
        text = formatNumber(hertz, 1);
    else if (staysInSmallerUnit(magnitude))
        text = formatNumber(std::round(hertz), 0);
    else
    {
        kilo = true;
        text = formatNumber(hertz / 1000.0f, magnitude < 10000.0f ? 2 : 1);
    }
    if (!withUnit)
        return text;
    return text + (kilo ? " kHz" : " Hz");
}

namespace
{
// Below 1 s (as the text shows it) both time forms are the same.
bool formatMilliseconds(float seconds, bool withUnit, juce::String& text)
{
    const float magnitude = std::abs(seconds);
    // On false the text is left untouched, and the caller writes seconds instead. 0.9996 s is
    // 999.6 ms, which would show as 1000, so it is refused here and reads "1.00 sec".
    if (magnitude >= 1.0f || !staysInSmallerUnit(magnitude * 1000.0f))
        return false;
    const float milliseconds = seconds * 1000.0f;
    if (magnitude < 0.01f)
        text = formatNumber(milliseconds, 2);
    else if (magnitude < 0.1f)
        text = formatNumber(milliseconds, 1);
    else
        text = formatNumber(std::round(milliseconds), 0);
    if (withUnit)
        text += " ms";
    return true;
}
} // namespace

juce::String formatTimeText(float seconds, bool withUnit)
{
    juce::String text;
    if (formatMilliseconds(seconds, withUnit, text))
        return text;
    if (!withUnit)
        return formatNumber(seconds, 2);
    const float magnitude = std::abs(seconds);
    if (magnitude < 10.0f)
        text = formatNumber(seconds, 2);
    else if (magnitude < 100.0f)
        text = formatNumber(seconds, 1);
    else
        text = formatNumber(std::round(seconds), 0);
    return text + " sec";
}

juce::String formatInvertedTimeText(float seconds, bool withUnit)
{
    juce::String text;
    if (formatMilliseconds(seconds, withUnit, text))
        return text;
    text = formatNumber(seconds, 2);
    return withUnit ? text + " sec" : text;
}

juce::String cutBeforeBar(const juce::String& label)
{
    const int position = label.indexOfIgnoreCase("Bar");
    return position >= 0 ? label.substring(0, position) : label;
}

juce::String rateLabelText(const juce::StringArray& labels, float value, bool withUnit)
{
    // For an empty list the index falls outside it, and StringArray answers that with an empty
    // string.
    const auto& label = labels[wholeValueInRange(value, 0, labels.size() - 1)];
    return withUnit ? label : cutBeforeBar(label);
}

juce::String formatSyncRateText(float value, bool withUnit)
{
    // Limiting to -1..1 is enough to tell zero from the rest: 0.4 gives "0", while 0.5 already
    // rounds to 1 and names the first entry. Value 3 names entry 2.
    if (wholeValueInRange(value, -1, 1) == 0)
        return "0";
    const auto& label = QXVOptionLists::syncRateLabels()[wholeValueInRange(value, 1, 31) - 1];
    return withUnit ? label : cutBeforeBar(label);
}

juce::String formatBipolarSyncRateText(float value, bool withUnit)
{
    return rateLabelText(QXVOptionLists::syncRateBipolarLabels(), value, withUnit);
}

juce::String formatBipolarNoteText(float value)
{
    // Zero is taken by "0", so notes are stored one step away from it on either side: 61 is note
    // 61 - 1 = 60, and -61 is "-" with note -1 + 61 = 60.
    const int whole = wholeValueInRange(value, -1000, 1000);
    if (whole < 0)
        return "-" + midiNoteNameWithGlyphs(wholeValueInRange(-1.0f - value, -1000, 1000));
    if (whole > 0)
        return midiNoteNameWithGlyphs(wholeValueInRange(value - 1.0f, -1000, 1000));
    return "0";
}
