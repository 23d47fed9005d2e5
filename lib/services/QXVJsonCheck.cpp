/*
 * Parses a text as JSON with exceptions turned off and reduces the outcome to true or false,
 * logging the reason for a false when a processor is given.
 */
#include "QXVJsonCheck.h"

#include "core/QXVJson.h"
#include "services/QXVProcessorInterface.h"

#include <nlohmann/json.hpp>

bool isValidJson(const juce::String& text, QXVProcessorInterface* processor)
{
    const std::string source = text.toStdString();
    // With exceptions off, malformed or empty text gives a discarded value instead of a throw.
    const auto parsed = nlohmann::json::parse(source, nullptr, false);

    if (parsed.is_discarded())
    {
        if (processor != nullptr)
            processor->log() << QXVLogLevel::WARN << "Attempted to parse malformed JSON string:\n"
                             << qxv::json::redactTextForLog(text);
        return false;
    }

    // Only the key's presence at the top level counts, so {"errors": []} fails too. This test must
    // precede parsed["errors"], as a const object may not be indexed by an absent key.
    if (parsed.is_object() && parsed.contains("errors"))
    {
        if (processor != nullptr)
        {
            auto stream = processor->log();
            stream << QXVLogLevel::WARN << "Parsed JSON string contained errors:\n"
                   << qxv::json::describeForLog(parsed["errors"]);
            stream.flush();
            stream << QXVLogLevel::TRACE << "Full JSON String:\n" << qxv::json::describeForLog(parsed);
        }
        return false;
    }
    return true;
}
