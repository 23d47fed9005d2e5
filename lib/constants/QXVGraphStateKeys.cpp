/*
 * Keeps the graph and project state names as one set of identifiers, built on the first call.
 */
#include "QXVGraphStateKeys.h"

#include "constants/QXVNodeKindConstants.h"

const QXVGraphStateKeys& graphStateKeys()
{
    // Filled by position, so this order must match the members' order in the struct.
    static const QXVGraphStateKeys keys{
        makeConstantKey("Connection"),          makeConstantKey("SourceNode"),
        makeConstantKey("SourceChannel"),       makeConstantKey("DestinationNode"),
        makeConstantKey("DestinationChannel"),  makeConstantKey("CLOUD_SEARCH_MODE_ACTIVE"),
        makeConstantKey("OversamplingFactor"),  makeConstantKey("InternalBlockSize"),
        makeConstantKey("PROCESSOR_PROFILING"),
    };
    return keys;
}

void initGraphStateKeys()
{
    graphStateKeys();
}
