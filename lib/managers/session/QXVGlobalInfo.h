#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <optional>

// The user's machine-wide settings, kept in the tree "GLOBAL_INFO" and in the
// file "global.settings" of the product's support folder.
class QXVGlobalInfoInterface
{
public:
    virtual ~QXVGlobalInfoInterface() = default;
    virtual void load() = 0;
    virtual void save() = 0;
    virtual juce::var getProperty(const juce::Identifier& name, const juce::var& defaultValue) const = 0;
    virtual bool isPointingToStaging() const = 0;
    virtual void setProperty(const juce::Identifier& name, const juce::var& value) = 0;
    virtual void setPropertyIfAbsent(const juce::Identifier& name, const juce::var& value) = 0;
    virtual juce::ValueTree& getValueTree() = 0;
    virtual double getFramePeriodMs() const = 0;
    virtual double getFrameRate() const = 0;
    virtual bool isDevFeaturesMode() const = 0;
    virtual bool hasDevFeature(const juce::String& name) const = 0;
    virtual bool getDevFeature(const juce::String& name) const = 0;
    virtual void setDevFeature(const juce::String& name, bool value) = 0;
    virtual juce::File getSettingsFile() const = 0;
};

class QXVSharedGlobalSettings;

// Every instance of a process works on one settings tree, read from the file
// when the first instance is made (message thread). Each change of a value is
// written back at once through a temporary file, so another process that
// writes later wins. A file that cannot be parsed is kept beside the new one
// as "global.settings.bak".
//
// Any thread may read and set values; one lock guards the tree and the file.
// A value set on the message thread goes into the tree at once (its listeners
// run there) and the file is written. A value set on another thread reads back
// at once everywhere; the tree, its listeners and the file follow on the
// message thread (a post that finds the store gone is dropped; values still
// waiting when the store goes are written with it). The tree itself
// (getValueTree) is for reading and listening on the message thread only;
// values are changed through setProperty.
class QXVGlobalInfo : public QXVGlobalInfoInterface, public QXVProcessorAccess
{
public:
    explicit QXVGlobalInfo(QXVProcessorInterface* processorInterface);
    ~QXVGlobalInfo() override;

    // Reads the file again into the shared tree.
    void load() override;
    void save() override;
    juce::var getProperty(const juce::Identifier& name, const juce::var& defaultValue) const override;
    bool isPointingToStaging() const override;
    void setProperty(const juce::Identifier& name, const juce::var& value) override;
    void setPropertyIfAbsent(const juce::Identifier& name, const juce::var& value) override;
    juce::ValueTree& getValueTree() override;
    double getFramePeriodMs() const override;
    double getFrameRate() const override;
    bool isDevFeaturesMode() const override;
    bool hasDevFeature(const juce::String& name) const override;
    bool getDevFeature(const juce::String& name) const override;
    void setDevFeature(const juce::String& name, bool value) override;
    juce::File getSettingsFile() const override;

    // The same as getFramePeriodMs; the name the component base uses.
    double getFrameIntervalMs() const { return getFramePeriodMs(); }

    // Values read by the rules for outside input: a stored text that is no
    // number gives the default.
    bool getBool(const juce::Identifier& name, bool defaultValue) const;
    int getInt(const juce::Identifier& name, int defaultValue) const;

    // "LOG_LEVEL" limited to 0 .. 4 (2 when absent or no number).
    int getLogLevel() const;

    // "EDITOR_SCALE_FACTOR" limited to 0.5 .. 2; nothing when absent, no number,
    // non-finite or not positive.
    std::optional<double> getEditorScaleFactor() const;
    // Stores the scale (limited as above; an unusable one is ignored) and writes
    // the file at most twice a second: a write falling sooner is deferred.
    void storeEditorScaleFactor(double scale);
    static constexpr int minScaleWriteIntervalMs = 500;
    // Whether a deferred write is waiting.
    bool hasDeferredWrite() const;

    // Why the last write of the file failed ("a folder stands where the file
    // belongs", "no write access", ...); empty once a write succeeded. A failed
    // write is tried once, without waiting, and logged once while its cause
    // lasts: the settings stay in memory meanwhile.
    juce::String getWriteProblem() const;

private:
    juce::SharedResourcePointer<QXVSharedGlobalSettings> shared;
};
