#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

// Texts from outside (database rows, files, responses) arrive as bytes.

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF) and hold no NUL byte.
bool isStorableText(std::string_view bytes) noexcept;

// The bytes as a juce::String; every ill-formed sequence becomes U+FFFD and a
// NUL byte ends the text, so any input converts without the framework's
// assertion.
juce::String stringFromUntrustedUtf8(std::string_view bytes);

// A whole text file from outside (a log, a settings or pack file a user may
// have edited): UTF-16 with its byte-order mark as the framework reads it,
// else UTF-8 without its byte-order mark, each ill-formed sequence and each
// NUL byte (zeros a crash left) becoming U+FFFD, so the text after them stays.
juce::String stringFromUntrustedFile(std::string_view bytes);
