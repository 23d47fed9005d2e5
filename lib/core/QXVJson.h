#pragma once

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <utility>

// A JSON object of properties handed to the analytics manager. A later pair
// with the same key replaces the earlier value.
struct QXVJsonWrap
{
    QXVJsonWrap() = default;
    QXVJsonWrap(std::initializer_list<std::pair<std::string, nlohmann::json>> pairs)
    {
        for (const auto& [key, value] : pairs)
            json[key] = value;
    }

    nlohmann::json json = nlohmann::json::object();
};

namespace qxv::json
{
// Longest logged text before it is cut, in characters.
constexpr int maxLoggedCharacters = 4096;
// Deepest nesting shown when a value is written to the log.
constexpr int maxLoggedDepth = 64;

// True for keys whose values must never reach the log.
bool isSensitiveKey(const std::string& key);

// The value serialised with an indent of 2, sensitive members redacted,
// nesting beyond maxLoggedDepth replaced, the text capped.
juce::String describeForLog(const nlohmann::json& value);

// Raw (possibly malformed) JSON text with sensitive values and bearer tokens
// redacted and the text capped.
juce::String redactTextForLog(const juce::String& text);

// Cuts a text to maxLoggedCharacters, noting the original size in bytes.
juce::String capForLog(const juce::String& text);
} // namespace qxv::json
