#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of a slot's envelope follower (audio on inputs 0 and 1): its output is silent.
class QXVSynthEnvelopeFollowerNode final : public QXVNodeStub<14, QXVStubOutput::silence>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
