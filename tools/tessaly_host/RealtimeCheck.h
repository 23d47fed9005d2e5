#pragma once

#include <string>
#include <vector>

// Drives a plug-in module directly, as a strict host does on its audio thread,
// and counts every heap call the module makes inside its process entry.
struct RealtimeCheckOptions
{
    // One warm-up second of audio before each counted stretch.
    double warmUpSeconds = 1.0;
    // Audio counted per case, in seconds; at least minBlocks blocks are counted.
    double countedSeconds = 0.25;
    int minBlocks = 40;
    int maxBlocks = 3000;
};

struct RealtimeCheckReport
{
    // Set when the module could not be driven at all (not a heap-call failure).
    std::string error;
    // The counter saw a planted allocation inside the module.
    bool selfCheckPassed = false;
    std::string selfCheckDetail;
    // One line per case: "ok ..." or "FAIL ...".
    std::vector<std::string> lines;
    int failedCases = 0;
    int cases = 0;

    bool passed() const { return error.empty() && selfCheckPassed && failedCases == 0 && cases > 0; }
};

RealtimeCheckReport runVst3RealtimeCheck(const std::string& bundlePath, const RealtimeCheckOptions& options);
RealtimeCheckReport runVst2RealtimeCheck(const std::string& libraryPath, const RealtimeCheckOptions& options);
