#pragma once

#include "constants/QXVNodeKindConstants.h"

// The envelope node (QXVADSRNode: the amp envelope, module 7, and the slot
// envelopes, modules 8 + 4j).
QXV_DECLARE_NODE_KIND_GROUP(QXVEnvelopeKeys)

// The audio preview node (module 173): channel maps only.
QXV_DECLARE_NODE_KIND_GROUP(QXVPreviewNodeKeys)
