// tessaly_host_realtime: drives a built plug-in the way a strict host does and
// fails when the plug-in makes any heap call inside its process entry.
//
//   tessaly_host_realtime vst3 <Tessaly.vst3> [--quick]
//   tessaly_host_realtime vst2 <Tessaly.so> [--quick]
//
// Every case (44.1, 48 and 96 kHz; blocks of 1, 64, 512, 4096 samples and of
// varying length; sidechain on and off) follows a warm-up second and sends MIDI
// in every block, automates 20 parameters and plays, stops and moves the
// transport. A self-check first proves that allocations made inside the module
// reach the counter.

#include "HeapCounter.h"
#include "IsolatedFolders.h"
#include "RealtimeCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "vst3") != 0 && std::strcmp(argv[1], "vst2") != 0))
    {
        std::fprintf(stderr,
                     "usage: tessaly_host_realtime vst3 <Tessaly.vst3> | vst2 <Tessaly.so> [--quick]\n");
        return 2;
    }
    RealtimeCheckOptions options;
    for (int i = 3; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") == 0)
        {
            options.warmUpSeconds = 0.1;
            options.countedSeconds = 0.05;
            options.minBlocks = 10;
            options.maxBlocks = 200;
        }

    if (!heapcounter::replacementsActive())
    {
        std::fprintf(stderr, "FAIL the heap-call replacements are not in force\n");
        return 1;
    }

    // The plug-in writes its settings and log into folders of this run only.
    const auto root = tessaly::isolation::makePrivateFolder("tessaly-host-realtime");
    tessaly::isolation::useFoldersBelow(root);

    const bool vst3 = std::strcmp(argv[1], "vst3") == 0;
    const auto report =
        vst3 ? runVst3RealtimeCheck(argv[2], options) : runVst2RealtimeCheck(argv[2], options);
    if (std::getenv("TESSALY_KEEP_TEST_FILES") == nullptr)
        root.deleteRecursively();

    std::printf("%s self-check: %s\n", report.selfCheckPassed ? "ok  " : "FAIL",
                report.selfCheckDetail.c_str());
    for (const auto& line : report.lines)
        std::printf("%s\n", line.c_str());
    if (!report.error.empty())
        std::printf("FAIL %s\n", report.error.c_str());
    std::printf("%s: %d of %d cases without heap calls\n", report.passed() ? "PASSED" : "FAILED",
                report.cases - report.failedCases, report.cases);
    std::fflush(stdout);
    return report.passed() ? 0 : 1;
}
