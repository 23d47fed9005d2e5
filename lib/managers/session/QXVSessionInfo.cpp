#include "QXVSessionInfo.h"

#include "constants/QXVDspUnitConstants.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVLog.h"
#include "core/QXVMessageThread.h"
#include "services/QXVProcessorInterface.h"

namespace
{
const juce::String parameterLockPrefix("PARAM_LOCK_");
const juce::String lockedPropertiesPrefix("LOCKED_PROPS_");

// Through the instance's logger when there is one, else straight to the file.
void warn(const QXVSessionInfo& session, const juce::String& text)
{
    if (auto* processor = session.getProcessorInterface())
        processor->log() << QXVLogLevel::WARN << text;
    else
        writeLogLineDirect(text, QXVLogLevel::WARN);
}

bool onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || qxv::isMessageThreadOrLocked();
}

juce::Identifier parameterLockKey(const juce::String& parameterID)
{
    return juce::Identifier(parameterLockPrefix + parameterID);
}

// "LOCKED_PROPS_" followed by a decimal node number, "-" for a negative one.
bool isLockedPropertiesName(const juce::String& name)
{
    if (!name.startsWith(lockedPropertiesPrefix))
        return false;
    auto number = name.substring(lockedPropertiesPrefix.length());
    if (number.startsWithChar('-'))
        number = number.substring(1);
    return number.isNotEmpty() && number.length() <= 10 && number.containsOnly("0123456789");
}

// The saved queries of the six browser searches, by their exact names.
bool isBrowserQueryName(const juce::String& name)
{
    for (const char* prefix : {"Backend_Search_Query_", "Backend_Pack_Search_Query_"})
        for (const char* kind : {"0", "1", "2"})
            if (name == juce::String(prefix) + kind)
                return true;
    return false;
}
} // namespace

QXVSessionInfo::QXVSessionInfo(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface), tree(sessionKeys().SessionInfo)
{
    tree.addListener(&mirror);
    updateMirror();
    // The weak-reference anchor exists before other threads can post to it.
    juce::WeakReference<QXVSessionInfo> anchor(this);
    juce::ignoreUnused(anchor);
}

QXVSessionInfo::~QXVSessionInfo()
{
    masterReference.clear();
    tree.removeListener(&mirror);
}

void QXVSessionInfo::onMessageThreadDo(std::function<void(QXVSessionInfo&)> change)
{
    if (onMessageThread())
    {
        change(*this);
        return;
    }
    juce::MessageManager::callAsync(
        [weak = juce::WeakReference<QXVSessionInfo>(this), change = std::move(change)]
        {
            if (auto* self = weak.get())
                change(*self);
        });
}

void QXVSessionInfo::updateMirror()
{
    const auto& stored = tree.getProperty(sessionKeys().GLOBAL_BPM_SCALAR);
    bpmScalar.store(QXVSettingRules::sanitisedBpmScalar(stored), std::memory_order_relaxed);
}

void setDefaultProperty(juce::ValueTree tree, const juce::Identifier& name, const juce::var& value)
{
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
    // The browser's preview level in dB: the volume sliders' reset value, so
    // that a new session and an older state agree with them.
    setDefaultProperty(session.tree, playbackSettingsKeys().BROWSER_PREVIEW_PLAYER_LEVEL_DB, -6.0);

    if (session.tree.hasProperty(keys.SESSION_ID) &&
        !QXVSettingRules::isWellFormedSessionId(session.tree[keys.SESSION_ID].toString()))
    {
        // The stored text is not shown: it came from outside.
        warn(session, "Replacing a malformed session ID");
        session.tree.removeProperty(keys.SESSION_ID, nullptr);
    }
    // juce::Uuid: random, version 4, written as 32 lower-case hex digits.
    setDefaultProperty(session.tree, keys.SESSION_ID, juce::Uuid().toString());
}

void clearNewSessionFlag(juce::ValueTree sessionTree)
{
    if (sessionTree.isValid())
        sessionTree.setProperty(sessionKeys().IS_NEW_SESSION, false, nullptr);
}

void clearNewSessionFlag(QXVSessionInfo& session)
{
    clearNewSessionFlag(session.tree);
}

void setParameterLocked(QXVSessionInfo& session, const juce::String& parameterID, bool locked)
{
    session.onMessageThreadDo(
        [parameterID, locked](QXVSessionInfo& holder)
        {
            holder.tree.setProperty(parameterLockKey(parameterID), locked, nullptr);
            sendParameterLockStateChanged(holder.getProcessorInterface(), parameterID);
        });
}

bool isParameterLocked(const QXVSessionInfo& session, const juce::String& parameterID)
{
    return QXVSettingRules::boolValue(session.tree.getProperty(parameterLockKey(parameterID)), false);
}

juce::ValueTree getLockedPropertiesTree(QXVSessionInfo& session, int nodeNumber)
{
    const juce::Identifier name(lockedPropertiesPrefix + juce::String(nodeNumber));
    auto child = session.tree.getChildWithName(name);
    if (!child.isValid())
    {
        child = juce::ValueTree(name);
        session.tree.appendChild(child, nullptr);
    }
    return child;
}

void setNodePropertyLocked(QXVSessionInfo& session, int nodeNumber, const juce::Identifier& property,
                           bool locked)
{
    session.onMessageThreadDo(
        [nodeNumber, property, locked](QXVSessionInfo& holder)
        {
            auto child = getLockedPropertiesTree(holder, nodeNumber);
            if (locked)
                child.setProperty(property, true, nullptr);
            else
                child.removeProperty(property, nullptr);
        });
}

bool isNodePropertyLocked(QXVSessionInfo& session, int nodeNumber, const juce::Identifier& property)
{
    return QXVSettingRules::boolValue(getLockedPropertiesTree(session, nodeNumber).getProperty(property),
                                      false);
}

void restoreSession(QXVSessionInfo& session, const juce::ValueTree& stored)
{
    auto& tree = session.tree;
    session.countRestore();
    if (!stored.isValid())
    {
        // A project without a session record starts a new session.
        tree.removeAllProperties(nullptr);
        tree.removeAllChildren(nullptr);
        setSessionDefaults(session);
        return;
    }

    // A state of this very session (the host saved it and gives it back)
    // leaves its flag as it is: whether the session was reported yet is this
    // instance's own knowledge, and a saved state always says it was.
    const auto& keys = sessionKeys();
    const bool sameSession = tree.hasProperty(keys.SESSION_ID) && tree.hasProperty(keys.IS_NEW_SESSION) &&
                             stored[keys.SESSION_ID].toString() == tree[keys.SESSION_ID].toString();
    const auto flag = tree[keys.IS_NEW_SESSION];
    tree.copyPropertiesFrom(stored, nullptr);
    if (sameSession)
        tree.setProperty(keys.IS_NEW_SESSION, flag, nullptr);
    tree.removeAllChildren(nullptr);
    int skipped = 0;
    for (const auto& child : stored)
    {
        const auto name = child.getType().toString();
        if ((isLockedPropertiesName(name) || isBrowserQueryName(name)) && child.getNumChildren() == 0)
            tree.appendChild(child.createCopy(), nullptr);
        else
            ++skipped;
    }
    if (skipped > 0)
        warn(session, "Session record: skipped " + juce::String(skipped) +
                          " children that hold no locks or saved searches");
    setSessionDefaults(session);
}
