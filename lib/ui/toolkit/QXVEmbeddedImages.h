#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <initializer_list>

// The decoded pictures of embedded image files (and of a few files on disk),
// kept per file for the whole process while an instance or an editor lives:
// an editor opened again draws the pictures the one before decoded. Unlike the
// framework's image cache it runs no timer: that cache's purge timer, still
// running when the framework shuts down with a plug-in's last wrapper (on a
// host thread that holds no message lock), asserts there. Safe on any thread.
namespace QXVEmbeddedImages
{
// The picture of the image file at that address (decoded on first request, or
// waited for when a prefetch decodes it; invalid for data that is no image).
juce::Image get(const void* data, size_t size);
inline juce::Image get(const void* data, int size)
{
    return get(data, size > 0 ? static_cast<size_t>(size) : size_t{0});
}
// An embedded image file to decode ahead. With a pixel size, its resampled
// copy at that size (see Resampled) is made on the same thread once decoded,
// for a view that knows the size it will draw it at before it paints.
struct Prefetch
{
    const void* data = nullptr;
    int size = 0;
    int resampledWidth = 0, resampledHeight = 0;
};
// Starts decoding those embedded files that are not kept yet, each on a
// thread of its own, so that the caller builds meanwhile; get waits for one
// still being decoded, findResampled for a resampled copy still being made.
void prefetch(std::initializer_list<Prefetch> files);
// The picture of an image file on disk, decoded again when the file changed;
// the 64 requested last are kept.
juce::Image getFromFile(const juce::File& file);
static constexpr int keptFiles = 64;

// A kept picture resampled to a pixel size, with the largest opaque part of
// it as an RGB copy (see QXVDrawnSizeImage), kept beside the picture.
struct Resampled
{
    juce::Image drawn, opaqueCopy;
    juce::Rectangle<int> opaqueArea;
};
// The resampled copy of a kept embedded picture at that size, when one was
// kept (or is being made by a prefetch: then it waits for it).
bool findResampled(const juce::Image& source, int width, int height, Resampled& out);
// Keeps a resampled copy of the picture, if it is a kept embedded one or one
// its owner never draws into again (`unchanging`: a kept shadow's render);
// the 64 kept last.
void keepResampled(const juce::Image& source, int width, int height, const Resampled& resampled,
                   bool unchanging = false);
static constexpr int keptResampled = 64;

// Lets every kept picture go.
void clear();
// How many pictures are kept (tests; the resampled copies not counted).
int size();

// One holder of the kept pictures: an instance and an editor each hold one,
// and the last to go lets the pictures go (clear), with the shadows the
// editors rendered (QXVShadowRenderer::clearKept).
class Keeper
{
public:
    Keeper();
    ~Keeper();
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;
};
} // namespace QXVEmbeddedImages
