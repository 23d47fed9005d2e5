#pragma once

#include "constants/QXVNodeKindConstants.h"

// The synth engine node (QXVTessalyNode, module 52).
QXV_DECLARE_NODE_KIND_GROUP(QXVSynthKeys)

// The synth's output node (QXVTessalyOutputNode, module 172).
QXV_DECLARE_NODE_KIND_GROUP(QXVSynthOutputKeys)
