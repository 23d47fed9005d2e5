#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of the phaser effect: passes channels 0 and 1 through.
class QXVPardunePhaserNode final : public QXVNodeStub<7, QXVStubOutput::passStereo>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
