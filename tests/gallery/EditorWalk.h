#pragma once

// The whole editor walked the way a user walks it: a real processor prepared
// at 48 kHz and rendering on a thread of its own, the fake back-end as its
// back-end, a small local catalogue, and the open editor driven only through
// its own clicks and the bus messages its controls post. After each step the
// walk notes the classes of every showing component and renders the editor
// at scale 1 and 2 into <build>/gallery/walk/.
#include "TessalyAudioProcessor.h"
#include "TessalyAudioProcessorEditor.h"
#include "support/FakeBackend.h"
#include "support/ScopedTestFolders.h"
#include "ui/MenuHook.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tessaly::gallery
{
// The classes of a component and of its visible descendants, as their
// readable names (template arguments kept).
void collectShowingClasses(juce::Component& root, std::set<std::string>& into);

// The view classes that have a gallery sheet of their own.
const std::vector<std::string>& classesWithSheets();

class EditorWalk
{
public:
    EditorWalk();
    ~EditorWalk();

    TessalyAudioProcessor& processor() { return *processorHolder; }
    TessalyAudioProcessorEditor& editor() { return *editorWindow; }
    QXVTessalyMainView& main() { return *editorWindow->getMainView(); }
    tessaly::test::ui::MenuHook& menus() { return menuHook; }

    // Posts on the processor's bus, as the editor's controls do.
    void post(const char* name, const juce::var& v1 = {}, const juce::var& v2 = {}, const juce::var& v3 = {},
              const juce::var& v4 = {});
    // Removes every queued notice.
    void clearNotices();
    // Runs the message loop (timers, async calls, queued messages).
    void settle(int milliseconds = 40);
    // A button's click as the user's press and release deliver it.
    void click(juce::Button& button, int settleMs = 40);
    // A press and release at the point of the component (its centre by default).
    void mouseClick(juce::Component& component, juce::ModifierKeys mods = {},
                    std::optional<juce::Point<float>> at = std::nullopt);

    // Notes the showing classes and renders the editor as "<name>@1x.png" and
    // "@2x.png"; fails when the picture is blank.
    void capture(const juce::String& name);
    // Renders the last recorded menu and the sub-menus named, side by side.
    void captureMenu(const juce::String& name, const juce::StringArray& openSubMenus = {});

    const std::set<std::string>& seenClasses() const noexcept { return seen; }
    int capturedSteps() const noexcept { return steps; }

    static juce::File folder();

private:
    void write(const juce::Image& image, const juce::String& fileName);
    void startRendering();
    void stopRendering();

    tessaly::test::ScopedTestFolders folders;
    tessaly::test::FakeBackend fake;
    tessaly::test::ui::MenuHook menuHook;
    std::unique_ptr<TessalyAudioProcessor> processorHolder;
    TessalyAudioProcessorEditor* editorWindow = nullptr;
    std::thread renderThread;
    std::atomic<bool> rendering{false};
    std::set<std::string> seen;
    int steps = 0;
    juce::ThreadPool writers{2};
    std::atomic<int> failedWrites{0};
};
} // namespace tessaly::gallery
