/*
 * Holds three GraphQL query texts, for presets, wavetables and samples, to compare with the ones
 * the program builds. All three take a pack, a page and a limit, and ask for a collection of
 * items, each with its tags, its pack and the pack's author, next to the paging metadata. The
 * functions return pointers to string literals, so the caller frees nothing. Being inline, they
 * can be included by several sources without clashing at link time.
 */
#pragma once

// The batch query texts as the back-end expects them, written out.
namespace tessaly::test::BatchQueryTexts
{
// Unlike the other two, the pack block here does not ask for favorited; only the preset itself
// does. The preset file and its demo each have their own etag.
inline const char* preset()
{
    // In a raw string the line breaks and the indentation are part of the text, so reindenting it
    // changes the query. It starts with a line break, has none after the last brace, and ends only
    // at the bracket followed by q and a quote, so the brackets inside do no harm.
    return R"q(
query($pack: String!, $page: Int!, $limit: Int!) {
    harlunePresets(pack: $pack, page: $page, limit: $limit) {
        collection {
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
        }
        metadata {
            currentPage
            limitValue
            totalCount
            totalPages
        }
    }
})q";
}

// Asks for no tempo or key fields, which presets and samples both have. The wav file and the demo
// are paired with wavEtag and demoEtag.
inline const char* wavetable()
{
    return R"q(
query($pack: String!, $page: Int!, $limit: Int!) {
    wavetables(pack: $pack, page: $page, limit: $limit) {
        collection {
            id
            name
            displayName
            thumbnailLevels
            wavDownload
            demoDownload
            wavEtag
            demoEtag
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
        metadata {
            currentPage
            limitValue
            totalCount
            totalPages
        }
    }
})q";
}

// There is no demo here: the two files are a wav and an mp3, each with its own address and etag.
inline const char* sample()
{
    return R"q(
query($pack: String!, $page: Int!, $limit: Int!) {
    samples(pack: $pack, page: $page, limit: $limit) {
        collection {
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
        metadata {
            currentPage
            limitValue
            totalCount
            totalPages
        }
    }
})q";
}
} // namespace tessaly::test::BatchQueryTexts
