/*
 * Supplies the GraphQL texts that ask for one item by its id, and the JSON that carries that id.
 * Each text declares one required variable, $id, and variablesFor writes an object with the same
 * key, so the two must keep that name in common. The top-level field of a text is also the key
 * under which the answer holds its object, so renaming it moves the place where readers have to
 * look.
 */
#include "QXVBrowserDetailRequest.h"

#include <nlohmann/json.hpp>

namespace QXVContentDetailQueries
{
// The texts begin with a line feed and end with the last brace.
const juce::String& sampleQuery()
{
    // Built on the first call, which C++ makes thread-safe, and kept until the program ends, so
    // the returned reference stays valid. The raw literal keeps its line feeds and indentation as
    // part of the text.
    static const juce::String text(R"q(
query($id: ID!) {
    sample(id: $id) {
        id
        name
        displayName
        bpm
        keyRoot
        keyMode
        thumbnailLevels
        downloadUrlWav
        downloadUrlMp3
        wavEtag
        mp3Etag
        credited
        favorited
        recentlyPublished
        tags {
            id
            name
            type
        }
        samplePack {
            id
            name
            tagline
            description
            primaryImageUrl
            primaryImageEtag
            credited
            favorited
            contentCount
            recentlyPublished
            recentlyUpdated
            defaultContent
            tags {
                id
                name
                type
            }
            samplePackAuthor {
                id
                name
                primaryImageUrl
                primaryImageEtag
            }
        }
    }
})q");
    return text;
}

const juce::String& wavetableQuery()
{
    // The download fields are named differently from a sample's, and no tempo or key is asked for,
    // so reading code cannot be shared unchanged.
    static const juce::String text(R"q(
query($id: ID!) {
    wavetable(id: $id) {
        id
        name
        displayName
        thumbnailLevels
        wavDownload
        demoDownload
        wavEtag
        demoEtag
        credited
        favorited
        recentlyPublished
        tags {
            id
            name
            type
        }
        wavetablePack {
            id
            name
            tagline
            description
            primaryImageUrl
            primaryImageEtag
            credited
            favorited
            contentCount
            recentlyPublished
            recentlyUpdated
            defaultContent
            tags {
                id
                name
                type
            }
            wavetablePackAuthor {
                id
                name
                primaryImageUrl
                primaryImageEtag
            }
        }
    }
})q");
    return text;
}

const juce::String& presetQuery()
{
    // The samples and wavetables a preset refers to come back as bare ids; their names and files
    // need detail requests of their own.
    static const juce::String text(R"q(
query($id: ID!) {
    harlunePreset(id: $id) {
        id
        name
        displayName
        bpm
        keyRoot
        keyMode
        thumbnailLevels
        presetFileDownload
        demoDownload
        fileEtag
        demoEtag
        favorited
        recentlyPublished
        tags {
            id
            name
            type
        }
        harlunePresetPack {
            id
            name
            tagline
            description
            primaryImageUrl
            primaryImageEtag
            favorited
            contentCount
            recentlyPublished
            recentlyUpdated
            defaultContent
            tags {
                id
                name
                type
            }
            harlunePresetPackAuthor {
                id
                name
                primaryImageUrl
                primaryImageEtag
            }
        }
        samples {
            id
        }
        wavetables {
            id
        }
    }
})q");
    return text;
}

const juce::String& presetPackQuery()
{
    // Asks for contentCount but not for the presets themselves.
    static const juce::String text(R"q(
query($id: ID!) {
    harlunePresetPack(id: $id) {
        id
        name
        tagline
        description
        primaryImageUrl
        primaryImageEtag
        favorited
        contentCount
        recentlyPublished
        recentlyUpdated
        websiteUrl
        defaultContent
        tags {
            id
            name
            type
        }
        harlunePresetPackAuthor {
            id
            name
            primaryImageUrl
            primaryImageEtag
        }
    }
})q");
    return text;
}

juce::String variablesFor(const juce::String& id)
{
    // The nested braces hold one pair whose first element is a string, which nlohmann turns into
    // an object, not an array.
    const nlohmann::json variables = {{"id", id.toStdString()}};
    // An indent of -1 writes one line, and the replace handler puts U+FFFD for invalid UTF-8 where
    // the default would throw. Quotes are escaped: a"b becomes {"id":"a\"b"}.
    return juce::String::fromUTF8(
        variables.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}
} // namespace QXVContentDetailQueries
