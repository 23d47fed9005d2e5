#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of the shifter effect (sidechain on inputs 2 and 3): passes channels 0 and 1 through.
class QXVGraddoShifterNode final : public QXVNodeStub<9, QXVStubOutput::passStereo>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
