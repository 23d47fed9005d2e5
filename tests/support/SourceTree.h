#pragma once

#include <juce_core/juce_core.h>

namespace tessaly::test
{
// The repository's root folder, as the build configured it (not taken from
// __FILE__, which compiler caches may rewrite to a relative path).
inline juce::File repositoryRoot()
{
    return juce::File(juce::String::fromUTF8(TESSALY_SOURCE_DIR));
}
} // namespace tessaly::test
