#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Moving a user's file or folder to the desktop trash, so that it can be put
// back. Nothing here ever deletes.
namespace QXVDesktopTrash
{
// On Linux the freedesktop home trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash, made when missing): the item is renamed into "files"
// under a free name and its ".trashinfo" (original path, deletion date) is
// written into "info" first. Elsewhere the desktop's own trash. False when
// nothing exists there, there is no trash, or the item could not be moved
// (another file system, no access): the item then stays where it is. Any thread.
bool moveToTrash(const juce::File& item);

// Replaces the move (tests record it) and returns the previous replacement;
// null restores the real one.
using TrashFunction = std::function<bool(const juce::File& item)>;
TrashFunction setTrashFunctionForTesting(TrashFunction replacement);

// The real freedesktop move into the trash folder given (its "files" and
// "info" made when missing); what moveToTrash uses on Linux.
bool moveIntoTrashFolder(const juce::File& item, const juce::File& trashFolder);
} // namespace QXVDesktopTrash
