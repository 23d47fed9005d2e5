#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Every file chooser an editor view opens goes through here, asynchronously
// (FileChooser::launchAsync): no nested modal loop runs inside the host's
// event handling. The result reaches the callback only while the target
// component still lives, so a view deleted while its chooser was open (a
// closed editor) is never called. Message thread.
namespace QXVFileChoosers
{
// What a chooser asks for: the dialog's title, where it starts, its file
// patterns and the framework's FileBrowserComponent flags.
struct Request
{
    juce::String title;
    juce::File start;
    juce::String patterns;
    int flags = 0;
};

// Called with the chosen file, or with the empty file when the user cancelled.
using Chosen = std::function<void(const juce::File& chosen)>;
// A replacement for the framework's dialog (tests): handed the request and
// the function to call, at any later time, with the choice.
using Hook = std::function<void(const Request& request, Chosen chosen)>;

// Installs the replacement (empty restores the framework's dialogs) and
// returns the previous one.
Hook setFileChooserForTesting(Hook hook);
// The replacement in force, empty for the framework's dialogs.
Hook currentFileChooser();

// Opens the chooser; `holder` keeps the open dialog (the target owns it, so
// the dialog goes with the target). The callback runs with the first chosen
// file (the empty file on cancel) while `target` still lives; a null target
// never runs it.
void launchAsync(std::unique_ptr<juce::FileChooser>& holder, const Request& request, juce::Component* target,
                 Chosen callback);

// Choosers that may return several files or folders (canSelectMultipleItems):
// the callback gets every chosen entry in order, none on cancel.
using ChosenMany = std::function<void(const juce::Array<juce::File>& chosen)>;
using ManyHook = std::function<void(const Request& request, ChosenMany chosen)>;
ManyHook setMultiFileChooserForTesting(ManyHook hook);
ManyHook currentMultiFileChooser();
// As launchAsync, with every chosen entry.
void launchAsyncMany(std::unique_ptr<juce::FileChooser>& holder, const Request& request,
                     juce::Component* target, ChosenMany callback);
} // namespace QXVFileChoosers
