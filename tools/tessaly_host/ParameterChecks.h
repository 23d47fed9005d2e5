#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tessaly::host
{
// Receives one check result: whether it passed, its name and a detail.
using CheckSink = std::function<void(bool passed, const juce::String& name, const juce::String& detail)>;

// What a VST3 host sees of the plug-in's parameters, against the parameter
// table: the 1,533 table parameters in table order, then the wrapper's
// "Bypass" (the MIDI controller stand-ins the wrapper adds after them are
// counted apart); each parameter's VST3 ID, title, default and texts.
void checkVst3HostParameters(juce::AudioPluginInstance& plugin, const CheckSink& report);

// What a VST2 host sees: exactly the 1,533 table parameters, by index in table
// order; each one's name (the interface passes at most 32 characters), its
// value after loading (the table's default; the interface has no default of
// its own), the text shown for it (at most 24 bytes) and the text after the
// host moves it.
void checkVst2HostParameters(juce::AudioPluginInstance& plugin, const CheckSink& report);

// The same, reporting to anything with expect(passed, name, detail).
template <typename Reporter> CheckSink sinkFor(Reporter& reporter)
{
    return CheckSink([&reporter](bool passed, const juce::String& name, const juce::String& detail)
                     { reporter.expect(passed, name, detail); });
}
} // namespace tessaly::host
