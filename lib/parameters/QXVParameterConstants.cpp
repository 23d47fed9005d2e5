#include "QXVParameterConstants.h"

#include "constants/QXVSharedConstants.h"
#include "parameters/QXVChannelLookup.h"
#include "parameters/QXVParameterLayout.h"

void initParameterConstants()
{
    initSharedConstants();

    // Where each parameter sits, from the node kinds' groups.
    QXVParameterLayouts::find(0);

    registerSharedChannelMaps();
}

namespace
{
// Builds the parameter layer's constants while the library loads, before any entry point runs.
struct ParameterConstantsAtLoad
{
    ParameterConstantsAtLoad() { initParameterConstants(); }
};

const ParameterConstantsAtLoad parameterConstantsAtLoad;
} // namespace
