#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

// Texts from outside (database rows, files, responses) arrive as bytes.

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF) and hold no NUL byte.
bool isStorableText(std::string_view bytes) noexcept;

// What a NUL byte in untrusted text does: end it (a field read from a row) or
// become U+FFFD like any other unusable byte (a whole file, whose text goes on).
enum class NulByte
{
    endsText,
    isReplaced
};

// The bytes as a juce::String; every ill-formed sequence becomes U+FFFD, so
// any input converts without the framework's assertion.
juce::String stringFromUntrustedUtf8(std::string_view bytes, NulByte nul = NulByte::endsText);
