/*
 * Blurs an 8-bit image in place by sliding a weighted window along its rows and then its columns.
 * The requested radius is first limited to the range of the two tables, which replace a division
 * per pixel by a multiplication and a shift. Both passes run the same line routine with the
 * strides swapped and share one ring buffer. Running sums carry the window from pixel to pixel, so
 * the order of the updates in the inner loop matters.
 */
#include "QXVStackBlur.h"

#include <vector>

namespace QXVStackBlur
{
// clang-format off
const std::array<std::uint16_t, maxRadius + 1> multipliers{
    512, 512, 456, 512, 328, 456, 335, 512, 405, 328, 271, 456, 388, 335, 292, 512,
    454, 405, 364, 328, 298, 271, 496, 456, 420, 388, 360, 335, 312, 292, 273, 512,
    482, 454, 428, 405, 383, 364, 345, 328, 312, 298, 284, 271, 259, 496, 475, 456,
    437, 420, 404, 388, 374, 360, 347, 335, 323, 312, 302, 292, 282, 273, 265, 512,
    497, 482, 468, 454, 441, 428, 417, 405, 394, 383, 373, 364, 354, 345, 337, 328,
    320, 312, 305, 298, 291, 284, 278, 271, 265, 259, 507, 496, 485, 475, 465, 456,
    446, 437, 428, 420, 412, 404, 396, 388, 381, 374, 367, 360, 354, 347, 341, 335,
    329, 323, 318, 312, 307, 302, 297, 292, 287, 282, 278, 273, 269, 265, 261, 512,
    505, 497, 489, 482, 475, 468, 461, 454, 447, 441, 435, 428, 422, 417, 411, 405,
    399, 394, 389, 383, 378, 373, 368, 364, 359, 354, 350, 345, 341, 337, 332, 328,
    324, 320, 316, 312, 309, 305, 301, 298, 294, 291, 287, 284, 281, 278, 274, 271,
    268, 265, 262, 259, 257, 507, 501, 496, 491, 485, 480, 475, 470, 465, 460, 456,
    451, 446, 442, 437, 433, 428, 424, 420, 416, 412, 408, 404, 400, 396, 392, 388,
    385, 381, 377, 374, 370, 367, 363, 360, 357, 354, 350, 347, 344, 341, 338, 335,
    332, 329, 326, 323, 320, 318, 315, 312, 310, 307, 304, 302, 299, 297, 294, 292,
    289, 287, 285, 282, 280, 278, 275, 273, 271, 269, 267, 265, 263, 261, 259};

// Entries pair up with the multipliers at the same index; changing one table alone changes the
// brightness of the result.
const std::array<std::uint8_t, maxRadius + 1> shifts{
     9, 11, 12, 13, 13, 14, 14, 15, 15, 15, 15, 16, 16, 16, 16, 17,
    17, 17, 17, 17, 17, 17, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19,
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 20, 20, 20,
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 21,
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 22, 22, 22, 22, 22, 22,
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22,
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 23,
    23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23,
    23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23,
    23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23,
    23, 23, 23, 23, 23, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24};
// clang-format on

int effectiveRadius(int radius) noexcept
{
    // Zero and negative radii also end up at 2, so a caller who wants no blur must not call. The
    // limits keep the radius a valid index into both tables.
    if (radius < 3)
        return minRadius;
    return radius > maxRadius ? maxRadius : radius;
}

namespace
{
// One pass along `count` lines of `length` pixels; pixel i of line n lies at
// base + n * lineStep + i * pixelStep. The stack is a ring of 2r + 1 values.
void blurLines(std::uint8_t* base, int count, int length, int lineStep, int pixelStep, int radius,
               std::vector<std::uint32_t>& stack)
{
    const int div = 2 * radius + 1;
    const int radiusPlus1 = radius + 1;
    // The weights rise from 1 at the window's ends to radius + 1 at its centre. For radius 2 they
    // are 1 2 3 2 1, 9 in total; this factor is the left half with the centre, 1 + 2 + 3 = 6.
    const std::uint32_t sumFactor = static_cast<std::uint32_t>(radiusPlus1 * (radiusPlus1 + 1) / 2);
    const std::uint64_t multiplier = multipliers[static_cast<size_t>(radius)];
    const int shift = shifts[static_cast<size_t>(radius)];
    const int last = length - 1;
    stack.assign(static_cast<size_t>(div), 0);

    for (int n = 0; n < count; ++n)
    {
        std::uint8_t* line = base + static_cast<std::ptrdiff_t>(n) * lineStep;
        const auto at = [line, pixelStep](int i) -> std::uint8_t&
        { return line[static_cast<std::ptrdiff_t>(i) * pixelStep]; };

        // Needs a length of at least 1. The window starts centred on pixel 0, with the left half
        // filled by copies of that pixel.
        const std::uint32_t first = at(0);
        std::uint32_t sumOut = static_cast<std::uint32_t>(radiusPlus1) * first;
        std::uint32_t sum = sumFactor * first;
        std::uint32_t sumIn = 0;
        for (int i = 0; i < radiusPlus1; ++i)
            stack[static_cast<size_t>(i)] = first;
        for (int i = 1; i < radiusPlus1; ++i)
        {
            // Lines shorter than the radius repeat their last pixel here.
            const std::uint32_t p = at(i < last ? i : last);
            stack[static_cast<size_t>(i + radius)] = p;
            sum += p * static_cast<std::uint32_t>(radiusPlus1 - i);
            sumIn += p;
        }

        // stackIn marks the oldest value, the next to be replaced; stackOut marks the value just
        // right of the centre, the next to become the centre.
        int stackIn = 0;
        int stackOut = radiusPlus1;
        for (int i = 0; i < length; ++i)
        {
            at(i) = static_cast<std::uint8_t>((sum * multiplier) >> shift);
            // Moving one pixel on lowers each weight in the left half and the centre by one, so
            // their plain sum is taken off before the oldest value leaves it.
            sum -= sumOut;
            sumOut -= stack[static_cast<size_t>(stackIn)];

            const int next = i + radiusPlus1;
            // Until the last pixel is written this reads ahead of the write position, so it gets
            // unblurred values; originals already overwritten are still in the ring. The read
            // after the last write affects no output.
            const std::uint32_t p = at(next < last ? next : last);
            stack[static_cast<size_t>(stackIn)] = p;
            sumIn += p;
            // The new value must be in sumIn by now: it enters with weight 1 while the rest of the
            // right half gains one.
            sum += sumIn;
            stackIn = stackIn + 1 == div ? 0 : stackIn + 1;

            // This value becomes the new centre, so it passes from the incoming sum to the
            // outgoing one.
            const std::uint32_t out = stack[static_cast<size_t>(stackOut)];
            sumOut += out;
            sumIn -= out;
            stackOut = stackOut + 1 == div ? 0 : stackOut + 1;
        }
    }
}
} // namespace

void blurSingleChannel(juce::Image& image, int radius)
{
    // The passes treat a pixel as one byte, so other formats are turned away.
    if (!image.isValid() || image.getFormat() != juce::Image::SingleChannel)
        return;
    const int r = effectiveRadius(radius);
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);
    std::vector<std::uint32_t> stack;
    blurLines(data.data, data.height, data.width, data.lineStride, data.pixelStride, r, stack);
    // With the strides swapped, each column counts as a line; this pass works on the rows'
    // results.
    blurLines(data.data, data.width, data.height, data.pixelStride, data.lineStride, r, stack);
}
} // namespace QXVStackBlur
