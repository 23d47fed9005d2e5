/*
 * Defines the constants of the envelope and preview node kinds, each through a build function
 * handed to the accessor macro. The envelope passes four parameter names, its state defaults and
 * both layouts; the preview passes only its layouts.
 */
#include "QXVEnvelopeKeys.h"

#include "constants/QXVParameterNames.h"

namespace QXVEnvelopeKeys
{
QXVChannelLayout inputLayout()
{
    // Uses the same modulatable list that build() passes on, so the layout and the kind's
    // parameters cannot drift apart.
    return {{"AudioIn0", "AudioIn1"}, QXVParameterNames::modulatable(QXVParameterNames::envelope)};
}

QXVChannelLayout outputLayout()
{
    return {{"ModOut"}, {}};
}

namespace
{
QXVNodeKindConstants build()
{
    return makeNodeKindConstants(
        {"Attack", "Hold", "Decay", "Release"},
        []
        {
            return QXVStateKeyTable{
                intStateKey("EnvelopeMode", 0),
                boolStateKey("AutoTimeScalingActive", false),
                realStateKey("TimeScalingSec", 3.5),
                intStateKey("TimeScalingSynced", 22),
            };
        },
        QXVParameterNames::modulatable(QXVParameterNames::envelope), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)
} // namespace QXVEnvelopeKeys

namespace QXVPreviewNodeKeys
{
QXVChannelLayout inputLayout()
{
    return {};
}

QXVChannelLayout outputLayout()
{
    return {{"Output0", "Output1"}, {}};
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
} // namespace QXVPreviewNodeKeys
