#pragma once

// Builds the constants of the engine's node kinds, the editor's view-state
// keys and lists, the settings and session keys, the graph-state keys and the
// level keys. initSharedConstants calls it, so it runs at load.
void initUnitConstants();
