/*
 * Sizes the stereo ring and falls back to the built-in one-frame storage whenever no heap block is
 * held.
 */
#include "QXVStereoDelayLine.h"

#include <algorithm>

QXVStereoDelayLine::QXVStereoDelayLine() noexcept = default;

void QXVStereoDelayLine::allocate(int newLength)
{
    newLength = std::max(1, newLength);
    if (newLength != length || (storage == nullptr && newLength > 1))
    {
        // The fallback is put in place before calloc is tried, so a failed allocation still leaves
        // valid pointers and a matching length.
        storage.reset();
        samples = fallback.data();
        length = 1;
        fallback.fill(0.0f);
        if (newLength > 1)
        {
            auto* block = static_cast<float*>(std::calloc(2 * static_cast<size_t>(newLength), sizeof(float)));
            if (block != nullptr)
            {
                storage.reset(block);
                samples = block;
                length = newLength;
            }
        }
    }
    // With an unchanged length the old samples stay in memory, hidden by the zeroed count.
    clearAndRewind();
}
