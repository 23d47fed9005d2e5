/*
 * Turns a rendered image into a new PNG in the user's folder. One function builds a name from the
 * local time, one picks the folder, and the writer encodes into a temporary file, links it to a
 * free name and then drops the temporary name. No state is kept between calls, and a failure comes
 * back as an empty juce::File.
 */
#include "QXVScreenshot.h"

#include <cerrno>
#include <unistd.h>

namespace QXVScreenshot
{
juce::String fileNameFor(juce::Time time)
{
    const auto twoDigits = [](int value) { return juce::String(value).paddedLeft('0', 2); };
    return "Tessaly " + juce::String(time.getDayOfMonth()) + " " + time.getMonthName(true) + " " +
           juce::String(time.getYear()) + " " + juce::String(time.getHoursInAmPmFormat()) + ":" +
           twoDigits(time.getMinutes()) + ":" + twoDigits(time.getSeconds()) +
           (time.isAfternoon() ? "pm" : "am") + ".png";
}

juce::File defaultFolder()
{
    const auto desktop = juce::File::getSpecialLocation(juce::File::userDesktopDirectory);
    if (desktop.isDirectory())
        return desktop;
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

juce::File writePng(const juce::Image& image, const juce::File& folder, const juce::String& fileName)
{
    if (image.isNull() || !folder.isDirectory())
        return {};

    // A name, never a path (colons are fine on this system).
    const auto name = fileName.replaceCharacter('/', '-');
    // A leading dot means no extension is split off, so ".a.png" is all stem, while "a.b.png"
    // gives "a.b" and ".png".
    const bool hasExtension = name.containsChar('.') && !name.startsWithChar('.');
    const auto stem = hasExtension ? name.upToLastOccurrenceOf(".", false, false) : name;
    const auto extension = hasExtension ? name.fromLastOccurrenceOf(".", true, false) : juce::String();
    if (stem.isEmpty())
        return {};

    // In the target folder itself because a hard link cannot cross file systems.
    const auto temporary = folder.getNonexistentChildFile("." + stem + ".partial", ".png", false);
    bool written = false;
    {
        juce::FileOutputStream stream(temporary, 0x4000);
        if (!stream.openedOk())
            return {};
        juce::PNGImageFormat png;
        written = png.writeImageToStream(image, stream);
        // Buffered bytes may fail only when flushed, so the status is read afterwards.
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }

    juce::File result;
    if (written)
    {
        // link() refuses a name that exists, so a file that appeared since the
        // name was chosen is never replaced: the next number is tried.
        for (int number = 1; number < 10000 && result == juce::File(); ++number)
        {
            // With "a.png" taken, number 2 tries "a (2).png".
            const auto candidate = folder.getChildFile(
                number == 1 ? name : stem + " (" + juce::String(number) + ")" + extension);
            if (candidate.exists())
                continue;
            // Only a taken name moves on to the next number; any other error ends the search.
            if (::link(temporary.getFullPathName().toRawUTF8(), candidate.getFullPathName().toRawUTF8()) == 0)
                result = candidate;
            else if (errno != EEXIST)
                break;
        }
    }
    // Runs on success too: the linked name keeps the data.
    temporary.deleteFile();
    return result;
}
} // namespace QXVScreenshot
