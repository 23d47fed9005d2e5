#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of the flanger effect: passes channels 0 and 1 through.
class QXVSarnetFlangerNode final : public QXVNodeStub<5, QXVStubOutput::passStereo>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
