#pragma once

#include "ui/modulation/QXVSingleModDisplay.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>
#include <vector>

struct QXVMultiModDisplayConfig
{
    int spacing = 2;               // between two neighbouring tiles
    int menuX = 21;                // each tile's dropdown x
    bool roundOuterCorners = true; // the first and last tile's outer corners
    bool drawOutlines = true;      // each tile's outline flag
};

// A row of modulator tiles, one per modulation slot, each bound to one
// processor group: its dropdown lists the group's members, its preview and
// handle follow the member the group selects. The row lays the tiles out
// equally wide and draws one shadow behind them; the tile whose modulator
// the popup opens is brought to the front. Message thread.
class QXVMultiModDisplay : public QXVComponent
{
public:
    QXVMultiModDisplay(QXVProcessorInterface* processorInterface, int displayCount,
                       QXVMultiModDisplayConfig config);
    ~QXVMultiModDisplay() override;

    // Binds tile displayIndex to processor group groupIndex (0 to 17): lists
    // the group's member names and shows its selected member. The group
    // already bound changes nothing. The caller passes a valid tile index.
    void setDisplayGroup(int displayIndex, int groupIndex);

    int getNumDisplays() const noexcept { return static_cast<int>(displays.size()); }
    QXVSingleModDisplay& getDisplay(int index) noexcept { return *displays[static_cast<size_t>(index)]; }
    const QXVMultiModDisplayConfig& getConfig() const noexcept { return config; }
    const juce::Path& getOutline() const noexcept { return outline; }
    // How many times a tile's dropdown was filled (for checks that a rebind did nothing).
    int getNumGroupBinds() const noexcept { return groupBinds; }

    // The first word of a module's display name ("Env 1" gives "Env").
    static juce::String memberName(int moduleNumber);

    void resized() override;

private:
    const int displayCount;
    const QXVMultiModDisplayConfig config;
    std::vector<std::unique_ptr<QXVSingleModDisplay>> displays;
    juce::Path outline;
    int groupBinds = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVMultiModDisplay)
};
