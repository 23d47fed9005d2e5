/*
 * One table pairs each preset's name with its embedded bytes; the name list and the installer both
 * walk it. The installer first makes sure of the folder, then treats each preset on its own, so a
 * failed write is logged and the rest still go ahead. Running it again writes only what is still
 * absent.
 */
#include "ui/modulation/QXVFactoryCurvePresets.h"

#include "core/QXVFileAccess.h"
#include "core/QXVLog.h"
#include "core/QXVSupportFolders.h"

#include <QXVBinaryData.h>

namespace QXVFactoryCurvePresets
{
namespace
{
struct Preset
{
    const char* name;
    const char* data;
    int size;
};

// Takes the resource's bytes and its length from one identifier: Step_xml also brings in
// Step_xmlSize.
#define QXV_PRESET(name, identifier)                                                                         \
    Preset                                                                                                   \
    {                                                                                                        \
        name, QXVBinaryData::identifier, QXVBinaryData::identifier##Size                                     \
    }
const Preset presets[] = {
    QXV_PRESET("Step", Step_xml),
    QXV_PRESET("Ramp Up", Ramp_Up_xml),
    QXV_PRESET("Sine", Sine_xml),
    QXV_PRESET("Gate Pattern", Gate_Pattern_xml),
};
#undef QXV_PRESET

// Serialises installs from several editors.
juce::CriticalSection installLock;
} // namespace

juce::StringArray names()
{
    juce::StringArray result;
    for (const auto& preset : presets)
        result.add(preset.name);
    return result;
}

int installMissing()
{
    // Held for the whole run, so that two callers in this process cannot both find a file missing
    // and write it.
    const juce::ScopedLock hold(installLock);
    const auto folder = getSubPresetsSubfolder("Curve Shapes").getChildFile(folderName);
    // A link is refused even when it leads to a folder, so nothing is written through it.
    if (folder.existsAsFile() || folder.isSymbolicLink())
    {
        writeLogLineDirect("Factory curve presets not installed: " + folder.getFullPathName() +
                               " is not a folder.",
                           QXVLogLevel::WARN);
        return 0;
    }
    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
    {
        writeLogLineDirect("Factory curve presets not installed: could not create " +
                               folder.getFullPathName(),
                           QXVLogLevel::WARN);
        return 0;
    }
    int written = 0;
    for (const auto& preset : presets)
    {
        const auto target = folder.getChildFile(juce::String(preset.name) + ".xml");
        // A link whose target is gone may not count as existing, so links are asked for
        // separately.
        if (target.exists() || target.isSymbolicLink() || preset.size <= 0)
            continue; // the user's copy, edited or not, stays
        if (replaceFileWithBytes(target, preset.data, static_cast<size_t>(preset.size)))
            ++written;
        else
            writeLogLineDirect("Factory curve preset not installed: could not write " +
                                   target.getFullPathName(),
                               QXVLogLevel::WARN);
    }
    return written;
}
} // namespace QXVFactoryCurvePresets
