#pragma once

#include "nodes/QXVNodeStub.h"

// Stand-in of a macro (modules 3 to 6): its name in "MacroName"; its output is silent.
class QXVMacroNode final : public QXVNodeStub<16, QXVStubOutput::silence>
{
public:
    using QXVNodeStub::QXVNodeStub;
};
