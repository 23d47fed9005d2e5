/*
 * Builds the constants of seven further node kinds, from the keyboard to the shifter: channel
 * layouts, state settings and, through mappingResets(), the range choices that some parameters
 * return to. The follower adds the translation between source numbers and menu items, and readers
 * that turn its saved state into values for the editor and the synth. The tables written out here
 * are function-local statics, built on first use and then handed out by reference.
 * initEngineNodeKeys() calls all the accessors once, so later calls find everything built. Within
 * the follower, settingRows() draws on get(), which therefore has to work first.
 */
#include "QXVEngineNodeKeys.h"

#include "constants/QXVModuleIds.h"
#include "constants/QXVParameterNames.h"
#include "constants/QXVSettingsKeys.h"

#include <limits>

namespace
{
// Serves the stereo send, the reverb and the follower. The shifter has two more audio inputs and
// writes its own list.
QXVChannelLayout stereoAudioInputs(const std::vector<const char*>& modulatableNames)
{
    return {{"AudioIn0", "AudioIn1"}, modulatableNames};
}

QXVChannelLayout stereoAudioOutputs()
{
    return {{"AudioOut0", "AudioOut1"}, {}};
}

// Shared by the drawn envelope, the follower and the morphing LFO: a single channel, with nothing
// in the modulation list.
QXVChannelLayout modulatorOutputs()
{
    return {{"ModOut"}, {}};
}
} // namespace

namespace QXVKeyboardStateKeys
{
QXVChannelLayout inputLayout()
{
    // No audio: the two performance controls' modulation channels from 0.
    return {{}, QXVParameterNames::modulatable(QXVParameterNames::keyboard)};
}

QXVChannelLayout outputLayout()
{
    // The MIDI channel alone.
    return {};
}

namespace
{
QXVNodeKindConstants build()
{
    // Even a node without settings has to supply a table function, so this one returns an empty
    // table.
    return makeNodeKindConstants(
        {}, [] { return QXVStateKeyTable{}; }, QXVParameterNames::modulatable(QXVParameterNames::keyboard),
        inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)

const QXVStateKeyTable& mappingResets()
{
    // No parameter of this node has a range to reset. The empty table is static because the
    // function returns a reference, which has to outlive the call.
    static const QXVStateKeyTable rows;
    return rows;
}
} // namespace QXVKeyboardStateKeys

namespace QXVStereoSendKeys
{
QXVChannelLayout inputLayout()
{
    // The empty braces make an empty name list: the send has audio inputs and no modulatable
    // parameter. build() passes an empty list as well, and the two have to agree.
    return stereoAudioInputs({});
}

QXVChannelLayout outputLayout()
{
    return stereoAudioOutputs();
}

namespace
{
QXVNodeKindConstants build()
{
    return makeNodeKindConstants(
        {}, [] { return QXVStateKeyTable{}; }, {}, inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)

const QXVStateKeyTable& mappingResets()
{
    static const QXVStateKeyTable rows;
    return rows;
}
} // namespace QXVStereoSendKeys

namespace QXVReverbKeys
{
QXVChannelLayout inputLayout()
{
    return stereoAudioInputs(QXVParameterNames::modulatable(QXVParameterNames::reverb));
}

QXVChannelLayout outputLayout()
{
    return stereoAudioOutputs();
}

namespace
{
QXVNodeKindConstants build()
{
    // The sync rate is shifted by one to leave 0 for no predelay: the starting value 1 means rate
    // 0, and the limit 22 means rate 21. The seconds start from 0.01f rather than 0.01 because a
    // plain double would not compare equal to the cached float.
    return makeNodeKindConstants(
        {},
        []
        {
            // Written as doubles, cached as floats: the predelay's reset value is
            // the float 0.01 widened (0.009999999776482582).
            return QXVStateKeyTable{
                withLegalRange(realStateKey("DuckAmount", 0.0), 0.0, 1.0),
                withLegalRange(realStateKey("DuckTime", 0.5), 0.0, 1.0),
                boolStateKey("PredelaySync", false),
                withLegalRange(realStateKey("PredelayTimeSeconds", static_cast<double>(0.01f)), 0.0, 0.5),
                // 0 no predelay, n the sync rate n - 1 (the view offers 0 .. 22).
                withLegalRange(intStateKey("PredelayTimeSyncRate", 1), 0, 22),
                boolStateKey("InputSendMode", true),
                withLegalRange(intStateKey("OutputLimiterMode", 0), 0, 2),
            };
        },
        QXVParameterNames::modulatable(QXVParameterNames::reverb), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)

const QXVStateKeyTable& mappingResets()
{
    static const QXVStateKeyTable rows;
    return rows;
}
} // namespace QXVReverbKeys

namespace QXVDrawnEnvelopeKeys
{
QXVChannelLayout inputLayout()
{
    return {{}, QXVParameterNames::modulatable(QXVParameterNames::drawnCurve)};
}

QXVChannelLayout outputLayout()
{
    return modulatorOutputs();
}

namespace
{
QXVNodeKindConstants build()
{
    // EnvelopeName is the one text setting among the tables of these seven kinds; TriggerMode
    // starts out as retriggered.
    return makeNodeKindConstants(
        {"Rate"},
        []
        {
            return QXVStateKeyTable{
                // 0 free, 1 retriggered, 2 one-shot.
                withLegalRange(intStateKey("TriggerMode", 1), 0, 2),
                textStateKey("EnvelopeName", "DEFAULT"),
            };
        },
        QXVParameterNames::modulatable(QXVParameterNames::drawnCurve), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)

const QXVStateKeyTable& mappingResets()
{
    // Rate resets to its tempo-synced range.
    static const QXVStateKeyTable rows{intStateKey("RateTessalyMapping", 1)};
    return rows;
}
} // namespace QXVDrawnEnvelopeKeys

namespace QXVFollowerKeys
{
QXVChannelLayout inputLayout()
{
    // Unlike the other two modulators, this one takes audio in as well as modulation, yet it puts
    // out only the modulator channel.
    return stereoAudioInputs(QXVParameterNames::modulatable(QXVParameterNames::envelopeFollower));
}

QXVChannelLayout outputLayout()
{
    return modulatorOutputs();
}

namespace
{
QXVNodeKindConstants build()
{
    // The source has a lower limit but in effect no upper one, so a number beyond the known
    // sources survives in the state; sourceForSynth() deals with it later. InvertLevel starts as
    // the integer 0 but names Bool as its second type, and readInvertLevel() hands it on as a
    // bool.
    return makeNodeKindConstants(
        {"Attack", "Release"},
        []
        {
            return QXVStateKeyTable{
                // Larger values stay (the editor shows no item; the synth follows nothing).
                withLegalRange(intStateKey("FollowerSource", 0), 0, std::numeric_limits<int>::max()),
                makeStateKey("InvertLevel", QXVValueType::Int, 0, QXVValueType::Bool),
            };
        },
        QXVParameterNames::modulatable(QXVParameterNames::envelopeFollower), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)

const QXVStateKeyTable& mappingResets()
{
    // Attack and Release keep what the state holds (absent reads as range 0).
    static const QXVStateKeyTable rows;
    return rows;
}

// The position of a text is its source number: 0 is the engine output, 1 to 5 the post-level
// sources, 6 to 10 the pre-level ones and 11 the sidechain. Moving a text would relabel the
// sources that saved states already hold. The leading blanks belong to the post-level texts, so a
// comparison by text has to include them.
const juce::StringArray& sourceMenuTexts()
{
    static const juce::StringArray texts{
        "Engine out", "  Osc A Post", "  Osc B Post", "  Grains Post", "  Sub Post",  "  Sampler Post",
        "Osc A Pre",  "Osc B Pre",    "Grains Pre",   "Sub Pre",       "Sampler Pre", "Sidechain",
    };
    return texts;
}

const juce::StringArray& sourceSubmenuNames()
{
    static const juce::StringArray names{"Post Level", "Pre Level"};
    return names;
}

// Item IDs are the source plus one, because JUCE menus keep 0 for no selection: source 0 becomes
// item 1 and source 10 becomes item 11. The sidechain, source 11, jumps to 13. Negative and larger
// sources give 0, so no item is shown as chosen.
int sourceMenuItemId(int source) noexcept
{
    if (source >= 0 && source < sidechainSource)
        return source + 1;
    // The sidechain entry is item 13: no item has ID 12.
    return source == sidechainSource ? sidechainSource + 2 : 0;
}

// The inverse of sourceMenuItemId(): item 11 gives source 10 and item 13 gives 11. Item 12, 0 and
// everything else give -1, which is no source, so a caller has to test for it before storing the
// result.
int sourceForMenuItemId(int itemId) noexcept
{
    if (itemId >= 1 && itemId <= sidechainSource)
        return itemId - 1;
    return itemId == sidechainSource + 2 ? sidechainSource : -1;
}

namespace
{
// The two settings' rows, found once.
struct SettingRows
{
    // References into the group's own table, not copies, so they hold only as long as the object
    // behind get() stays in place.
    const QXVStateKey& source;
    const QXVStateKey& invertLevel;
};

const SettingRows& settingRows()
{
    // Both names have to match the rows in build() letter for letter, because the pointers found
    // are dereferenced at once. A key renamed there must be renamed here too.
    static const SettingRows rows{*get().findStateKey(juce::Identifier("FollowerSource")),
                                  *get().findStateKey(juce::Identifier("InvertLevel"))};
    return rows;
}
} // namespace

// Raises negative numbers to 0, the engine output, but leaves large ones alone: -3 reads as 0,
// while 40 stays 40 and sourceMenuItemId() then shows no item for it.
int readSource(const juce::ValueTree& state)
{
    return juce::jmax(0, static_cast<int>(readState(state, settingRows().source)));
}

// Folds every number above unfollowedSource into that one value, so the synth meets a bounded
// range while the state keeps the number it was given.
int sourceForSynth(const juce::ValueTree& state)
{
    return juce::jmin(readSource(state), unfollowedSource);
}

bool readInvertLevel(const juce::ValueTree& state)
{
    return static_cast<bool>(readState(state, settingRows().invertLevel));
}
} // namespace QXVFollowerKeys

namespace QXVMorphingLfoKeys
{
QXVChannelLayout inputLayout()
{
    return {{}, QXVParameterNames::modulatable(QXVParameterNames::morphingLfo)};
}

QXVChannelLayout outputLayout()
{
    return modulatorOutputs();
}

namespace
{
QXVNodeKindConstants build()
{
    // TriggerFade counts entries although it is stored as a real number. Its starting value 31 is
    // the middle of 0 to 62, which leaves 31 entries on either side of no fade.
    return makeNodeKindConstants(
        {"Rate", "Shape"},
        []
        {
            return QXVStateKeyTable{
                // 0 free, 1 retriggered, 2 one-shot.
                withLegalRange(intStateKey("TriggerMode", 1), 0, 2),
                withLegalRange(realStateKey("PhaseOffset", 0.0), 0.0, 1.0),
                // Entry 31 of the bipolar sync lengths: no fade.
                withLegalRange(realStateKey("TriggerFade", 31.0), 0.0, 62.0),
            };
        },
        QXVParameterNames::modulatable(QXVParameterNames::morphingLfo), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)

const QXVStateKeyTable& mappingResets()
{
    // A tempo-synced rate and snapped shapes.
    static const QXVStateKeyTable rows{intStateKey("RateTessalyMapping", 1),
                                       intStateKey("ShapeTessalyMapping", 1)};
    return rows;
}
} // namespace QXVMorphingLfoKeys

namespace QXVShifterKeys
{
QXVChannelLayout inputLayout()
{
    // The sidechain pair stands in the audio list behind the main pair. Putting it first would
    // shift the main inputs from positions 0 and 1, where the other stereo nodes have them.
    return {{"AudioIn0", "AudioIn1", "SidechainIn0", "SidechainIn1"},
            QXVParameterNames::modulatable(QXVParameterNames::shifter)};
}

QXVChannelLayout outputLayout()
{
    return stereoAudioOutputs();
}

namespace
{
QXVNodeKindConstants build()
{
    // The four names in the first list are the stems of the four mapping keys in mappingResets()
    // below, so a parameter added to one list needs a look at the other.
    return makeNodeKindConstants(
        {"ModRate", "ModShape", "Frequency", "DelayTime"},
        []
        {
            return QXVStateKeyTable{
                withLegalRange(intStateKey("ShiftMode", 0), 0, 2),
                boolStateKey("MidSideActive", false),
                withLegalRange(intStateKey("FMSource", 0), 0, 6),
                boolStateKey("LeftInvertActive", false),
                boolStateKey("RightInvertActive", false),
                boolStateKey("SoftSyncActive", false),
                boolStateKey("CrossFeedbackActive", false),
                boolStateKey("ModBypassActive", false),
                boolStateKey("StereoRandomizeActive", false),
                // Off here, unlike the reverb's.
                boolStateKey("InputSendMode", false),
                withLegalRange(intStateKey("OutputLimiterMode", 0), 0, 2),
            };
        },
        QXVParameterNames::modulatable(QXVParameterNames::shifter), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)

const QXVStateKeyTable& mappingResets()
{
    // Synced LFO rate, snapped LFO shapes, the fast frequency range, the delay in seconds.
    static const QXVStateKeyTable rows{
        intStateKey("ModRateTessalyMapping", 1),
        intStateKey("ModShapeTessalyMapping", 1),
        intStateKey("FrequencyTessalyMapping", 0),
        intStateKey("DelayTimeTessalyMapping", 0),
    };
    return rows;
}
} // namespace QXVShifterKeys

// Returns 0 for a state that lacks the key. That can differ from the reset value:
// RateTessalyMapping resets to 1 but reads as 0 when absent, so the rows of mappingResets() take
// effect only once they are written to the state.
int readActiveMappingIndex(const juce::ValueTree& state, const juce::Identifier& mappingKey)
{
    return QXVSettingRules::intValue(state.getProperty(mappingKey), 0);
}

// The calls are made for their side effect and their results dropped. A new kind, or a new static
// table in an existing one, needs its own line here, or it is built only when something first asks
// for it.
void initEngineNodeKeys()
{
    // In the order the engine creates them.
    QXVKeyboardStateKeys::get();
    QXVKeyboardStateKeys::mappingResets();
    QXVStereoSendKeys::get();
    QXVStereoSendKeys::mappingResets();
    QXVReverbKeys::get();
    QXVReverbKeys::mappingResets();
    QXVDrawnEnvelopeKeys::get();
    QXVDrawnEnvelopeKeys::mappingResets();
    QXVFollowerKeys::get();
    QXVFollowerKeys::mappingResets();
    QXVFollowerKeys::sourceMenuTexts();
    QXVFollowerKeys::sourceSubmenuNames();
    // Comes after the follower's get(), whose table it searches. The function sits in an unnamed
    // namespace, so it can be reached from this source file alone.
    QXVFollowerKeys::settingRows();
    QXVMorphingLfoKeys::get();
    QXVMorphingLfoKeys::mappingResets();
    QXVShifterKeys::get();
    QXVShifterKeys::mappingResets();
}
