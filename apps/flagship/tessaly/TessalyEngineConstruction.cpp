#include "graph/QXVAudioGraphManager.h"

// Builds the fixed engine graph. The engine's modules are not part of this
// build yet, so the graph starts empty and renders silence.
void QXVAudioGraphManager::_buildEngineGraph() {}
