#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of a slot's morphing LFO: its output is silent.
class QXVSynthMorphingLFONode final : public QXVNodeStub<17, QXVStubOutput::silence>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
