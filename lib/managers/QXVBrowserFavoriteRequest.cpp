/*
 * Tests a uuid for its hyphenated hexadecimal form, in either letter case, and writes the warning
 * for a refused one without quoting it.
 */
#include "QXVBrowserFavoriteRequest.h"

#include "services/QXVProcessorInterface.h"

namespace QXVFavoriteRequests
{
bool isWellFormedUuid(const juce::String& uuid)
{
    static constexpr int groupLengths[] = {8, 4, 4, 4, 12};
    if (uuid.length() != 36)
        return false;
    int at = 0;
    for (int group = 0; group < 5; ++group)
    {
        // One cursor walks separators and digits alike, which puts the hyphens at 8, 13, 18 and
        // 23.
        if (group > 0 && uuid[at++] != '-')
            return false;
        for (int i = 0; i < groupLengths[group]; ++i)
            if (juce::CharacterFunctions::getHexDigitValue(uuid[at++]) < 0)
                return false;
    }
    return true;
}

void logRefusedUuid(QXVProcessorInterface* processorInterface)
{
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << "Refused favourite request for a malformed uuid";
}
} // namespace QXVFavoriteRequests
