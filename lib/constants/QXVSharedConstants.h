#pragma once

// Builds every shared constant group in declaration order. It runs once at
// library load (a static object of its translation unit) and again from the
// processor constructor, where it does nothing new; groups are function-local
// statics, destroyed in reverse order at unload.
void initSharedConstants();
