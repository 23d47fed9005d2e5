#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of a stereo send (the rack's and the slots' inputs and outputs, the empty effect): passes channels
// 0 and 1 through.
class QXVStereoSendNode final : public QXVNodeStub<2, QXVStubOutput::passStereo>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
