// The effect type artwork of QXVSvg::setEffectIcon.
#include "ui/toolkit/QXVSvg.h"

#include <QXVBinaryData.h>

#include <map>
#include <utility>

namespace
{
using Artwork = std::pair<const void*, size_t>;

// Pairs an embedded picture's address with its byte count. No bytes are copied, so the data has to
// stay in place for as long as the tables point at it.
Artwork art(const char* data, int size)
{
    // The size arrives as an int and must not be negative: the cast would turn -1 into a huge
    // length.
    return {data, static_cast<size_t>(size)};
}

// The rack slots' 24-pixel artwork, with the empty slot's (type 2).
const std::map<int, Artwork>& rackSlotArtwork()
{
    using namespace QXVBinaryData;
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. A type added here needs an entry in selectorArtwork too if it is to have a
    // large picture.
    static const std::map<int, Artwork> table{
        {2, art(Rack_Slot_No_Effect_Icon_24x24_svg, Rack_Slot_No_Effect_Icon_24x24_svgSize)},
        {3, art(Rack_Slot_Plenth_Reverb_Icon_24x24_svg, Rack_Slot_Plenth_Reverb_Icon_24x24_svgSize)},
        {4, art(Rack_Slot_Tarvo_Chorus_Icon_24x24_svg, Rack_Slot_Tarvo_Chorus_Icon_24x24_svgSize)},
        {5, art(Rack_Slot_Sarnet_Flanger_Icon_24x24_svg, Rack_Slot_Sarnet_Flanger_Icon_24x24_svgSize)},
        {6, art(Rack_Slot_Jorvin_Distortion_Icon_24x24_svg, Rack_Slot_Jorvin_Distortion_Icon_24x24_svgSize)},
        {7, art(Rack_Slot_Pardune_Phaser_Icon_24x24_svg, Rack_Slot_Pardune_Phaser_Icon_24x24_svgSize)},
        {8, art(Rack_Slot_Nimbrel_Delay_Icon_24x24_svg, Rack_Slot_Nimbrel_Delay_Icon_24x24_svgSize)},
        {9, art(Rack_Slot_Graddo_Shifter_Icon_24x24_svg, Rack_Slot_Graddo_Shifter_Icon_24x24_svgSize)},
        {10,
         art(Rack_Slot_Quillane_Compressor_Icon_24x24_svg, Rack_Slot_Quillane_Compressor_Icon_24x24_svgSize)},
        {11, art(Rack_Slot_Velkor_EQ_Icon_24x24_svg, Rack_Slot_Velkor_EQ_Icon_24x24_svgSize)},
        {12, art(Rack_Slot_Dorrel_Filter_Icon_24x24_svg, Rack_Slot_Dorrel_Filter_Icon_24x24_svgSize)},
    };
    return table;
}

// The effect selector's 66-pixel artwork (no empty-slot picture).
const std::map<int, Artwork>& selectorArtwork()
{
    using namespace QXVBinaryData;
    // Type 2 has no entry here, so a large request for it takes the not-found path in
    // setEffectIcon.
    static const std::map<int, Artwork> table{
        {3,
         art(Effect_Selector_Plenth_Reverb_Icon_66x66_svg, Effect_Selector_Plenth_Reverb_Icon_66x66_svgSize)},
        {4,
         art(Effect_Selector_Tarvo_Chorus_Icon_66x66_svg, Effect_Selector_Tarvo_Chorus_Icon_66x66_svgSize)},
        {5, art(Effect_Selector_Sarnet_Flanger_Icon_66x66_svg,
                Effect_Selector_Sarnet_Flanger_Icon_66x66_svgSize)},
        {6, art(Effect_Selector_Jorvin_Distortion_Icon_66x66_svg,
                Effect_Selector_Jorvin_Distortion_Icon_66x66_svgSize)},
        {7, art(Effect_Selector_Pardune_Phaser_Icon_66x66_svg,
                Effect_Selector_Pardune_Phaser_Icon_66x66_svgSize)},
        {8,
         art(Effect_Selector_Nimbrel_Delay_Icon_66x66_svg, Effect_Selector_Nimbrel_Delay_Icon_66x66_svgSize)},
        {9, art(Effect_Selector_Graddo_Shifter_Icon_66x66_svg,
                Effect_Selector_Graddo_Shifter_Icon_66x66_svgSize)},
        {10, art(Effect_Selector_Quillane_Compressor_Icon_66x66_svg,
                 Effect_Selector_Quillane_Compressor_Icon_66x66_svgSize)},
        {11, art(Effect_Selector_Velkor_EQ_Icon_66x66_svg, Effect_Selector_Velkor_EQ_Icon_66x66_svgSize)},
        {12,
         art(Effect_Selector_Dorrel_Filter_Icon_66x66_svg, Effect_Selector_Dorrel_Filter_Icon_66x66_svgSize)},
    };
    return table;
}
} // namespace

// Looks the type up in the table for the wanted size and hands the bytes to setData. For example,
// (3, false) loads the 24-pixel reverb picture and (3, true) the 66-pixel one.
void QXVSvg::setEffectIcon(int effectType, bool large)
{
    // Both branches are references to the same map type, so this binds to the static table and
    // copies no map.
    const auto& table = large ? selectorArtwork() : rackSlotArtwork();
    const auto found = table.find(effectType);
    // A type without an entry, such as 13, or 2 when large, returns before setData, so this call
    // replaces nothing.
    if (found == table.end())
        return;
    setData(found->second.first, found->second.second);
}
