#pragma once

// The cost report (`tessaly_host cost <plug-in> [<plug-in to compare>] [--seconds=N]
// [--notes=A,B,..] [--state=FILE]`):
// for each plug-in, loaded as a host loads it (a .vst3 bundle through VST3
// hosting, anything else through VST2 hosting) at 48 kHz in 512-sample
// blocks, the render thread's CPU time per second of audio for 0, 1, 8 and 16
// held notes (median of five runs), and the resident memory of 1 and 4
// prepared instances; with a second plug-in, each figure's ratio to it. A
// state file (a host blob, or the XML inside one) is given to each instance of
// the first plug-in after its prepare.
// Returns the process exit code.
int runCostReport(int argc, char** argv);

// The live cost (`tessaly_host live-cost <plug-in> [--seconds=N] [--notes=N]
// [--editor=none|shown|hidden|window] [--page=engine|effects|browser|play]
// [--state=FILE] [--polling-pump]`):
// one instance renders in real time on a thread of its own while the message
// loop runs, with the editor closed, shown in a window, or shown and then
// hidden, or the host's window alone shown and hidden; prints the CPU and the
// wakeups per second of the render thread, the message thread and each
// other thread (the host's told from the plug-in's), and the CPU of the X
// server of $DISPLAY. Returns the exit code.
int runLiveCost(int argc, char** argv);
