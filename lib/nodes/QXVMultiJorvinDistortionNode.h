#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of the distortion effect: passes channels 0 and 1 through.
class QXVMultiJorvinDistortionNode final : public QXVNodeStub<6, QXVStubOutput::passStereo>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
