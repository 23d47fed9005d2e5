#pragma once

#include <juce_core/juce_core.h>

// Keys of a node's level table: the peak of its left and right input after the
// input gain and of its output after the limiter (texts, compared by content).
struct QXVLevelKeys
{
    juce::String inputLeft;   // "INPUT_AMP_LEFT"
    juce::String inputRight;  // "INPUT_AMP_RIGHT"
    juce::String outputLeft;  // "OUTPUT_AMP_LEFT"
    juce::String outputRight; // "OUTPUT_AMP_RIGHT"
};
const QXVLevelKeys& levelKeys();

// The maker's other products, for which no update check is started.
const juce::StringArray& noUpdateCheckProducts();

// Whether the update check may start for a product of this name: no entry of
// noUpdateCheckProducts matches it exactly (case-sensitive).
bool isUpdateCheckedProduct(const juce::String& productName);

// Builds the constants above (at load, from initSharedConstants).
void initTopBarConstants();
