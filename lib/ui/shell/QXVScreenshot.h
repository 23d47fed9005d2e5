#pragma once

#include <juce_graphics/juce_graphics.h>

// Screenshots of the editor as PNG files beside the user's own files: a new
// file every time, never one written over or removed.
namespace QXVScreenshot
{
// "Tessaly 19 Dec 2026 4:05:09pm.png" for that local time.
juce::String fileNameFor(juce::Time time);

// The user's desktop folder, or the home folder when there is none.
juce::File defaultFolder();

// Writes the image as a PNG into the folder under the name, or under
// "<name> (2)", "<name> (3)" … when a file of that name exists. The image is
// written to a hidden temporary file in the folder first and then linked
// into place under a name that is still free, so a half-written or failed
// file is never left and no existing file is touched. The file written, or
// nothing.
juce::File writePng(const juce::Image& image, const juce::File& folder, const juce::String& fileName);
} // namespace QXVScreenshot
