/*
 * Compares what a loaded plug-in reports about its parameters with the parameter table and with
 * three written-out lists of rows, and sends one result per kind of check to the sink. Both entry
 * points test the count first and return when there are fewer parameters than table rows, because
 * everything after that indexes without bounds checks. They then walk the table once, gathering
 * differences in one Mismatches object per check, so that a broken table gives a few failed
 * results and not thousands. Last they call checkShownRows with their own accessors for a default
 * and its text, since only VST3 lets a host ask for a default directly.
 */
#include "ParameterChecks.h"

#include "constants/QXVModuleIds.h"
#include "parameters/QXVNoteNames.h"
#include "parameters/QXVParameterTable.h"

#include <cmath>
#include <set>

namespace tessaly::host
{
namespace
{
// Serves both as the expected count and as the bound of the unchecked indexing below, so it has to
// change together with the table. The row lists reach index 1532, the last one it allows, and the
// messages of the two count checks spell out 1533 and 1534 as text.
constexpr int numTableParameters = 1533;
// IDs the VST3 wrapper keeps for itself: the bypass ('byps'), the program
// ('prst') and, from 'mdm\0', one stand-in per MIDI channel and controller.
constexpr juce::uint32 bypassId = 0x62797073;
constexpr juce::uint32 programId = 0x70727374;
constexpr juce::uint32 midiControllerIdBase = 0x6d636d00;
// 16 channels times 130 controllers make 2080 IDs (0x820), so the range runs from 0x6d636d00 up
// to, but not including, 0x6d637520.
constexpr juce::uint32 midiControllerCount = 16 * 130;

// The hash is a signed 32-bit number, and clearing its top bit keeps the ID in the lower half of
// the range, as VST3 requires of a plug-in's parameter IDs. "ab" hashes to 97 x 31 + 98 = 3105 and
// stays 3105, while a hash of -1 becomes 0x7fffffff. Two hashes that differ in the top bit alone
// end up as the same ID, which the distinct-ids check would show.
juce::uint32 vst3IdOf(const juce::String& parameterId)
{
    return static_cast<juce::uint32>(parameterId.hashCode()) & 0x7fffffffu;
}

bool isMidiControllerStandIn(juce::uint32 id)
{
    return id >= midiControllerIdBase && id < midiControllerIdBase + midiControllerCount;
}

// The hosted parameter gives its ID as decimal text. It is read as a 64-bit number first, so that
// IDs above the signed 32-bit range survive before the value is narrowed.
juce::uint32 hostIdOf(juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(&parameter))
        return static_cast<juce::uint32>(hosted->getParameterID().getLargeIntValue());
    return 0;
}

// The reference points into the definition passed in, so the definition has to outlive it. The
// callers keep theirs in a local variable for the whole loop step; passing a temporary would leave
// the reference dangling.
const QXVParameterRange& defaultMapping(const QXVParameterDefinition& definition)
{
    return definition.mappings.getReference(definition.defaultMappingIndex);
}

// The position from 0 to 1 at which a host should find the default.
float defaultNormalised(const QXVParameterRange& m)
{
    // A default outside its range is pulled to the nearer end before the conversion: in a linear
    // range from 0 to 10, a default of 12 counts as 10 and gives 1.0. The second clamp catches a
    // curve or a rounding to float that lands just outside 0 to 1.
    const auto plain = juce::jlimit(m.range.start, m.range.end, static_cast<double>(m.defaultValue));
    return juce::jlimit(0.0f, 1.0f, static_cast<float>(m.range.convertTo0to1(plain)));
}

// What a host shows for some of the synth's oscillator rows, as written.
struct ShownRow
{
    // Position in table order. It finds the row unless the search goes by ID, and it labels the
    // row in mismatch messages either way.
    int index;
    // Written in full, even where a VST2 host sees less; titleAsShown does the cutting.
    const char* title;
    // UTF-8, as the degree sign in the phaser's offset needs. It is compared whole for both
    // interfaces, so a text here must fit the 24 bytes that VST2 passes.
    const char* defaultText;
    // Normalised, from 0 to 1, and compared with a tolerance of 0.00001, so six decimals are
    // enough for a position on a curve.
    float defaultValue;
    const char* parameterId = nullptr; // when set, VST3 hosts find the row by its ID's hash
};

// These rows carry no parameter ID, so they are found by index in both kinds of host. Positions of
// stepped parameters are written as fractions: 3/7 is the fourth of eight evenly spaced steps.
constexpr ShownRow synthOscillatorRows[] = {
    {183, "Granular Octave", "0", 0.5f},
    {185, "Granular Free Note", "C3", 0.5f},
    {187, "Granular Scale Offset", "Root", 0.0f},
    {192, "Granular Level", "0.0 dB", 0.8f},
    {194, "Granular Rate", "1/16", 0.66131f},
    {204, "Granular Offset", "0.00 ms", 0.5f},
    {216, "Granular Cutoff", "20.0 Hz", 0.0f},
    {217, "Osc A Unison Voices", "1", 0.0f},
    {234, "Osc A Unison Detune", "25%", 0.5f},
    {245, "Osc B Level", "0.0 dB", 0.8f},
    {254, "Osc B Unison Width", "100%", 1.0f},
    {255, "Sub Partials", "4", 3.0f / 7.0f},
    {256, "Sub Octave", "0", 0.5f},
};

// ... and for some rows of the effect slots. The frequency positions are those
// of the logarithmic curve over k decades: log10((f - start) / (end - start) x
// (10^k - 1) + 1) / k; the compressor's times sit at their proportion to the
// power of 0.25, its knee at the square root.
constexpr ShownRow effectRows[] = {
    {307, "Tarvo Chorus A Input", "0.0 dB", 5.0f / 6.0f, "QXVTarvoChorusNode_SlotA_InputGain"},
    {407, "Tarvo Chorus B Input", "0.0 dB", 5.0f / 6.0f, "QXVTarvoChorusNode_SlotB_InputGain"},
    {812, "Tarvo Chorus F Rate", "0.25 Hz", 0.371248f, "QXVTarvoChorusNode_SlotF_ModRate"},
    {714, "Tarvo Chorus E Width", "100%", 1.0f, "QXVTarvoChorusNode_SlotE_Width"},
    {318, "Nimbrel Delay A Input", "0.0 dB", 5.0f / 6.0f, "QXVNimbrelDelayNode_SlotA_InputGain"},
    {321, "Nimbrel Delay A Time", "1/8", 12.0f / 22.0f, "QXVNimbrelDelayNode_SlotA_DelayTime"},
    {331, "Nimbrel Delay A Rate", "0.50 Hz", 0.468777f, "QXVNimbrelDelayNode_SlotA_EffectRate"},
    {1131, "Nimbrel Delay I Rate", "0.50 Hz", 0.468777f, "QXVNimbrelDelayNode_SlotI_EffectRate"},
    {1135, "Dorrel Filter I Cutoff", "2.50 kHz", 0.698970f, "QXVDorrelFilterNode_SlotI_Cutoff"},
    {345, "Velkor EQ A Dry Wet", "100%", 1.0f, "QXVVelkorEQNode_SlotA_WetDry"},
    {1150, "Velkor EQ I Scale", "100%", 0.75f, "QXVVelkorEQNode_SlotI_Scale"},
    {354, "Jorvin Distortion A Drive", "0.0 dB", 0.5f, "QXVMultiJorvinDistortionNode_SlotA_DriveGain"},
    {357, "Jorvin Distortion A Blend", "0.00", 0.5f, "QXVMultiJorvinDistortionNode_SlotA_BlendPosition"},
    {1159, "Jorvin Distortion I Frequency", "600 Hz", 0.617659f,
     "QXVMultiJorvinDistortionNode_SlotI_ResonanceFreq"},
    {367, "Pardune Phaser A Rate", "2 Bar", 7.0f / 27.0f, "QXVPardunePhaserNode_SlotA_ModRate"},
    {369, "Pardune Phaser A Shape", "Sine", 0.0f, "QXVPardunePhaserNode_SlotA_ModShape"},
    {370, "Pardune Phaser A Offset", "90\xc2\xb0", 0.75f, "QXVPardunePhaserNode_SlotA_ModPhaseOffset"},
    {372, "Pardune Phaser A Feedback", "50%", 0.5f, "QXVPardunePhaserNode_SlotA_Feedback"},
    {374, "Pardune Phaser A Center", "650 Hz", 0.597892f, "QXVPardunePhaserNode_SlotA_CenterFreq"},
    {1176, "Pardune Phaser I Stereo", "0%", 0.5f, "QXVPardunePhaserNode_SlotI_CenterSpread"},
    {377, "Plenth Reverb A Input", "-12.0 dB", 2.0f / 3.0f, "QXVPlenthReverbNode_SlotA_InputGain"},
    {383, "Plenth Reverb A Diffusion", "100%", 1.0f, "QXVPlenthReverbNode_SlotA_DiffusionSendAmount"},
    {385, "Plenth Reverb A Attack", "50%", 0.5f, "QXVPlenthReverbNode_SlotA_Attack"},
    {389, "Plenth Reverb A Lowpass", "18.0 kHz", 0.977339f, "QXVPlenthReverbNode_SlotA_Lowpass"},
    {391, "Plenth Reverb A High Shelf Gain", "-6.0 dB", 5.0f / 6.0f,
     "QXVPlenthReverbNode_SlotA_HighShelfGain"},
    {1193, "Plenth Reverb I Width", "100%", 1.0f, "QXVPlenthReverbNode_SlotI_Width"},
    {403, "Quillane Compressor A Attack", "1.00 ms", 0.205987f, "QXVQuillaneCompressorNode_SlotA_AttackSec"},
    {404, "Quillane Compressor A Release", "50.0 ms", 0.395682f,
     "QXVQuillaneCompressorNode_SlotA_ReleaseSec"},
    {1205, "Quillane Compressor I Soft Knee", "6.0 dB", 0.316228f,
     "QXVQuillaneCompressorNode_SlotI_SoftKneeDB"},
    {1206, "Quillane Compressor I Channel Link", "100%", 1.0f,
     "QXVQuillaneCompressorNode_SlotI_ChannelLinkAmount"},
    {1209, "Graddo Shifter A Input", "0.0 dB", 5.0f / 6.0f, "QXVGraddoShifterNode_SlotA_InputGain"},
    {1213, "Graddo Shifter A Rate", "2 Bar", 7.0f / 27.0f, "QXVGraddoShifterNode_SlotA_ModRate"},
    {1217, "Graddo Shifter A Frequency", "0.00 Hz", 0.5f, "QXVGraddoShifterNode_SlotA_Frequency"},
    {1220, "Graddo Shifter A FM Amount", "0%", 0.0f, "QXVGraddoShifterNode_SlotA_FMAmount"},
    {1221, "Graddo Shifter A FM Ratio", "1", 0.5f, "QXVGraddoShifterNode_SlotA_FMRatio"},
    {1222, "Graddo Shifter A FM Lowpass", "10.0 kHz", 0.899657f, "QXVGraddoShifterNode_SlotA_FMFilter"},
    {1225, "Graddo Shifter A Feedback Time", "0.00 ms", 0.0f, "QXVGraddoShifterNode_SlotA_DelayTime"},
    {1226, "Graddo Shifter A Feedback Frequency", "1.00 kHz", 0.584625f,
     "QXVGraddoShifterNode_SlotA_FeedbackFilterFrequency"},
    {1379, "Graddo Shifter I Feedback Band Width", "100%", 1.0f,
     "QXVGraddoShifterNode_SlotI_FeedbackFilterBandWidth"},
    {1383, "Sarnet Flanger A Voices", "2", 1.0f / 7.0f, "QXVSarnetFlangerNode_SlotA_NumVoices"},
    {1385, "Sarnet Flanger A Frequency", "650 Hz", 0.503961f, "QXVSarnetFlangerNode_SlotA_Frequency"},
    {1386, "Sarnet Flanger A Pitch", "0", 0.5f, "QXVSarnetFlangerNode_SlotA_PitchOffset"},
    {1388, "Sarnet Flanger A Rate", "2 Bar", 7.0f / 27.0f, "QXVSarnetFlangerNode_SlotA_ModRate"},
    {1395, "Sarnet Flanger A Note Rate", "Free", 0.0f, "QXVSarnetFlangerNode_SlotA_NoteRate"},
    {1532, "Sarnet Flanger I Scale Root", "C-2", 0.0f, "QXVSarnetFlangerNode_SlotI_RootNote"},
};

// ... and for some rows of the macros, envelopes, slot modulators, keyboard and
// MIDI manipulator. Times sit at their proportion of 32 s to the power of 0.25.
constexpr ShownRow modulatorRows[] = {
    {0, "Macro 1 Macro", "50%", 0.5f, "QXVMacroNode_Macro_1_Macro"},
    {4, "Amp Env Attack", "0.50 ms", 0.0628717f, "QXVADSRNode_Amp_Adsr_Attack"},
    {16, "Env 1 Decay", "1.00 sec", 0.4204482f, "QXVADSRNode_Mod_Slot_1_Decay"},
    {22, "LFO 1 Rate", "1 Bar", 1.0f / 3.0f, "QXVSynthMorphingLFONode_Mod_Slot_1_Rate"},
    {23, "LFO 1 Shape", "Sine", 0.0f, "QXVSynthMorphingLFONode_Mod_Slot_1_Shape"},
    {174, "Follow 9 Level", "100%", 0.5f, "QXVSynthEnvelopeFollowerNode_Mod_Slot_9_Level"},
    {175, "Keyboard Pitch Bend", "0%", 0.5f, "QXVRootKeyboardStateNode_Main_Pitchbend"},
    {177, "Arp Rate", "1/8", 0.5f, "QXVMidiManipulatorNode_Main_ARP_Rate"},
    {180, "Arp Shift", "Root", 0.5f, "QXVMidiManipulatorNode_Main_ARP_Shift"},
};

// Collects the first few mismatches of a check over all parameters.
class Mismatches
{
public:
    // Every mismatch is counted but only the first three are kept as examples, which keeps the
    // report readable when a whole table is shifted by one row.
    void add(int index, const juce::String& what)
    {
        // The count is raised before the test, so calls one, two and three store their text and
        // later ones only count.
        if (++count <= 3)
            examples.add(juce::String(index) + ": " + what);
    }
    bool none() const { return count == 0; }
    // The detail text for either outcome. Five mismatches give "5 mismatches, e.g. " and the first
    // three examples, separated by semicolons.
    juce::String describe(const juce::String& whenNone) const
    {
        if (count == 0)
            return whenNone;
        return juce::String(count) + " mismatches, e.g. " + examples.joinIntoString("; ");
    }

private:
    int count = 0;
    juce::StringArray examples;
};

// The text a VST2 host receives: the interface passes at most 24 bytes of UTF-8.
juce::String cutToVst2Text(const juce::String& text)
{
    // Counts bytes, not characters, so a text with a degree sign or another non-ASCII character
    // reaches the limit sooner.
    constexpr size_t maxBytes = 24;
    if (text.getNumBytesAsUTF8() <= maxBytes)
        return text;
    // One byte more than the limit, for the terminating zero. copyToUTF8 counts that zero in the
    // size it is given and writes whole characters only: 23 ASCII characters followed by a
    // two-byte degree sign come to 25 bytes, so the sign is dropped and 23 bytes remain.
    char buffer[maxBytes + 1] = {};
    text.copyToUTF8(buffer, sizeof(buffer));
    return juce::String::fromUTF8(buffer);
}

// The text the plug-in shows for a normalised value under this mapping.
juce::String expectedText(const QXVParameterRange& mapping, float normalised)
{
    // Snapping comes before the text is made because a normalised value can fall between two
    // steps. In a linear range from 0 to 7 in steps of 1, 0.4 gives 2.8 and snaps to 3, and the
    // text has to be that of 3.
    const auto plain =
        static_cast<float>(mapping.range.snapToLegalValue(mapping.range.convertFrom0to1(normalised)));
    // The converter's accidentals are replaced here as well, so that the expected text is spelled
    // the way the plug-in is expected to show it.
    return replaceAccidentalGlyphs(mapping.valueToText(plain, true));
}

// Rows as the host shows them at their defaults, against a list written out.
// VST2 hosts receive at most 32 characters of a title.
juce::String titleAsShown(const char* title, bool vst3)
{
    // The cut counts characters, not bytes: "Graddo Shifter I Feedback Band Width" has 36 and
    // becomes "Graddo Shifter I Feedback Band W" for VST2.
    const auto full = juce::String::fromUTF8(title);
    return vst3 ? full : full.substring(0, 32);
}

// Checks one list and reports it as a single result under checkName. The array is taken by
// reference so that its length is deduced. byIdHash stands for a VST3 host: it turns on the search
// by ID and also the uncut titles. The list of parameters must be longer than the largest index
// among the rows, which both callers ensure by returning early on a short list.
template <size_t N>
void checkShownRows(const ShownRow (&rows)[N], const char* checkName, const char* whenNone, bool byIdHash,
                    const juce::Array<juce::AudioProcessorParameter*>& own,
                    const std::function<float(juce::AudioProcessorParameter&)>& defaultOf,
                    const std::function<juce::String(juce::AudioProcessorParameter&)>& defaultTextOf,
                    const CheckSink& report)
{
    Mismatches shownMismatches;
    for (const auto& row : rows)
    {
        auto* found = own.getUnchecked(row.index);
        if (byIdHash && row.parameterId != nullptr)
        {
            // The parameter found by index is dropped first. Otherwise an ID that no parameter has
            // would pass unnoticed, with the parameter at that index compared in its place.
            found = nullptr;
            // The loop runs on after a match, so if two parameters shared an ID the later one
            // would be compared.
            for (auto* candidate : own)
                if (hostIdOf(*candidate) == vst3IdOf(row.parameterId))
                    found = candidate;
        }
        if (found == nullptr)
        {
            shownMismatches.add(row.index,
                                juce::String("no parameter has the ID hash of ") + row.parameterId);
            // Without a parameter there is nothing to compare, but the remaining rows are still
            // checked.
            continue;
        }
        auto& parameter = *found;
        const auto title = parameter.getName(1024);
        // Value and text come through the caller's accessors: the declared default for VST3, the
        // current value for VST2.
        const auto value = defaultOf(parameter);
        const auto shown = defaultTextOf(parameter);
        const auto expectedTitle = titleAsShown(row.title, byIdHash);
        const auto expectedText = juce::String::fromUTF8(row.defaultText);
        // One entry per row, whichever of the three parts differs; the message gives all three on
        // both sides. The tolerance takes up the rounding of the written positions, such as
        // 0.468777.
        if (title != expectedTitle || shown != expectedText || std::abs(value - row.defaultValue) > 1.0e-5f)
            shownMismatches.add(row.index, "\"" + title + "\" at " + juce::String(value) + " shows \"" +
                                               shown + "\", expected \"" + expectedTitle + "\" at " +
                                               juce::String(row.defaultValue) + " showing \"" + expectedText +
                                               "\"");
    }
    report(shownMismatches.none(), checkName, shownMismatches.describe(whenNone));
}

// VST2 hosts know parameters by index only; VST3 hosts also by ID.
void checkShownRows(const juce::Array<juce::AudioProcessorParameter*>& own, bool byIdHash,
                    const std::function<float(juce::AudioProcessorParameter&)>& defaultOf,
                    const std::function<juce::String(juce::AudioProcessorParameter&)>& defaultTextOf,
                    const CheckSink& report)
{
    checkShownRows(synthOscillatorRows, "parameters.synth-oscillator-rows",
                   "granular, Osc A, Osc B and Sub rows show their names and default texts", byIdHash, own,
                   defaultOf, defaultTextOf, report);
    checkShownRows(effectRows, "parameters.effect-rows",
                   "rows of the ten effect kinds show their names and default texts", byIdHash, own,
                   defaultOf, defaultTextOf, report);
    checkShownRows(
        modulatorRows, "parameters.modulator-rows",
        "macro, envelope, LFO, follower, keyboard and arpeggiator rows show their names and default "
        "texts",
        byIdHash, own, defaultOf, defaultTextOf, report);

    // Every row of the table is written: none keeps a stand-in title.
    Mismatches standInTitles;
    // The smaller bound leaves out the bypass, which follows the table in a VST3 host, and stays
    // within a list shorter than the table.
    for (int i = 0; i < juce::jmin(numTableParameters, own.size()); ++i)
        if (const auto title = own.getUnchecked(i)->getName(1024); title.startsWith("TBD "))
            standInTitles.add(i, "\"" + title + "\"");
    report(standInTitles.none(), "parameters.no-stand-in-titles",
           standInTitles.describe("no title begins \"TBD \""));
}
} // namespace

// Only reads from the plug-in: defaults and texts are asked for by value, so no parameter is moved
// and the order of the checks does not affect the outcome.
void checkVst3HostParameters(juce::AudioPluginInstance& plugin, const CheckSink& report)
{
    const auto& parameters = plugin.getParameters();
    int standIns = 0;
    juce::Array<juce::AudioProcessorParameter*> own;
    for (auto* parameter : parameters)
    {
        if (isMidiControllerStandIn(hostIdOf(*parameter)))
            ++standIns;
        else
            own.add(parameter);
    }
    report(own.size() == numTableParameters + 1, "parameters.count",
           juce::String(own.size()) + " parameters (expected 1534: the table and the bypass), besides " +
               juce::String(standIns) + " MIDI controller stand-ins");
    // The loop below reads up to index 1532 unchecked. After this return the count is the only
    // result reported.
    if (own.size() < numTableParameters)
        return;

    const auto& ids = QXVModuleIds::parameterIds();
    Mismatches idMismatches, titleMismatches, defaultMismatches, textMismatches, readBackMismatches;
    std::set<juce::uint32> seen;
    bool reservedIdUsed = false;
    for (int i = 0; i < numTableParameters; ++i)
    {
        auto& parameter = *own.getUnchecked(i);
        const auto definition = getParameterDefinition(i);
        const auto& mapping = defaultMapping(definition);

        const auto hostId = hostIdOf(parameter);
        if (hostId != vst3IdOf(ids[i]))
            idMismatches.add(i, juce::String(hostId) + " is not the ID of " + ids[i]);
        // The ID the host sees goes into the set, not the expected one, so this check holds even
        // where IDs and table disagree.
        seen.insert(hostId);
        // The bypass comes after the table and is not visited by this loop, so meeting its ID here
        // means that a table row has taken it.
        reservedIdUsed = reservedIdUsed || hostId == bypassId || hostId == programId;

        const auto title = parameter.getName(1024);
        if (title != definition.displayName)
            titleMismatches.add(i, "\"" + title + "\", expected \"" + definition.displayName + "\"");

        const float expectedDefault = defaultNormalised(mapping);
        const float hostDefault = parameter.getDefaultValue();
        // Written as a negated range test so that NaN fails too: each comparison with NaN is
        // false, while a plain test for "below 0 or above 1" would let it through.
        if (!(hostDefault >= 0.0f && hostDefault <= 1.0f) ||
            std::abs(hostDefault - expectedDefault) > 1.0e-6f)
            defaultMismatches.add(i,
                                  juce::String(hostDefault) + ", expected " + juce::String(expectedDefault));

        // Built from the default the host reports, not from the table's. A wrong default is then
        // listed under the defaults and does not count as a wrong text as well.
        const auto expected = expectedText(mapping, hostDefault);
        const auto text = parameter.getText(hostDefault, 1024);
        if (text != expected)
            textMismatches.add(i, "\"" + text + "\", expected \"" + expected + "\"");
        // A text rounder than its value (0.4995 shown as "50%") reads back
        // as a value that shows the same text.
        const float readBack = parameter.getValueForText(text);
        // Both conditions have to hold for a mismatch. "50%" read back as 0.5 is 0.0005 away from
        // 0.4995, far more than the tolerance, yet 0.5 shows "50%" again and so passes.
        if (std::abs(readBack - hostDefault) > 1.0e-5f && parameter.getText(readBack, 1024) != text)
            readBackMismatches.add(i, "\"" + text + "\" read back as " + juce::String(readBack) +
                                          " showing \"" + parameter.getText(readBack, 1024) + "\"");
    }

    report(idMismatches.none(), "parameters.vst3-ids",
           idMismatches.describe("row i has the ID hash of parameterIds[i]"));
    // Two rows sharing an ID leave 1532 entries in the set and fail the check, as does a row that
    // uses a reserved ID.
    report(seen.size() == static_cast<size_t>(numTableParameters) && !reservedIdUsed,
           "parameters.distinct-ids",
           juce::String(static_cast<int>(seen.size())) + " distinct IDs" +
               (reservedIdUsed ? juce::String(", one of them reserved by the wrapper") : juce::String()));
    report(titleMismatches.none(), "parameters.titles", titleMismatches.describe("display names"));
    report(defaultMismatches.none(), "parameters.defaults",
           defaultMismatches.describe("the table's defaults"));
    report(textMismatches.none(), "parameters.texts",
           textMismatches.describe("default texts match the converters"));
    report(readBackMismatches.none(), "parameters.text-read-back",
           readBackMismatches.describe("texts read back to their values or to values of the same text"));

    checkShownRows(
        own, true, [](juce::AudioProcessorParameter& p) { return p.getDefaultValue(); },
        [](juce::AudioProcessorParameter& p) { return p.getText(p.getDefaultValue(), 1024); }, report);

    // With exactly 1533 parameters there is no entry to look at, and the missing bypass shows in
    // the count result alone.
    if (own.size() > numTableParameters)
    {
        auto* bypass = own.getUnchecked(numTableParameters);
        // The flag and the ID are tested separately: the plug-in instance has to name this very
        // parameter as its bypass, and it has to carry the reserved ID.
        const bool isBypass = bypass == plugin.getBypassParameter() && hostIdOf(*bypass) == bypassId;
        report(isBypass && bypass->getName(64) == "Bypass", "parameters.bypass",
               "after the table: \"" + bypass->getName(64) + "\", ID " + juce::String(hostIdOf(*bypass)) +
                   (isBypass ? ", flagged as the bypass" : ", not the bypass"));
    }
}

// Takes each parameter's current value as its default, so it needs an instance whose parameters
// nobody has moved since loading. It moves each parameter once and sets it back.
void checkVst2HostParameters(juce::AudioPluginInstance& plugin, const CheckSink& report)
{
    const auto& parameters = plugin.getParameters();
    report(parameters.size() == numTableParameters, "parameters.count",
           juce::String(parameters.size()) + " parameters (expected 1533: the table, no bypass parameter)");
    if (parameters.size() < numTableParameters)
        return;

    // The interface names parameters by index, so table order is all a host has.
    Mismatches titleMismatches, valueMismatches, textMismatches, movedMismatches, restoredMismatches;
    // The fixed seed gives every run the same targets, so a mismatch can be reproduced.
    juce::Random rng(0x2e57);
    for (int i = 0; i < numTableParameters; ++i)
    {
        auto& parameter = *parameters.getUnchecked(i);
        const auto definition = getParameterDefinition(i);
        const auto& mapping = defaultMapping(definition);

        const auto title = parameter.getName(1024);
        const auto expectedTitle = definition.displayName.substring(0, 32);
        if (title != expectedTitle)
            titleMismatches.add(i, "\"" + title + "\", expected \"" + expectedTitle + "\"");

        const float expectedDefault = defaultNormalised(mapping);
        // Also the value that is set again at the end of this step, so it has to be read before
        // the parameter is moved.
        const float value = parameter.getValue();
        if (!(value >= 0.0f && value <= 1.0f) || std::abs(value - expectedDefault) > 1.0e-6f)
            valueMismatches.add(i, juce::String(value) + ", expected " + juce::String(expectedDefault));

        const auto text = parameter.getCurrentValueAsText();
        // The full text is made first and then cut, in the same way as the interface shortens what
        // it passes on.
        const auto expected = cutToVst2Text(expectedText(mapping, value));
        if (text != expected)
            textMismatches.add(i, "\"" + text + "\", expected \"" + expected + "\"");

        // Automation: the host moves the parameter and reads the text it now shows.
        const float target = rng.nextFloat();
        parameter.setValue(target);
        // Read back because a parameter may settle on a value other than the target. The text is
        // checked against the value now held, and a difference from the target is not a mismatch
        // in itself.
        const float moved = parameter.getValue();
        const auto movedText = parameter.getCurrentValueAsText();
        const auto expectedMoved = cutToVst2Text(expectedText(mapping, moved));
        if (!(moved >= 0.0f && moved <= 1.0f) || movedText != expectedMoved)
            movedMismatches.add(i, "set to " + juce::String(target) + ": " + juce::String(moved) + " \"" +
                                       movedText + "\", expected \"" + expectedMoved + "\"");

        // Set back before the next row, as the row lists at the end read current values and would
        // otherwise see the random ones.
        parameter.setValue(value);
        // Compared exactly, without a tolerance: the number set is the very float that the
        // parameter returned earlier.
        if (parameter.getValue() != value)
            restoredMismatches.add(i,
                                   juce::String(parameter.getValue()) + ", expected " + juce::String(value));
    }

    report(titleMismatches.none(), "parameters.titles",
           titleMismatches.describe("display names (the first 32 characters)"));
    report(valueMismatches.none(), "parameters.defaults",
           valueMismatches.describe("each parameter starts at the table's default"));
    report(textMismatches.none(), "parameters.texts",
           textMismatches.describe("default texts match the converters"));
    report(movedMismatches.none(), "parameters.automation",
           movedMismatches.describe("moved by the host, each shows the text of its new value"));
    report(restoredMismatches.none(), "parameters.restore",
           restoredMismatches.describe("set back, each holds its default again"));

    // Has to come after the loop has restored the values, since both accessors read the
    // parameter's present state. Rows are found by index and titles are cut to 32 characters.
    checkShownRows(
        parameters, false, [](juce::AudioProcessorParameter& p) { return p.getValue(); },
        [](juce::AudioProcessorParameter& p) { return p.getCurrentValueAsText(); }, report);
}
} // namespace tessaly::host
