#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of the filter effect: passes channels 0 and 1 through.
class QXVDorrelFilterNode final : public QXVNodeStub<12, QXVStubOutput::passStereo>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
