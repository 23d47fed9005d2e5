#pragma once

// Installs the process-wide handler that writes a CRASH banner to the session
// log when the process dies from a fatal signal. Installing twice is harmless.
void installCrashHandler();
bool isCrashHandlerInstalled();
