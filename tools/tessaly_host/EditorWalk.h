#pragma once

// The editor walk: with the plug-in rendering held notes on an audio thread of
// the host's, its editor is opened in a window and used as a person would,
// through X input events at fixed points of the editor (a table in the editor's
// design coordinates, scaled to the window): the pages, the tabs, the top bar's
// buttons and panels, a modulator's quick view and the mod matrix. Each step's
// picture is read back from the screen and checked. Then the window is resized
// to the ends of the editor's size range, the editor is closed and reopened, and
// the editors of two instances are opened at once. Linux with an X display only.

#include "HostReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

namespace tessaly::host
{
namespace x11
{
class Session;
}

// A plug-in's editor in a window of the host's own, as a host shows it
// (made and deleted on the host's message thread).
class EditorWindow
{
public:
    // Where the window goes (the desktop's choice without one).
    explicit EditorWindow(juce::AudioPluginInstance& plugin, std::optional<juce::Point<int>> topLeft = {});
    ~EditorWindow();

    bool isOpen() const noexcept { return editor != nullptr; }
    juce::AudioProcessorEditor& getEditor() noexcept { return *editor; }

    // The editor's area on the screen in pixels (empty before the window is on screen).
    juce::Rectangle<int> screenArea(const x11::Session& x) const;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
};

struct EditorWalkHost
{
    // Names the stage for the watchdog and a crash report.
    std::function<void(const juce::String&)> stage;
    // Creates another instance of the same plug-in (null when that fails; reported by the host).
    std::function<std::unique_ptr<juce::AudioPluginInstance>(const juce::String&)> createInstance;
    // The plug-in's support folder (its factory content folder and its session log, read
    // for ERROR lines and assertions written during the walk).
    juce::File supportFolder;
    // When set, each step's picture is written there as <n>-<step>.ppm.
    juce::File imageFolder;
};

// Walks the editor of a new instance (and of a second one at the end).
void runEditorWalk(Report& report, const EditorWalkHost& host);
} // namespace tessaly::host
