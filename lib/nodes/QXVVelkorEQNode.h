#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of the EQ effect: passes channels 0 and 1 through.
class QXVVelkorEQNode final : public QXVNodeStub<11, QXVStubOutput::passStereo>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
