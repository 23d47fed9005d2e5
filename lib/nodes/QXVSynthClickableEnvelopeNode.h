#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of a slot's drawn curve: its output is silent.
class QXVSynthClickableEnvelopeNode final : public QXVNodeStub<13, QXVStubOutput::silence>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
