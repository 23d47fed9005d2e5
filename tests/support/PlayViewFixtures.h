#pragma once

#include "constants/QXVMessageNames.h"
#include "core/QXVSupportFolders.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// Presets and packs for the play view: artwork, records in the content
// database and the loaded preset's record, as a host session leaves them.
namespace tessaly::test::playview
{
inline constexpr juce::uint32 fixtureBlue = 0xff3050c0u, fixtureOrange = 0xffe08020u;

// The two-colour cover: the left half blue, the right half orange.
inline juce::Image twoColourCover(int size = 614)
{
    juce::Image image(juce::Image::ARGB, size, size, false);
    image.clear(image.getBounds(), juce::Colour(fixtureBlue));
    image.clear({size / 2, 0, size - size / 2, size}, juce::Colour(fixtureOrange));
    return image;
}

inline bool writePng(const juce::File& file, const juce::Image& image)
{
    if (!file.getParentDirectory().createDirectory())
        return false;
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream(image, stream);
}

// A pack record in the database, with its cover written where the play view
// looks for it (a factory pack's asset file, or the user pack's folder).
inline QXVDBPresetPack addPack(QXVProcessorInterface* processor, const std::string& uuid,
                               const std::string& name, bool factory, const juce::Image& cover = {})
{
    QXVDBPresetPack pack;
    pack.uuid = uuid;
    pack.name = name;
    pack.factory = factory;
    processor->getDatabaseManager()->getRecords()->upsertRecord(pack);
    if (cover.isValid())
    {
        const auto file =
            factory ? processor->getBackendContentManager()->getPresetAssetFile(juce::String(uuid), 2)
                    : getPresetsFolder().getChildFile(juce::String(name)).getChildFile("primary_image.png");
        writePng(file, cover);
    }
    return pack;
}

inline QXVDBPreset addPreset(QXVProcessorInterface* processor, const std::string& uuid,
                             const std::string& name, const std::string& packId, bool factory)
{
    QXVDBPreset preset;
    preset.uuid = uuid;
    preset.name = name;
    preset.display_name = name;
    preset.pack_id = packId;
    preset.factory = factory;
    processor->getDatabaseManager()->getRecords()->upsertRecord(preset);
    return preset;
}

// The loaded preset's record, as loading a preset writes it.
inline void setLoadedPreset(QXVProcessorInterface* processor, const juce::String& uid,
                            const juce::String& name, const juce::String& path = {},
                            const juce::String& pack = {})
{
    auto& meta = processor->getPresetManager()->getPresetMeta();
    meta.uid = uid;
    meta.name = name;
    meta.path = path;
    meta.pack = pack;
    meta.loaded = true;
}

inline void announcePresetLoad(QXVProcessorInterface* processor)
{
    processor->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {}, {});
}
} // namespace tessaly::test::playview
