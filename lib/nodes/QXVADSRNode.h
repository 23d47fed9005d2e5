#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of an envelope (module 7 and the slot envelopes): its output is silent.
class QXVADSRNode final : public QXVNodeStub<15, QXVStubOutput::silence>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
