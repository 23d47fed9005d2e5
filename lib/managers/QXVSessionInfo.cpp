/*
 * Keeps the session tree and a sanitised atomic copy of its tempo scalar in step, and fills in
 * missing session defaults. Each property change in the tree calls the mirror listener, which
 * recomputes the atomic.
 */
#include "QXVSessionInfo.h"

#include "constants/QXVSettingsKeys.h"
#include "core/QXVLog.h"
#include "services/QXVProcessorInterface.h"

QXVSessionInfo::QXVSessionInfo(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface), tree(sessionKeys().SessionInfo)
{
    tree.addListener(&mirror);
    // The listener reports later changes only, so the first value is computed here.
    updateMirror();
}

QXVSessionInfo::~QXVSessionInfo()
{
    // The mirror is destroyed before the tree, as it is declared later, so it must be detached
    // first.
    tree.removeListener(&mirror);
}

void QXVSessionInfo::updateMirror()
{
    const auto& stored = tree.getProperty(sessionKeys().GLOBAL_BPM_SCALAR);
    // Relaxed order is enough, since no other data is published along with this value.
    bpmScalar.store(QXVSettingRules::sanitisedBpmScalar(stored), std::memory_order_relaxed);
}

void setDefaultProperty(juce::ValueTree tree, const juce::Identifier& name, const juce::var& value)
{
    // Setting a property on an invalid tree is not allowed, hence the first test.
    if (tree.isValid() && !tree.hasProperty(name))
        tree.setProperty(name, value, nullptr);
}

void setSessionValueIfAbsent(QXVSessionInfo& session, const juce::Identifier& name, const juce::var& value)
{
    setDefaultProperty(session.tree, name, value);
}

void setSessionDefaults(QXVSessionInfo& session)
{
    const auto& keys = sessionKeys();
    setDefaultProperty(session.tree, keys.GLOBAL_BPM_SCALAR, QXVSettingRules::defaultBpmScalar);
    setDefaultProperty(session.tree, keys.BROWSER_SORT_TYPE, 2);
    setDefaultProperty(session.tree, keys.IS_NEW_SESSION, true);

    if (session.tree.hasProperty(keys.SESSION_ID) &&
        !QXVSettingRules::isWellFormedSessionId(session.tree[keys.SESSION_ID].toString()))
    {
        // The stored text is not shown: it came from outside.
        const juce::String warning("Replacing a malformed session ID");
        if (auto* processor = session.getProcessorInterface())
            processor->log() << QXVLogLevel::WARN << warning;
        else
            writeLogLineDirect(warning, QXVLogLevel::WARN);
        // setDefaultProperty skips a property that exists, so the bad ID has to go before the new
        // one can be set.
        session.tree.removeProperty(keys.SESSION_ID, nullptr);
    }
    // juce::Uuid: random, version 4, written as 32 lower-case hex digits.
    setDefaultProperty(session.tree, keys.SESSION_ID, juce::Uuid().toString());
}

void clearNewSession(QXVSessionInfo& session)
{
    // The property stays present, so a later setSessionDefaults does not turn it back to true.
    session.tree.setProperty(sessionKeys().IS_NEW_SESSION, false, nullptr);
}
