#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of the reverb effect: passes channels 0 and 1 through.
class QXVPlenthReverbNode final : public QXVNodeStub<3, QXVStubOutput::passStereo>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
