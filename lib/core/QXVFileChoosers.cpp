/*
 * Opens file dialogs for editor views, or hands the request to an installed replacement. Each
 * launch wraps the caller's callback in a check that the target component still exists, then takes
 * either the replacement or a real dialog stored in the caller's holder. The single-file and
 * multi-file paths keep separate replacements, and one mutex guards both.
 */
#include "QXVFileChoosers.h"

#include <mutex>

namespace QXVFileChoosers
{
namespace
{
std::mutex hookMutex;

Hook& hookSlot()
{
    static Hook hook;
    return hook;
}

ManyHook& manyHookSlot()
{
    static ManyHook hook;
    return hook;
}
} // namespace

Hook setFileChooserForTesting(Hook hook)
{
    const std::lock_guard<std::mutex> lock(hookMutex);
    // The slot is moved out first and then overwritten, all under one lock, so no reader sees the
    // moved-from state between the two steps.
    auto previous = std::move(hookSlot());
    hookSlot() = std::move(hook);
    return previous;
}

Hook currentFileChooser()
{
    const std::lock_guard<std::mutex> lock(hookMutex);
    // Returns a copy, so the caller runs the hook after the lock is released and a hook may itself
    // install another one without deadlock.
    return hookSlot();
}

void launchAsync(std::unique_ptr<juce::FileChooser>& holder, const Request& request, juce::Component* target,
                 Chosen callback)
{
    if (target == nullptr || callback == nullptr)
        return;
    juce::Component::SafePointer<juce::Component> guard(target);
    auto guarded = [guard, callback = std::move(callback)](const juce::File& chosen)
    {
        if (guard != nullptr)
            callback(chosen);
    };
    if (const auto hook = currentFileChooser())
    {
        hook(request, std::move(guarded));
        return;
    }
    // The dialog must outlive this call because the launch returns at once. Assigning to the
    // holder also destroys a chooser left from an earlier launch.
    holder = std::make_unique<juce::FileChooser>(request.title, request.start, request.patterns);
    holder->launchAsync(request.flags,
                        [guarded](const juce::FileChooser& dialog) { guarded(dialog.getResult()); });
}

ManyHook setMultiFileChooserForTesting(ManyHook hook)
{
    const std::lock_guard<std::mutex> lock(hookMutex);
    auto previous = std::move(manyHookSlot());
    manyHookSlot() = std::move(hook);
    return previous;
}

ManyHook currentMultiFileChooser()
{
    const std::lock_guard<std::mutex> lock(hookMutex);
    return manyHookSlot();
}

void launchAsyncMany(std::unique_ptr<juce::FileChooser>& holder, const Request& request,
                     juce::Component* target, ChosenMany callback)
{
    if (target == nullptr || callback == nullptr)
        return;
    juce::Component::SafePointer<juce::Component> guard(target);
    auto guarded = [guard, callback = std::move(callback)](const juce::Array<juce::File>& chosen)
    {
        if (guard != nullptr)
            callback(chosen);
    };
    // The hook path leaves the holder untouched, so an earlier dialog stays in it.
    if (const auto hook = currentMultiFileChooser())
    {
        hook(request, std::move(guarded));
        return;
    }
    holder = std::make_unique<juce::FileChooser>(request.title, request.start, request.patterns);
    holder->launchAsync(request.flags,
                        [guarded](const juce::FileChooser& dialog) { guarded(dialog.getResults()); });
}
} // namespace QXVFileChoosers
