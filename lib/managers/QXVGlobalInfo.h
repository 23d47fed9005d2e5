#pragma once

#include "processor/QXVProcessorAccess.h"

#include <juce_data_structures/juce_data_structures.h>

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

class QXVGlobalInfo : public QXVGlobalInfoInterface, public QXVProcessorAccess, private juce::ValueTree::Listener
{
public:
    explicit QXVGlobalInfo(QXVProcessorInterface* processorInterface);
    ~QXVGlobalInfo() override;

    void load() override;
    void save() override;
    juce::var getProperty(const juce::Identifier& name, const juce::var& defaultValue) const override;
    bool isPointingToStaging() const override;
    void setProperty(const juce::Identifier& name, const juce::var& value) override;
    void setPropertyIfAbsent(const juce::Identifier& name, const juce::var& value) override;
    juce::ValueTree& getValueTree() override { return tree; }
    double getFramePeriodMs() const override { return framePeriodMs; }
    double getFrameRate() const override { return frameRate; }
    bool isDevFeaturesMode() const override { return devFeaturesMode; }
    bool hasDevFeature(const juce::String& name) const override;
    bool getDevFeature(const juce::String& name) const override;
    void setDevFeature(const juce::String& name, bool value) override;
    juce::File getSettingsFile() const override;

    // The same as getFramePeriodMs; the name the component base uses.
    double getFrameIntervalMs() const { return framePeriodMs; }

    // Reads "global.settings" into the tree (the name the managers use).
    void loadFromFile() { load(); }

private:
    void valueTreePropertyChanged(juce::ValueTree& changed, const juce::Identifier& property) override;
    void updateFrameRate();

    juce::ValueTree tree{"GLOBAL_INFO"};
    double frameRate = 60.0;
    double framePeriodMs = 1000.0 / 60.0;
    bool devFeaturesMode = false;
};
