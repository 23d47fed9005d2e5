/*
 * Answers the host's standard questions with constants and leaves the audio, editor and state
 * functions to a derived class, so the class stays abstract. Bus layouts and parameter IDs are the
 * answers that are computed. The same object also serves as the VST3 extension object, which is
 * why it inherits both interfaces.
 */
#pragma once

#include "core/QXVJuceCompat.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The host-facing answers of the plug-in's processor.
class QXVProcessorOverrides : public juce::AudioProcessor, public juce::VST3ClientExtensions
{
public:
    using BusesProperties = juce::AudioProcessor::BusesProperties;
    // The buses passed here fix the bus count, since canAddBus() and canRemoveBus() both refuse; a
    // host can only vary the channel sets that isBusesLayoutSupported() accepts.
    explicit QXVProcessorOverrides(const BusesProperties& buses) : juce::AudioProcessor(buses) {}
    ~QXVProcessorOverrides() override = default;

    const juce::String getName() const override { return "Tessaly"; }
    const juce::String getProgramName(int) override { return "None"; }
    // Reports one dummy program because some hosts cope badly with a count of 0. The current index
    // stays 0, and selecting or renaming a program does nothing.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    void changeProgramName(int, const juce::String&) override {}
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool supportsMPE() const override { return true; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return true; }
    bool supportsDoublePrecisionProcessing() const override { return false; }
    bool canAddBus(bool) const override { return false; }
    bool canRemoveBus(bool) const override { return false; }
    void reset() override {}
    // With null here, JUCE signals a host bypass by calling processBlockBypassed() instead of
    // processBlock().
    juce::AudioProcessorParameter* getBypassParameter() const override { return nullptr; }

    using juce::AudioProcessor::processBlock;
    // Leaves the buffer untouched; hosts are told through supportsDoublePrecisionProcessing() to
    // use the float version. The using line above keeps the base class overloads visible, which
    // this declaration would otherwise hide.
    void processBlock(juce::AudioBuffer<double>&, juce::MidiBuffer&) override {}

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // The base function is marked deprecated, so overriding it would warn; the matching end macro
    // must follow directly to keep other warnings active.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    juce::String getParameterID(int index) override;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    // The framework asks for this object's VST3 part (a dynamic cast in 7.x).
    juce::VST3ClientExtensions* getVST3ClientExtensions() QXV_JUCE8_OVERRIDE { return this; }

    // VST3ClientExtensions
    int32_t queryIEditController(const Steinberg::TUID, void** obj) override;
    int32_t queryIAudioProcessor(const Steinberg::TUID, void** obj) override;
    // The host's pointers are ignored here and below, so no reference is kept that would need
    // releasing.
    void setIComponentHandler(Steinberg::FUnknown*) override {}
    void setIHostApplication(Steinberg::FUnknown*) override {}
    // The one input bus is a side-chain (auxiliary) bus.
    bool getPluginHasMainInput() const override { return false; }

    // The AAX form of a parameter ID: reversed, cut to its first 31 characters.
    static juce::String toAaxParameterId(const juce::String& identifier);
};
