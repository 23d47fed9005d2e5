/*
 * Translates between converter kinds, their texts and their identifiers. One Group, built on the
 * first call that needs it, holds an identifier for each kind in enum order and a separate list of
 * time conversion keys. Lookups by kind index into the array, while lookups by identifier scan it,
 * so both directions rest on the text table following the enum.
 */
#include "QXVConverterNames.h"

#include "constants/QXVNodeKindConstants.h"

#include <array>

namespace QXVConverterNames
{
namespace
{
// Indexed by the enum's integer value: SyncRate is 18 and its text is entry 18. A kind added to
// the enum needs its text at the same position, since a missing one still compiles and leaves a
// null pointer at the end.
constexpr const char* kindTexts[numKinds] = {
    "Percent",
    "PercentScaled",
    "PercentScaledBipolar",
    "Degrees",
    "Hz",
    "Decibel",
    "DecibelNoSilence",
    "Time",
    "TimeInverted",
    "Generic",
    "GenericSigned",
    "NoteNameToMidiNote",
    "NoteNameToMidiNoteBipolar",
    "ScaleDegrees",
    "FreqRatio",
    "LFOShapes",
    "Pan",
    "StereoPercentPlusOne",
    "SyncRate",
    "SyncRateWhole",
    "SyncRateTriplet",
    "SyncRateDotted",
    "SyncRateInverted",
    "SyncRateWholeInverted",
    "SyncRateTripletInverted",
    "SyncRateDottedInverted",
    "SyncRateZeroStart",
    "SyncRateZeroStartFree",
    "SyncRateBipolar",
    "SyncRateBipolarInverted",
    "SyncSpeed",
    "NoteNameToMidiNoteWrapped",
    "VoiceCount",
    "ValueOverOne",
};

QXVConstructionCounter builds;

struct Group
{
    std::vector<juce::Identifier> keys;
    std::array<juce::Identifier, numKinds> kinds;

    Group()
    {
        builds.count();
        // "NoteToMS" has to stay first because noteToMs() returns the front of this list. It is
        // not among the kind texts, so findKind() does not recognise it.
        for (const char* text :
             {"NoteToMS", "Hz", "Time", "TimeInverted", "NoteNameToMidiNote", "SyncRate", "SyncRateZeroStart",
              "SyncRateWhole", "SyncRateTriplet", "SyncRateDotted", "SyncRateInverted",
              "SyncRateWholeInverted", "SyncRateTripletInverted", "SyncRateDottedInverted"})
            keys.push_back(makeConstantKey(text));
        for (int i = 0; i < numKinds; ++i)
            kinds[static_cast<size_t>(i)] = makeConstantKey(kindTexts[i]);
    }
};

const Group& group()
{
    static const Group instance;
    return instance;
}
} // namespace

const char* kindText(QXVConverterKind kind) noexcept
{
    const auto index = static_cast<int>(kind);
    return index >= 0 && index < numKinds ? kindTexts[index] : "";
}

const juce::Identifier& identifierOf(QXVConverterKind kind)
{
    // The function returns a reference, so an out-of-range kind needs an object that outlives the
    // call: a null identifier.
    static const juce::Identifier none;
    const auto index = static_cast<int>(kind);
    return index >= 0 && index < numKinds ? group().kinds[static_cast<size_t>(index)] : none;
}

bool findKind(const juce::Identifier& name, QXVConverterKind& kind) noexcept
{
    const auto& kinds = group().kinds;
    for (size_t i = 0; i < kinds.size(); ++i)
    {
        if (kinds[i] == name)
        {
            // Written only on a match; when the result is false the caller's variable keeps its
            // earlier value.
            kind = static_cast<QXVConverterKind>(i);
            return true;
        }
    }
    return false;
}

const std::vector<juce::Identifier>& converterNameKeys()
{
    return group().keys;
}

const juce::Identifier& noteToMs()
{
    return group().keys.front();
}

int constructionCount()
{
    return builds.get();
}
} // namespace QXVConverterNames
