#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of the chorus effect: passes channels 0 and 1 through.
class QXVTarvoChorusNode final : public QXVNodeStub<4, QXVStubOutput::passStereo>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
