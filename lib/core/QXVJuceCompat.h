#pragma once

// The one place where differences between the framework version we build
// against (7.0.5) and the one the product targets (8.x) are absorbed.

#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_MAJOR_VERSION >= 8
#define QXV_JUCE8_OVERRIDE override
#else
#define QXV_JUCE8_OVERRIDE
#endif

namespace qxv::compat
{
// Name of the framework version, as printed in the session log banner.
inline juce::String frameworkVersionText()
{
    return juce::SystemStats::getJUCEVersion();
}
} // namespace qxv::compat
