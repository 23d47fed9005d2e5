#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// The decoded pictures of embedded image files (and of a few files on disk), kept per file while an editor
// is open. Unlike the framework's image cache it runs no timer: that cache's
// purge timer, still running when the framework shuts down with a plug-in's
// last wrapper (on a host thread that holds no message lock), asserts there.
// Message thread only.
namespace QXVEmbeddedImages
{
// The picture of the image file at that address (decoded on first request;
// invalid for data that is no image).
juce::Image get(const void* data, size_t size);
inline juce::Image get(const void* data, int size)
{
    return get(data, size > 0 ? static_cast<size_t>(size) : size_t{0});
}
// The picture of an image file on disk, decoded again when the file changed;
// the 64 requested last are kept.
juce::Image getFromFile(const juce::File& file);
static constexpr int keptFiles = 64;
// Lets every kept picture go (the last editor closing).
void clear();
// How many are kept (tests).
int size();
} // namespace QXVEmbeddedImages
