#pragma once

#include "managers/session/QXVSiteLinks.h"

#include <vector>

namespace tessaly::test
{
// Records the programs that would be started (their argument lists) instead of
// starting them, while it lives.
class RecordedStarts
{
public:
    RecordedStarts()
    {
        previous = QXVSiteLinks::setProgramStarterForTesting(
            [this](const juce::StringArray& arguments)
            {
                starts.push_back(arguments);
                return true;
            });
    }
    ~RecordedStarts() { QXVSiteLinks::setProgramStarterForTesting(std::move(previous)); }
    RecordedStarts(const RecordedStarts&) = delete;
    RecordedStarts& operator=(const RecordedStarts&) = delete;

    std::vector<juce::StringArray> starts;

private:
    QXVSiteLinks::ProgramStarter previous;
};
} // namespace tessaly::test
