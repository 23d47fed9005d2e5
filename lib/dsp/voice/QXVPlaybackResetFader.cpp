/*
 * Joins two fades and a reset callback so that a node's state is cleared while its input is
 * silent. transportStopped starts both fades; processInput then notices the end of the input fade,
 * runs the callback and lets the input rise, while processOutput turns its own fade round.
 * transportStarted cuts this short and runs an owed reset itself. The settings that steer this are
 * copied into atomics at construction and again when the settings tree reports a change.
 */
#include "QXVPlaybackResetFader.h"

#include "constants/QXVDspUnitConstants.h"
#include "core/QXVMessageThread.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVProcessorInterface.h"

namespace
{
QXVGlobalInfo* settingsOf(QXVProcessorInterface* processorInterface)
{
    return processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr;
}

bool onMessageThread() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && qxv::isMessageThreadOrLocked();
}
} // namespace

QXVPlaybackResetFader::QXVPlaybackResetFader(QXVProcessorAccess& owner, std::function<void()> callback)
    : processorInterface(owner.getProcessorInterface()), node(owner), resetCallback(std::move(callback)),
      settings(settingsOf(processorInterface)), startReset(QXVPlaybackSettingDefaults::nodeStartReset),
      stopReset(QXVPlaybackSettingDefaults::nodeStopReset)
{
    // Without a store the defaults from the initialiser list stay in force.
    if (settings == nullptr)
        return;
    const auto& keys = playbackSettingsKeys();
    settings->setPropertyIfAbsent(keys.NODE_START_RESET, QXVPlaybackSettingDefaults::nodeStartReset);
    settings->setPropertyIfAbsent(keys.NODE_STOP_RESET, QXVPlaybackSettingDefaults::nodeStopReset);
    readSettings();
    // The settings tree is the message thread's: a fader built elsewhere (a
    // host may construct the processor on any thread) listens from there.
    if (onMessageThread())
    {
        listenToSettings();
    }
    else
    {
        // The weak reference turns the queued call into nothing when the fader is destroyed first.
        juce::MessageManager::callAsync(
            [weak = juce::WeakReference<QXVPlaybackResetFader>(this)]
            {
                if (auto* fader = weak.get())
                    fader->listenToSettings();
            });
    }
}

QXVPlaybackResetFader::~QXVPlaybackResetFader()
{
    // Through the fader's own handle: the store hands out no tree off the message thread.
    settingsTree.removeListener(this);
    masterReference.clear();
}

void QXVPlaybackResetFader::listenToSettings()
{
    if (settings == nullptr || settingsTree.isValid())
        return;
    settingsTree = settings->getValueTree();
    settingsTree.addListener(this);
    // Catches a change made between the constructor's read and the registration.
    readSettings();
}

bool QXVPlaybackResetFader::getNodeStartReset(QXVProcessorInterface* processorInterface)
{
    const auto* store = settingsOf(processorInterface);
    return store != nullptr ? store->getBool(playbackSettingsKeys().NODE_START_RESET,
                                             QXVPlaybackSettingDefaults::nodeStartReset)
                            : QXVPlaybackSettingDefaults::nodeStartReset;
}

bool QXVPlaybackResetFader::getNodeStopReset(QXVProcessorInterface* processorInterface)
{
    const auto* store = settingsOf(processorInterface);
    return store != nullptr ? store->getBool(playbackSettingsKeys().NODE_STOP_RESET,
                                             QXVPlaybackSettingDefaults::nodeStopReset)
                            : QXVPlaybackSettingDefaults::nodeStopReset;
}

void QXVPlaybackResetFader::readSettings()
{
    // Relaxed order is enough, as each flag is read on its own and publishes no other data.
    startReset.store(getNodeStartReset(processorInterface), std::memory_order_relaxed);
    stopReset.store(getNodeStopReset(processorInterface), std::memory_order_relaxed);
}

void QXVPlaybackResetFader::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property)
{
    const auto& keys = playbackSettingsKeys();
    if (property == keys.NODE_START_RESET || property == keys.NODE_STOP_RESET)
        readSettings();
}

void QXVPlaybackResetFader::valueTreeRedirected(juce::ValueTree&)
{
    // The handle now points to another tree, so both values are read again without waiting for a
    // property change.
    readSettings();
}

void QXVPlaybackResetFader::prepare(float sampleRate, float blockSize)
{
    inputFade.prepare(sampleRate, blockSize);
    outputFade.prepare(sampleRate, blockSize);
}

void QXVPlaybackResetFader::transportStarted() noexcept
{
    // Taken before the setting is looked at, so that a request is used up even when the start
    // reset is on and cannot cause another reset at a later start.
    const bool requested = resetRequested.exchange(false, std::memory_order_acq_rel);
    bool reset = isStartResetEnabled() || requested;
    // The input fade falls until the reset, then rises: falling, the reset is still owed.
    reset = reset || inputFade.isFadingOut;
    // Clears isFadingOut, so the test above has to come first.
    inputFade.startFadeIn();
    outputFade.startFadeIn();
    // A done flag still set here would make the next processInput reset again.
    inputFade.takeDone();
    outputFade.takeDone();
    if (reset && resetCallback)
        resetCallback();
}

void QXVPlaybackResetFader::transportStopped() noexcept
{
    if (!isStopResetEnabled())
        return;
    inputFade.startFadeOut();
    outputFade.startFadeOut();
}

void QXVPlaybackResetFader::processInput(juce::AudioBuffer<float>& buffer) noexcept
{
    inputFade.process(buffer);
    // With a ramp of 1764 samples and blocks of 512, the fourth block reaches silence after 228
    // samples and its last 284 are zero. The reset follows, and the rise begins with the next
    // block.
    if (inputFade.takeDone())
    {
        if (resetCallback)
            resetCallback();
        inputFade.startFadeIn();
    }
}

void QXVPlaybackResetFader::processOutput(juce::AudioBuffer<float>& buffer) noexcept
{
    outputFade.process(buffer);
    if (outputFade.takeDone())
        outputFade.startFadeIn();
}
