/*
 * Holds the names of default content, pack files, database tables and saved-state sections in one
 * Group and hands out references to its members. The first accessor called builds the whole Group,
 * and later calls read the same object. Two of its members are tied to code elsewhere by position:
 * the section names by the PresetSection indexes, the record attributes by the order of their
 * struct's fields.
 */
#include "QXVDefaultContent.h"

#include "constants/QXVDspUnitConstants.h"
#include "constants/QXVNodeKindConstants.h"

namespace QXVDefaultContent
{
namespace
{
QXVConstructionCounter builds;

// Members in declaration order.
struct Group
{
    juce::String defaultWavetableName{"Saw Square Sine"};
    juce::String defaultWavetableUuid{"31731208-35fa-fce8-9d01-5be16dbc5df7"};
    juce::String defaultWavetableKey{"default_wavetable_saw_square_sine"};
    juce::String packDescriptionFile{"pack.json"};
    juce::String primaryImageFile{"primary_image.png"};
    // Takes the extension from the list of mp3 content extensions, giving "preview" + ".rz_mp3".
    // That list is itself built on first call, so it is ready here whichever of the two is asked
    // for first.
    juce::String previewFile{"preview" + mp3ContentExtensions()[0]};
    juce::StringArray contentDatabaseTables{"tag",
                                            "tagging",
                                            "favorite",
                                            "preset_content",
                                            "preset_pack_author",
                                            "preset_pack",
                                            "preset",
                                            "sample_pack_author",
                                            "sample_pack",
                                            "sample",
                                            "wavetable_pack_author",
                                            "wavetable_pack",
                                            "wavetable"};
    // PresetSection's constants are positions in this list, for example parameters = 3 is
    // "Parameters". Inserting or moving a name means renumbering them.
    juce::StringArray presetStateSectionNames{
        "Node_Properties", "Processor_Group_States", "Processor_Group_Bank_States",
        "Parameters",      "Global_Properties",      "Connections"};
    juce::String presetRecordTag{"session_preset_meta"};
    // Filled by position as path, pack, name, uid. All four are strings, so swapping two would
    // compile without complaint and mix up the saved attributes.
    PresetRecordAttributes presetRecordAttributes{"preset_file_path", "preset_file_pack", "preset_file_name",
                                                  "preset_file_uid"};
};

const Group& group()
{
    // The comma expression counts the build and then constructs the Group. Both belong to the
    // initialiser of a function-local static, which runs once even when several threads arrive
    // together.
    static const Group instance = (builds.count(), Group());
    return instance;
}
} // namespace

// clang-format off
const juce::String& defaultWavetableName()                 { return group().defaultWavetableName; }
const juce::String& defaultWavetableUuid()                 { return group().defaultWavetableUuid; }
const juce::String& defaultWavetableKey()                  { return group().defaultWavetableKey; }
const juce::String& packDescriptionFile()                  { return group().packDescriptionFile; }
const juce::String& primaryImageFile()                     { return group().primaryImageFile; }
const juce::String& previewFile()                          { return group().previewFile; }
const juce::StringArray& contentDatabaseTables()           { return group().contentDatabaseTables; }
const juce::StringArray& presetStateSectionNames()         { return group().presetStateSectionNames; }
const juce::String& presetRecordTag()                      { return group().presetRecordTag; }
const PresetRecordAttributes& presetRecordAttributes()     { return group().presetRecordAttributes; }
// clang-format on

int constructionCount()
{
    // Reads the counter without calling group(), so asking for the count does not itself cause a
    // build.
    return builds.get();
}
} // namespace QXVDefaultContent
