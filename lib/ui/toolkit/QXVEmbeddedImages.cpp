/*
 * Decoded pictures are kept in one process-wide store behind one lock: embedded ones by address
 * and size, disk files by path and modification time, and resampled copies by the pixel data they
 * came from. get and getFromFile return a kept picture or decode it; prefetch starts that work on
 * other threads, and get and findResampled wait for it instead of repeating it. Decoding, waiting
 * and letting a prefetched entry go take place outside the lock, because the prefetch threads need
 * that lock to finish. The last Keeper to go empties the store.
 */
#include "QXVEmbeddedImages.h"

#include "ui/toolkit/QXVDrawnSizeImage.h"
#include "ui/toolkit/QXVShadowRenderer.h"

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
using Key = std::pair<const void*, size_t>;

// An entry is ready once pending is no longer valid. A prefetch whose decode failed leaves pending
// valid beside an invalid image, until a get for it removes the entry.
struct Embedded
{
    juce::Image image;
    std::shared_future<juce::Image> pending; // valid while a prefetch decodes it
    // A prefetch's thread (decode, then the resampled copy at that size when
    // one was asked for): letting the entry go waits for it.
    std::shared_future<void> job;
    int resampledWidth = 0, resampledHeight = 0;
};

struct FilePicture
{
    juce::String path;
    juce::int64 modified = 0;
    juce::Image image;
};

struct ResampledEntry
{
    juce::Image source; // held, so that its pixel data is not another's later
    int width = 0, height = 0;
    QXVEmbeddedImages::Resampled resampled;
};

// The members below the lock are read and written only with it held.
struct Store
{
    std::mutex lock;
    std::map<Key, Embedded> images;
    std::vector<FilePicture> files;        // the last requested at the back
    std::vector<ResampledEntry> resampled; // the last requested at the back
    int keepers = 0;
};

Store& store()
{
    static Store s;
    return s;
}

juce::Image decode(const void* data, size_t size)
{
    return juce::ImageFileFormat::loadFrom(data, size);
}

// Called with the lock held. The null test matters: an entry still being decoded has no pixel data
// either, so an invalid image would pass as kept.
bool isKeptLocked(Store& s, const juce::Image& image)
{
    const auto* pixels = image.getPixelData();
    if (pixels == nullptr)
        return false;
    return std::any_of(s.images.begin(), s.images.end(),
                       [pixels](const auto& entry) { return entry.second.image.getPixelData() == pixels; });
}
} // namespace

juce::Image QXVEmbeddedImages::getFromFile(const juce::File& file)
{
    auto& s = store();
    const auto path = file.getFullPathName();
    // Read before the decode, so a file written meanwhile has another time at the next request and
    // is decoded again.
    const auto modified = file.getLastModificationTime().toMilliseconds();
    {
        const std::lock_guard<std::mutex> held(s.lock);
        auto& files = s.files;
        for (auto it = files.begin(); it != files.end(); ++it)
            if (it->path == path)
            {
                if (it->modified == modified)
                {
                    // A hit moves to the back, which keeps the front entry the one to drop.
                    auto entry = std::move(*it);
                    files.erase(it);
                    files.push_back(std::move(entry));
                    return files.back().image;
                }
                files.erase(it);
                break;
            }
    }
    auto image = juce::ImageFileFormat::loadFrom(file);
    // Nothing is kept for a file that cannot be decoded, so each request tries it again.
    if (!image.isValid())
        return image;
    const std::lock_guard<std::mutex> held(s.lock);
    auto& files = s.files;
    // Another thread may have decoded the same path while the lock was free; its entry is removed
    // so that a path is listed once.
    files.erase(std::remove_if(files.begin(), files.end(), [&](const auto& f) { return f.path == path; }),
                files.end());
    files.push_back({path, modified, image});
    if (files.size() > static_cast<size_t>(keptFiles))
        files.erase(files.begin());
    return image;
}

juce::Image QXVEmbeddedImages::get(const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    auto& s = store();
    const Key key(data, size);
    std::shared_future<juce::Image> pending;
    {
        const std::lock_guard<std::mutex> held(s.lock);
        if (const auto found = s.images.find(key); found != s.images.end())
        {
            if (!found->second.pending.valid())
                return found->second.image;
            pending = found->second.pending;
        }
    }
    // Waits or decodes with the lock free, so other pictures can be requested meanwhile.
    auto image = pending.valid() ? pending.get() : decode(data, size);
    // Declared before the lock guard, so it is destroyed after the lock is released.
    decltype(s.images)::node_type dropped; // let go outside the lock (its job is waited for)
    const std::lock_guard<std::mutex> held(s.lock);
    const auto found = s.images.find(key);
    if (found != s.images.end() && !found->second.pending.valid())
        return found->second.image; // decoded by another meanwhile
    if (!image.isValid())
    {
        if (found != s.images.end())
            dropped = s.images.extract(found);
        return image;
    }
    auto& entry = s.images[key];
    entry.image = image;
    entry.pending = {};
    return image;
}

namespace
{
// A prefetch's thread: the decode (handed to those waiting for it and kept),
// then the resampled copy when a size was asked for.
void decodeAhead(Key key, int width, int height, const std::shared_ptr<std::promise<juce::Image>>& decoded)
{
    auto image = decode(key.first, key.second);
    // Handed over before the lock is taken, so a waiting get can return without waiting for the
    // resampling.
    decoded->set_value(image);
    if (!image.isValid())
        return;
    auto& s = store();
    {
        const std::lock_guard<std::mutex> held(s.lock);
        const auto found = s.images.find(key);
        if (found == s.images.end())
            return; // let go meanwhile
        // False when a get that waited has stored the picture first.
        if (found->second.pending.valid())
        {
            found->second.image = image;
            found->second.pending = {};
        }
    }
    if (width < 1 || height < 1)
        return;
    auto resampled = QXVDrawnSizeImage::resample(image, width, height);
    QXVEmbeddedImages::keepResampled(image, width, height, resampled);
}

bool findKeptResampledLocked(Store& s, const juce::Image& source, int width, int height,
                             QXVEmbeddedImages::Resampled& out)
{
    auto& kept = s.resampled;
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->source.getPixelData() == source.getPixelData() && it->width == width && it->height == height)
        {
            // Copied out first, as the rotation puts another entry at this position. A hit on A in
            // A, B, C leaves B, C, A, so the front stays the least recently used.
            out = it->resampled;
            std::rotate(it, it + 1, kept.end());
            return true;
        }
    return false;
}
} // namespace

void QXVEmbeddedImages::prefetch(std::initializer_list<Prefetch> files)
{
    auto& s = store();
    const std::lock_guard<std::mutex> held(s.lock);
    for (const auto& file : files)
    {
        if (file.data == nullptr || file.size <= 0)
            continue;
        const Key key(file.data, static_cast<size_t>(file.size));
        // Also skips a file listed twice in one call. A picture that is kept already gets no
        // resampled copy from here.
        if (s.images.count(key) != 0)
            continue;
        const bool resampled = file.resampledWidth > 0 && file.resampledHeight > 0;
        // One missing dimension switches the resampling off as a whole.
        const int width = resampled ? file.resampledWidth : 0, height = resampled ? file.resampledHeight : 0;
        auto decoded = std::make_shared<std::promise<juce::Image>>();
        auto& entry = s.images[key];
        entry.pending = decoded->get_future().share();
        entry.resampledWidth = width;
        entry.resampledHeight = height;
        entry.job = std::async(std::launch::async,
                               [key, width, height, decoded] { decodeAhead(key, width, height, decoded); })
                        .share();
    }
}

bool QXVEmbeddedImages::findResampled(const juce::Image& source, int width, int height, Resampled& out)
{
    auto& s = store();
    std::shared_future<void> making;
    {
        const std::lock_guard<std::mutex> held(s.lock);
        if (findKeptResampledLocked(s, source, width, height, out))
            return true;
        const auto* pixels = source.getPixelData();
        for (const auto& [key, entry] : s.images)
            if (pixels != nullptr && entry.image.getPixelData() == pixels && entry.job.valid() &&
                entry.resampledWidth == width && entry.resampledHeight == height)
                making = entry.job;
    }
    if (!making.valid())
        return false;
    making.wait(); // a prefetch is making this very copy
    const std::lock_guard<std::mutex> held(s.lock);
    // Searched again, since the copy may have been pushed out or never kept: then the caller gets
    // false.
    return findKeptResampledLocked(s, source, width, height, out);
}

void QXVEmbeddedImages::keepResampled(const juce::Image& source, int width, int height,
                                      const Resampled& resampled, bool unchanging)
{
    auto& s = store();
    const std::lock_guard<std::mutex> held(s.lock);
    // Pictures from getFromFile are not in the map of embedded ones, so their copies are kept only
    // with unchanging set.
    if (!source.isValid() || (!unchanging && !isKeptLocked(s, source)))
        return;
    s.resampled.push_back({source, width, height, resampled});
    if (s.resampled.size() > static_cast<size_t>(keptResampled))
        s.resampled.erase(s.resampled.begin());
}

void QXVEmbeddedImages::clear()
{
    auto& s = store();
    std::map<Key, Embedded> images;
    std::vector<FilePicture> files;
    std::vector<ResampledEntry> resampled;
    {
        const std::lock_guard<std::mutex> held(s.lock);
        // Destroying the entries under the lock would hang: an entry's job is waited for, and that
        // job may need the lock to end.
        images.swap(s.images);
        files.swap(s.files);
        resampled.swap(s.resampled);
    }
    // Let go outside the lock: a decode still running is waited for here.
}

int QXVEmbeddedImages::size()
{
    auto& s = store();
    const std::lock_guard<std::mutex> held(s.lock);
    // A picture whose prefetch is still running counts already.
    return static_cast<int>(s.images.size() + s.files.size());
}

QXVEmbeddedImages::Keeper::Keeper()
{
    auto& s = store();
    const std::lock_guard<std::mutex> held(s.lock);
    ++s.keepers;
}

QXVEmbeddedImages::Keeper::~Keeper()
{
    auto& s = store();
    bool last = false;
    {
        const std::lock_guard<std::mutex> held(s.lock);
        // Decided under the lock but acted on after it, as clear takes the same lock and a thread
        // must not lock a std::mutex twice.
        last = --s.keepers == 0;
    }
    if (last)
    {
        clear();
        QXVShadowRenderer::clearKept(); // the shadows the editors rendered, kept alike
    }
}
