#pragma once

#include <juce_graphics/juce_graphics.h>

// The vertical fill under the editor's curves (envelopes, curve and follower
// displays, the chorus and compressor pictures): violet from alpha 0x8c at
// `top` through 0x26 at 0.33 to transparent from 0.54 on. Any thread.
juce::ColourGradient makeDisplayFillGradient(juce::Point<int> top, juce::Point<int> bottom);
