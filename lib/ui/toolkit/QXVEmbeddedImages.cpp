#include "QXVEmbeddedImages.h"

#include <map>
#include <utility>
#include <vector>

namespace
{
std::map<std::pair<const void*, size_t>, juce::Image>& kept()
{
    static std::map<std::pair<const void*, size_t>, juce::Image> images;
    return images;
}
struct FilePicture
{
    juce::String path;
    juce::int64 modified = 0;
    juce::Image image;
};

std::vector<FilePicture>& filesKept()
{
    static std::vector<FilePicture> files; // the last requested at the back
    return files;
}
} // namespace

juce::Image QXVEmbeddedImages::getFromFile(const juce::File& file)
{
    auto& files = filesKept();
    const auto path = file.getFullPathName();
    const auto modified = file.getLastModificationTime().toMilliseconds();
    for (auto it = files.begin(); it != files.end(); ++it)
        if (it->path == path)
        {
            if (it->modified == modified)
            {
                auto entry = std::move(*it);
                files.erase(it);
                files.push_back(std::move(entry));
                return files.back().image;
            }
            files.erase(it);
            break;
        }
    auto image = juce::ImageFileFormat::loadFrom(file);
    if (!image.isValid())
        return image;
    files.push_back({path, modified, image});
    if (files.size() > static_cast<size_t>(QXVEmbeddedImages::keptFiles))
        files.erase(files.begin());
    return image;
}

juce::Image QXVEmbeddedImages::get(const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    auto& images = kept();
    const auto key = std::make_pair(data, size);
    if (const auto found = images.find(key); found != images.end())
        return found->second;
    auto image = juce::ImageFileFormat::loadFrom(data, size);
    if (image.isValid())
        images.emplace(key, image);
    return image;
}

void QXVEmbeddedImages::clear()
{
    kept().clear();
    filesKept().clear();
}

int QXVEmbeddedImages::size()
{
    return static_cast<int>(kept().size() + filesKept().size());
}
