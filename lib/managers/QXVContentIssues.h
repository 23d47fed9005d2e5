#pragma once

#include "managers/QXVIssues.h"
#include "managers/database_manager/QXVContentRecords.h"

#include <type_traits>

namespace QXVIssues
{
// Raised when a loaded state names a sample or wavetable that is neither
// installed nor in the library. A preset load clears the queued ones before
// it applies its state.
template <typename Record> class UnknownContent : public IssueBase
{
public:
    UnknownContent(QXVProcessorInterface* processorInterface, Record missing)
        : IssueBase(processorInterface), record(std::move(missing))
    {
    }

    std::vector<ButtonDescription> getButtonDescriptions() override
    {
        return {{"Dismiss", [] { return true; }}};
    }
    juce::String getTitle() override
    {
        return std::is_same_v<Record, QXVDBWavetable> ? "Unknown wavetable" : "Unknown sample";
    }
    juce::String getDescription() override { return juce::String::fromUTF8(record.name.c_str()); }
    std::string getUniqueIdentifier() override { return getTitle().toStdString() + record.uuid; }

    Record record;
};
} // namespace QXVIssues
