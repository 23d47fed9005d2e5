#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Names of content and of saved state: the default wavetable, which an empty
// wavetable oscillator names; the files of a content pack; the database's
// tables; the sections of a preset state and the record of the loaded preset
// inside the plug-in state. Built once at load, never changed.
namespace QXVDefaultContent
{
// Reserved packs of the catalogue: "USER" is the user pack of each content
// kind (named "User"); the two "Embedded" packs hold the content that arrives
// inside preset files; the default wavetable pack's author.
inline constexpr char USER_PACK_UUID[] = "USER";
inline constexpr char EMBEDDED_WAVETABLE_PACK_UUID[] = "3189e86b-6123-415c-bea6-ae5f532b5f69";
inline constexpr char EMBEDDED_SAMPLE_PACK_UUID[] = "1c00593f-946f-4a05-8c3d-91bc2426d617";
inline constexpr char DEFAULT_CONTENT_AUTHOR_UUID[] = "72726a5a-ed38-0000-0000-000000000000";

const juce::String& defaultWavetableName(); // "Saw Square Sine"
const juce::String& defaultWavetableUuid(); // "31731208-35fa-fce8-9d01-5be16dbc5df7"
const juce::String& defaultWavetableKey();  // "default_wavetable_saw_square_sine"

const juce::String& packDescriptionFile(); // "pack.json"
const juce::String& primaryImageFile();    // "primary_image.png"
const juce::String& previewFile();         // "preview.rz_mp3"

// The content database's 13 tables, in the order the schema builds them.
const juce::StringArray& contentDatabaseTables();

// The six sections of a preset state's "App_State", in the order they are applied.
const juce::StringArray& presetStateSectionNames();
namespace PresetSection
{
inline constexpr int nodeProperties = 0;
inline constexpr int processorGroupStates = 1;
inline constexpr int processorGroupBankStates = 2;
inline constexpr int parameters = 3;
inline constexpr int globalProperties = 4;
inline constexpr int connections = 5;
} // namespace PresetSection

// The plug-in state's record of the loaded preset: its tag and its attributes.
const juce::String& presetRecordTag(); // "session_preset_meta"
struct PresetRecordAttributes
{
    juce::String path; // "preset_file_path"
    juce::String pack; // "preset_file_pack"
    juce::String name; // "preset_file_name"
    juce::String uid;  // "preset_file_uid"
};
const PresetRecordAttributes& presetRecordAttributes();

int constructionCount();
} // namespace QXVDefaultContent
