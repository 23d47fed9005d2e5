#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of the compressor effect: passes channels 0 and 1 through.
class QXVQuillaneCompressorNode final : public QXVNodeStub<10, QXVStubOutput::passStereo>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
