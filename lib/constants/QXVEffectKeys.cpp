/*
 * Builds the constants of seven two-channel effect kinds: channel names on either side,
 * modulatable parameters and the table of state settings with their starting values. In each
 * namespace build() hands all of this to makeNodeKindConstants, and the accessor macro after it
 * names build as the builder. The settings table goes in as a function, so the callee decides when
 * it is made. The order of a table's rows is a contract with the StateRow enum of the same
 * namespace in the header, whose values index the cached settings. The static_asserts there count
 * enum entries, not table rows, so a row has to be added, moved or removed in both places.
 */
#include "QXVEffectKeys.h"

#include "constants/QXVParameterNames.h"

namespace
{
// Audio names go in the first list and modulation names in the second, which keeps the caller's
// order. All seven kinds share this helper, so a change of the audio names here reaches every one
// of them.
QXVChannelLayout effectInputLayout(const std::vector<const char*>& modulatableNames)
{
    return {{"AudioIn0", "AudioIn1"}, modulatableNames};
}

// The second list stays empty because these effects put out audio alone and no modulation channel.
QXVChannelLayout effectOutputLayout()
{
    return {{"AudioOut0", "AudioOut1"}, {}};
}
} // namespace

namespace QXVChorusKeys
{
// Draws on the same modulatable list that build() passes on its own, so the layout and the
// parameter list of the group can't drift apart. The other kinds follow the same pattern.
QXVChannelLayout inputLayout()
{
    return effectInputLayout(QXVParameterNames::modulatable(QXVParameterNames::chorus));
}

QXVChannelLayout outputLayout()
{
    return effectOutputLayout();
}

namespace
{
QXVNodeKindConstants build()
{
    // The voice count is stored as an option number, not as a count: the starting value 1 picks
    // the second entry of the list, which is 4 voices, and 5 picks 24.
    return makeNodeKindConstants(
        {"ModRate"},
        []
        {
            return QXVStateKeyTable{
                // Options 0 to 5: 2, 4, 8, 12, 16 and 24 voices.
                withLegalRange(intStateKey("VoiceCountOption", 1), 0, 5),
                boolStateKey("SmoothModeActive", true),
                boolStateKey("FilterBypass", true),
                boolStateKey("CrossoverModeActive", true),
                // A plain switch of the chorus, not a per-parameter modulation setting.
                boolStateKey("ModBypass", false),
                boolStateKey("InputSendMode", false),
                intStateKey("OutputLimiterMode", 0),
            };
        },
        QXVParameterNames::modulatable(QXVParameterNames::chorus), inputLayout(), outputLayout());
}
} // namespace

// Refers to build by its plain name, so it has to stand after that function and inside the same
// namespace. Each kind has its own build() in an unnamed namespace, which keeps the seven equal
// names from clashing.
QXV_DEFINE_NODE_KIND_ACCESSORS(build)
} // namespace QXVChorusKeys

namespace QXVCompressorKeys
{
QXVChannelLayout inputLayout()
{
    return effectInputLayout(QXVParameterNames::modulatable(QXVParameterNames::compressor));
}

QXVChannelLayout outputLayout()
{
    return effectOutputLayout();
}

namespace
{
// One family of numbered keys ("OutputGain_0" ...), created and set up together.
template <typename Initial>
void addFamily(QXVStateKeyTable& table, const char* stem, int count, QXVValueType type, Initial initial)
{
    // Numbers run from 0 to count - 1: the stem CrossoverFreq with count 5 gives CrossoverFreq_0
    // to CrossoverFreq_4. The stem becomes a juce::String first, since two char pointers can't be
    // added. Both type arguments are the same here, and initial is asked once per index, so a
    // family can start with differing values.
    for (int i = 0; i < count; ++i)
        table.push_back(makeStateKey(juce::String(stem) + "_" + juce::String(i), type, initial(i), type));
}

// Five single settings come first, then one family of 5 crossovers and seven families of 6 bands:
// 5 + 5 + 42 = 52 rows, the number the header asserts. Each addFamily call appends, so the order
// of the calls fixes the row numbers; TopThreshold_0, for example, lands on row 5 + 5 + 6 = 16.
QXVStateKeyTable makeStateKeys()
{
    // n crossovers part the signal into n + 1 bands: the starting value 2 gives three bands, and
    // the upper limit of 5 gives the six of numBands.
    QXVStateKeyTable table{
        withLegalRange(intStateKey("NumberOfCrossovers", 2), 0, numCrossovers),
        intStateKey("OutputLimiterMode", 0),
        boolStateKey("InputSendMode", false),
        boolStateKey("MidSideActive", false),
        realStateKey("AdaptiveTimeAmount", 0.5),
    };
    // One starting frequency per crossover, in rising order. All five are stored whatever
    // NumberOfCrossovers says; with its starting value of 2, the first two count, 100 and 2500. If
    // numCrossovers grew without a new number here, the added entry would silently become 0.
    const double crossoverFrequencies[numCrossovers] = {100.0, 2500.0, 5000.0, 10000.0, 20000.0};
    const auto real = QXVValueType::Real;
    // Capturing the array by reference is enough, because addFamily calls the lambda before it
    // returns and keeps no copy.
    addFamily(table, "CrossoverFreq", numCrossovers, real, [&](int i) { return crossoverFrequencies[i]; });
    addFamily(table, "OutputGain", numBands, real, [](int) { return 3.0; });
    addFamily(table, "TopThreshold", numBands, real, [](int) { return -18.0; });
    addFamily(table, "BottomThreshold", numBands, real, [](int) { return -40.0; });
    addFamily(table, "TopRatio", numBands, real, [](int) { return 4.0; });
    addFamily(table, "BottomRatio", numBands, real, [](int) { return 4.0; });
    // These lambdas return bool, not a number, so that the starting value agrees with the Bool
    // type passed beside it.
    addFamily(table, "BandBypass", numBands, QXVValueType::Bool, [](int) { return false; });
    addFamily(table, "BandSolo", numBands, QXVValueType::Bool, [](int) { return false; });
    return table;
}

QXVNodeKindConstants build()
{
    // The table function is passed by name instead of as a lambda, since its numbered families
    // need loops and the other kinds' tables are plain lists.
    return makeNodeKindConstants({}, makeStateKeys,
                                 QXVParameterNames::modulatable(QXVParameterNames::compressor), inputLayout(),
                                 outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)
} // namespace QXVCompressorKeys

namespace QXVFilterKeys
{
QXVChannelLayout inputLayout()
{
    return effectInputLayout(QXVParameterNames::modulatable(QXVParameterNames::filter));
}

QXVChannelLayout outputLayout()
{
    return effectOutputLayout();
}

namespace
{
QXVNodeKindConstants build()
{
    // The 59 filter types are numbered 0 to 58, so a type added at the end also needs the upper
    // limit of FilterMode raised.
    return makeNodeKindConstants(
        {"Cutoff", "NormResonance", "Morph"},
        []
        {
            return QXVStateKeyTable{
                // One of the filter's 59 types.
                withLegalRange(intStateKey("FilterMode", 18), 0, 58),
                // Written as the float 0.005 widened (0.004999999888241291), as every
                // float setting's tree default is.
                realStateKey("FollowAttack", static_cast<double>(0.005f)),
                realStateKey("FollowRelease", 0.25),
                boolStateKey("LowBandBypass", true),
                boolStateKey("MonoLowBandActive", false),
                boolStateKey("InputSendMode", false),
                intStateKey("OutputLimiterMode", 0),
            };
        },
        QXVParameterNames::modulatable(QXVParameterNames::filter), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)
} // namespace QXVFilterKeys

namespace QXVEQKeys
{
QXVChannelLayout inputLayout()
{
    return effectInputLayout(QXVParameterNames::modulatable(QXVParameterNames::eq));
}

QXVChannelLayout outputLayout()
{
    return effectOutputLayout();
}

namespace
{
QXVNodeKindConstants build()
{
    // The limiter setting is called LimitingOption here, while the other six kinds call it
    // OutputLimiterMode. Code that handles the limiter of several kinds by key name has to treat
    // this one separately.
    return makeNodeKindConstants(
        {},
        []
        {
            return QXVStateKeyTable{
                boolStateKey("ParallelMode", false), boolStateKey("SoloFilterDifference", false),
                boolStateKey("AdaptiveQMode", true), boolStateKey("InputSendMode", false),
                intStateKey("LimitingOption", 0),
            };
        },
        QXVParameterNames::modulatable(QXVParameterNames::eq), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)
} // namespace QXVEQKeys

namespace QXVDistortionKeys
{
QXVChannelLayout inputLayout()
{
    return effectInputLayout(QXVParameterNames::modulatable(QXVParameterNames::distortion));
}

QXVChannelLayout outputLayout()
{
    return effectOutputLayout();
}

namespace
{
QXVNodeKindConstants build()
{
    // The limit 29 follows from the header's five families of six types: type 14 is 2 * 6 + 2, the
    // noise family at index 2, and 4 * 6 + 5 = 29 is the last. The multiband keys have no
    // underscore before their number, unlike the compressor's families, so both the form and the
    // count from 1 belong to the key.
    return makeNodeKindConstants(
        {"ResonanceFreq"},
        []
        {
            return QXVStateKeyTable{
                // One of the 30 shaping algorithms each.
                withLegalRange(intStateKey("PositiveDistType", 0), 0, 29),
                withLegalRange(intStateKey("NegativeDistType", 0), 0, 29),
                boolStateKey("LinkDistShapes", false),
                // Stages minus one: one or two stages.
                withLegalRange(intStateKey("NumberOfStages", 0), 0, 1),
                boolStateKey("SmoothBlendModeActive", false),
                boolStateKey("AutoGainCompActive", true),
                boolStateKey("FiltersBypass", true),
                boolStateKey("InputSendMode", false),
                intStateKey("OutputLimiterMode", 0),
                boolStateKey("MultiBandActive", false),
                boolStateKey("RefilterActive", false),
                boolStateKey("BandSoloActive", false),
                // The multiband keys count from 1: two crossovers, three bands.
                realStateKey("MultibandCrossover1", 160.0),
                realStateKey("MultibandCrossover2", 2500.0),
                realStateKey("MultibandGain1", 0.0),
                realStateKey("MultibandGain2", 0.0),
                realStateKey("MultibandGain3", 0.0),
            };
        },
        QXVParameterNames::modulatable(QXVParameterNames::distortion), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)
} // namespace QXVDistortionKeys

namespace QXVFlangerKeys
{
QXVChannelLayout inputLayout()
{
    return effectInputLayout(QXVParameterNames::modulatable(QXVParameterNames::flanger));
}

QXVChannelLayout outputLayout()
{
    return effectOutputLayout();
}

namespace
{
QXVNodeKindConstants build()
{
    // The rows are set two to a line and count from left to right, then down: ScaleModeBypassed is
    // row 1 and ScaleType row 2.
    return makeNodeKindConstants(
        {"Frequency", "PitchOffset", "ModRate", "ModShape"},
        []
        {
            return QXVStateKeyTable{
                intStateKey("FlangerMode", 0),        boolStateKey("ScaleModeBypassed", true),
                intStateKey("ScaleType", 0),          intStateKey("VoicingMode", 1),
                boolStateKey("ModBypass", false),     boolStateKey("StereoRandomizeActive", false),
                boolStateKey("InputSendMode", false), intStateKey("OutputLimiterMode", 0),
            };
        },
        QXVParameterNames::modulatable(QXVParameterNames::flanger), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)
} // namespace QXVFlangerKeys

namespace QXVPhaserKeys
{
QXVChannelLayout inputLayout()
{
    return effectInputLayout(QXVParameterNames::modulatable(QXVParameterNames::phaser));
}

QXVChannelLayout outputLayout()
{
    return effectOutputLayout();
}

namespace
{
QXVNodeKindConstants build()
{
    // StereoRandomizeActive leads this table, whereas in the flanger's it is row 5, so a row
    // number of one kind must not be used for another even where the key names agree.
    return makeNodeKindConstants(
        {"ModRate", "ModShape"},
        []
        {
            return QXVStateKeyTable{
                boolStateKey("StereoRandomizeActive", false),
                // 0 to 24 notches (the phaser runs 0 as one); a negative count means all 24.
                withLegalRange(intStateKey("NumberOfNotches", 6), 0, 24, QXVBelowRange::maximum),
                withLegalRange(intStateKey("PhaserMode", 0), 0, 6),
                boolStateKey("CrossFeedbackActive", false),
                boolStateKey("ModBypass", false),
                boolStateKey("InputSendMode", false),
                intStateKey("OutputLimiterMode", 0),
            };
        },
        QXVParameterNames::modulatable(QXVParameterNames::phaser), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)
} // namespace QXVPhaserKeys
