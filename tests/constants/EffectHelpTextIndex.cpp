/*
 * Builds the list through which the tests walk the effect help texts, pairing every text with its
 * group number, its expected title and two facts about its form. Three small helpers fill in those
 * facts, so a row of the list shows its kind by the helper it calls. The list is made on the first
 * request and shared from then on. It holds pointers to the library's own strings and not copies,
 * which lets tests compare identity as well as content. The titles are written out here
 * independently, so they can be checked against the first line of each text.
 */
#include "EffectHelpTextIndex.h"

#include "constants/QXVEffectHelpTexts.h"

namespace tessaly::test
{
namespace
{
// Makes the entry for a text that has a title, an empty line and an explanation, and that is plain
// ASCII throughout. A text with a bullet, sun, degree or plus-minus sign belongs in the next
// helper, because the form test requires the assembled flag to agree exactly with the presence of
// non-ASCII characters.
EffectHelpTextEntry titled(int group, const char* title, const juce::String& text)
{
    // The address of the parameter is kept, so the argument must be a string that outlives the
    // index. A temporary would also bind to the const reference and leave a dangling pointer once
    // the call ended. The initialisers follow the order of the struct's fields.
    return {group, title, &text, EffectHelpTextKind::titled, false};
}

// Makes the entry for a titled text joined from literals and glyphs. It shares the titled kind
// with the helper above, so both go through the same layout checks, and differs from it in the
// last flag alone.
EffectHelpTextEntry assembled(int group, const char* title, const juce::String& text)
{
    // With true here the form test insists on at least one non-ASCII character in the text; an
    // entry marked assembled that holds plain ASCII fails just as the reverse does.
    return {group, title, &text, EffectHelpTextKind::titled, true};
}

// Makes the entry for a text that is nothing but its title, with no line feed and no explanation.
// The tests expect the whole string to equal the title and count zero paragraphs for it. Groups 9
// and 10 are the ones that use it.
EffectHelpTextEntry bare(int group, const char* title, const juce::String& text)
{
    return {group, title, &text, EffectHelpTextKind::bare, false};
}

// Lists the texts group by group, 148 in all. The order matters: the title test compares this list
// position by position with its own table, so a new text needs a row at the same place there, and
// the group's total has to be raised too. The group number is part of an entry's identity, because
// titles such as "Feedback" or "Morph" occur in more than one group, while a title stands once
// within its group.
std::vector<EffectHelpTextEntry> makeIndex()
{
    using namespace QXVEffectHelpTexts;
    // The accessors return references to long-lived structs, so the member strings passed on here
    // keep their addresses. That is what allows the entry for "Cutoff" in group 5 to be compared
    // by pointer with the library's own member.
    return {
        titled(1, "Delay Time", delay().delayTime),
        titled(1, "Delay Time Range", delay().delayTimeRange),
        titled(1, "Delay Feedback Amount", delay().delayFeedbackAmount),
        titled(1, "Analog Mode", delay().analogMode),
        titled(1, "Delay Time Spread", delay().delayTimeSpread),
        titled(1, "Delay Spread Sync", delay().delaySpreadSync),
        titled(1, "Delay Crossfeed Amount", delay().delayCrossfeedAmount),
        titled(1, "Tap Count", delay().tapCount),
        titled(1, "Stereo Mode", delay().stereoMode),
        titled(1, "Tap Spacing", delay().tapSpacing),
        titled(1, "Tap Spacing Snap", delay().tapSpacingSnap),
        titled(1, "Tap Ramp", delay().tapRamp),
        titled(1, "Tap Scatter", delay().tapScatter),
        titled(1, "Highpass Cutoff", delay().highpassCutoff),
        titled(1, "Lowpass Cutoff", delay().lowpassCutoff),
        titled(1, "Clear Delay", delay().clearDelay),
        titled(1, "Effect Bypass", delay().effectBypass),
        assembled(1, "Effect Type", delay().effectType),
        assembled(1, "Effect Routing", delay().effectRouting),
        titled(1, "Effect Depth", delay().effectDepth),
        titled(1, "Effect Rate", delay().effectRate),
        titled(1, "Diffusion Size", delay().diffusionSize),
        titled(1, "Diffusion Modulation", delay().diffusionModulation),
        titled(1, "Frequency Shift", delay().frequencyShift),
        titled(1, "Effect Mix", delay().effectMix),
        titled(1, "Rate Sync", delay().rateSync),
        titled(1, "Effect Width", delay().effectWidth),
        titled(2, "Voices", chorus().voices),
        assembled(2, "Chorus Mode", chorus().chorusMode),
        titled(2, "Time", chorus().time),
        titled(2, "Width", chorus().width),
        titled(2, "Feedback", chorus().feedback),
        titled(2, "Chorus Filter", chorus().chorusFilter),
        assembled(2, "Filter Mode", chorus().filterMode),
        titled(2, "Highpass", chorus().highpass),
        titled(2, "Lowpass", chorus().lowpass),
        titled(3, "Compressor Bands", compressor().compressorBands),
        assembled(3, "Stereo Mode", compressor().stereoMode),
        titled(3, "Channel Link", compressor().channelLink),
        titled(3, "Attack Time", compressor().attackTime),
        titled(3, "Release Time", compressor().releaseTime),
        titled(3, "Adaptive Time", compressor().adaptiveTime),
        titled(3, "Downward Threshold", compressor().downwardThreshold),
        titled(3, "Downward Ratio", compressor().downwardRatio),
        titled(3, "Upward Threshold", compressor().upwardThreshold),
        titled(3, "Upward Ratio", compressor().upwardRatio),
        titled(3, "Tilt", compressor().tilt),
        titled(3, "Makeup Gain", compressor().makeupGain),
        titled(3, "Soft Knee", compressor().softKnee),
        titled(4, "Crossover Frequency", compressorBands().crossoverFrequency),
        titled(4, "Band Bypass", compressorBands().bandBypass),
        titled(4, "Band Solo", compressorBands().bandSolo),
        titled(4, "Band Output Gain", compressorBands().bandOutputGain),
        titled(4, "Band Downward Threshold", compressorBands().bandDownwardThreshold),
        titled(4, "Band Upward Threshold", compressorBands().bandUpwardThreshold),
        titled(4, "Band Downward Ratio", compressorBands().bandDownwardRatio),
        titled(4, "Band Upward Ratio", compressorBands().bandUpwardRatio),
        titled(4, "Band Thresholds", compressorBands().bandThresholds),
        titled(5, "Filter Type", filter().filterType),
        titled(5, "Cutoff", filter().cutoff),
        titled(5, "Morph", filter().morph),
        titled(5, "Resonance", filter().resonance),
        titled(5, "Spread", filter().spread),
        titled(5, "Filter Mix", filter().filterMix),
        titled(5, "Cutoff Tune", filter().cutoffTune),
        titled(5, "Amp Mod", filter().ampMod),
        titled(5, "Crossover Frequency", filter().crossoverFrequency),
        titled(5, "Low Crossover", filter().lowCrossover),
        titled(5, "Mono Lows", filter().monoLows),
        titled(5, "Cutoff Follow", filter().cutoffFollow),
        titled(5, "Morph Follow", filter().morphFollow),
        titled(5, "Key Track Mode", filter().keyTrackMode),
        titled(5, "Series Routing", filter().seriesRouting),
        titled(5, "Parallel Routing", filter().parallelRouting),
        assembled(6, "Filter Point", eq().filterPoint),
        assembled(6, "Morph Point", eq().morphPoint),
        titled(6, "Filter Selector", eq().filterSelector),
        titled(6, "Filter Type", eq().filterType),
        titled(6, "Filter Freq", eq().filterFreq),
        titled(6, "Filter Q", eq().filterQ),
        titled(6, "Filter Gain", eq().filterGain),
        titled(6, "Filter Routing", eq().filterRouting),
        titled(6, "EQ Undo", eq().eqUndo),
        titled(6, "EQ Redo", eq().eqRedo),
        titled(6, "Delete Filter", eq().deleteFilter),
        assembled(6, "Morph", eq().morph),
        titled(6, "Shift", eq().shift),
        titled(6, "Pinch", eq().pinch),
        titled(6, "Spread", eq().spread),
        titled(6, "Scale", eq().scale),
        assembled(6, "Routing Mode", eq().routingMode),
        assembled(6, "Gain Scale", eq().gainScale),
        assembled(6, "Adaptive Q", eq().adaptiveQ),
        titled(6, "Filter Solo", eq().filterSolo),
        titled(7, "Frequency", flanger().frequency),
        titled(7, "Frequency Tune", flanger().frequencyTune),
        titled(7, "Pitch", flanger().pitch),
        assembled(7, "Voicing", flanger().voicing),
        titled(7, "Feedback", flanger().feedback),
        assembled(7, "Style", flanger().style),
        titled(7, "Damping", flanger().damping),
        titled(7, "Stereo", flanger().stereo),
        titled(7, "Note Rate", flanger().noteRate),
        titled(7, "Scale Mode", flanger().scaleMode),
        titled(7, "Root Note", flanger().rootNote),
        titled(7, "Scale Type", flanger().scaleType),
        titled(7, "Scale Lock", flanger().scaleLock),
        titled(7, "Scale Link", flanger().scaleLink),
        titled(7, "Voices", flanger().voices),
        titled(7, "Span", flanger().span),
        titled(8, "Notches", phaser().notches),
        titled(8, "Phaser Mode", phaser().phaserMode),
        titled(8, "Center Frequency", phaser().centerFrequency),
        titled(8, "Bend", phaser().bend),
        titled(8, "Center Spread", phaser().centerSpread),
        titled(8, "Mod Balance", phaser().modBalance),
        titled(8, "Stereo", phaser().stereo),
        titled(8, "Feedback", phaser().feedback),
        titled(8, "Cross-Feedback", phaser().crossFeedback),
        bare(9, "Modulation Bypass", lfoBlock().modulationBypass),
        titled(9, "Stereo Randomize", lfoBlock().stereoRandomize),
        assembled(9, "Stereo Offset", lfoBlock().stereoOffset),
        bare(10, "Effect Rack Bypass", effectRack().effectRackBypass),
        bare(10, "Effect Bypass", effectRack().effectBypass),
        bare(10, "Open Effect Selector", effectRack().openEffectSelector),
        titled(11, "Dry Wet", effectFooter().dryWet),
        titled(11, "Input Gain", effectFooter().inputGain),
        titled(11, "Input Send Mode", effectFooter().inputSendMode),
        titled(11, "Output Gain", effectFooter().outputGain),
        assembled(11, "Soft Clip Limiter", effectFooter().softClipLimiter),
        titled(12, "Ducker Amount", ducker().duckerAmount),
        titled(12, "Ducker Time", ducker().duckerTime),
        titled(13, "Predelay Time", reverb().predelayTime),
        titled(13, "Predelay Sync", reverb().predelaySync),
        titled(13, "Predelay Feedback", reverb().predelayFeedback),
        titled(13, "Width", reverb().width),
        titled(13, "Diffusion Send", reverb().diffusionSend),
        titled(13, "Attack", reverb().attack),
        titled(13, "Size", reverb().size),
        titled(13, "Balance", reverb().balance),
        titled(13, "Decay", reverb().decay),
        titled(13, "Damping", reverb().damping),
        titled(13, "Modulation Depth", reverb().modulationDepth),
        titled(13, "Modulation Rate", reverb().modulationRate),
        titled(13, "Input Highpass", reverb().inputHighpass),
        titled(13, "Input Lowpass", reverb().inputLowpass),
        titled(13, "High Shelf Frequency", reverb().highShelfFrequency),
        titled(13, "High Shelf Gain", reverb().highShelfGain),
    };
}
} // namespace

// Hands out the one shared list by const reference. Callers may keep pointers to entries for the
// rest of the run, as the test for repeated titles does within its own body, because the vector is
// not changed after it is built.
const std::vector<EffectHelpTextEntry>& effectHelpTextIndex()
{
    // A function-local static is built when control first gets here, and the language guarantees
    // that this happens once even with several threads. Making the list calls the library's
    // accessors, so that too is put off until a test asks for it.
    static const std::vector<EffectHelpTextEntry> index = makeIndex();
    return index;
}
} // namespace tessaly::test
