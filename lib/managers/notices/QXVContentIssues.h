#pragma once

#include "QXVIssues.h"
#include "managers/records/QXVContentRecords.h"

#include <memory>
#include <type_traits>

namespace QXVIssues
{
// Raised for a sample or wavetable that neither the library, nor the
// back-end, nor the loaded preset holds, or a preset the back-end does not
// know. "Locate file" lets the user pick a file (audio, or a preset file),
// which is added to the library as user content (on a job of the import
// pool) and handed on with dispatchMessage, and the issue goes. For a sample
// or wavetable the loaded preset is saved again to refer to it; a located
// preset leaves the loaded preset alone. A preset load clears the queued
// ones before it applies its state.
template <typename Record> class UnknownContent : public IssueBase
{
public:
    UnknownContent(QXVProcessorInterface* processorInterface, const juce::String& contentName,
                   const juce::String& contentUuid)
        : IssueBase(processorInterface), name(contentName), uuid(contentUuid)
    {
    }

    UnknownContent(QXVProcessorInterface* processorInterface, const Record& missing)
        : UnknownContent(processorInterface, juce::String::fromUTF8(missing.name.c_str()),
                         juce::String::fromUTF8(missing.uuid.c_str()))
    {
    }
    ~UnknownContent() override;

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override
    {
        return std::is_same_v<Record, QXVDBWavetable> ? "Wavetable not found"
               : std::is_same_v<Record, QXVDBPreset>  ? "Tessaly Preset not found"
                                                      : "Sample not found";
    }
    juce::String getDescription() override
    {
        return std::is_same_v<Record, QXVDBPreset> ? name + ".xml" : name;
    }
    std::string getUniqueIdentifier() override
    {
        return ("UNKNOWN_CONTENT_" + name + "_" + uuid).toStdString();
    }

    // What "Locate file" does with the chosen file (the empty file when the
    // user cancelled): an existing file with a registered audio format (for
    // a preset, any existing file; one without a Meta uuid is refused there)
    // is added on the import pool; nothing happens otherwise. Message thread.
    void fileChosen(const juce::File& chosen);

    juce::String name;
    juce::String uuid;

private:
    void locate();
    void _addLocatedPreset(const juce::File& chosen);

    std::unique_ptr<juce::FileChooser> chooser;
};

extern template class UnknownContent<QXVDBWavetable>;
extern template class UnknownContent<QXVDBSample>;
extern template class UnknownContent<QXVDBPreset>;
} // namespace QXVIssues
