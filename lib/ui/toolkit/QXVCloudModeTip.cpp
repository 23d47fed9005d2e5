/*
 * Chooses between the stock help text and one with its last paragraph replaced, by whether a
 * server is set; without a processor interface that check receives null settings.
 */
#include "QXVCloudModeTip.h"

#include "constants/QXVHelpTexts.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVProcessorInterface.h"

juce::String cloudModeTip(QXVProcessorInterface* processorInterface)
{
    const auto& text = QXVHelpTexts::browserFilters().cloudMode;
    auto* settings = processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr;
    if (QXVSiteLinks::isServerSet(settings))
        return text;
    // A text without a blank line is kept whole.
    return text.upToLastOccurrenceOf("\n\n", false, false) +
           "\n\nNo server is set, so the online library cannot be reached: Explore shows the content stored "
           "on your computer.";
}
