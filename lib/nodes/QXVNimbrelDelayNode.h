#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of the delay effect: passes channels 0 and 1 through.
class QXVNimbrelDelayNode final : public QXVNodeStub<8, QXVStubOutput::passStereo>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
