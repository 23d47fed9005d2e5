#include "QXVSessionInfo.h"

QXVSessionInfo::QXVSessionInfo(QXVProcessorInterface* processorInterface) : QXVProcessorAccess(processorInterface)
{
    tree.addListener(&mirror);
    updateMirror();
}

QXVSessionInfo::~QXVSessionInfo()
{
    tree.removeListener(&mirror);
}

void QXVSessionInfo::updateMirror()
{
    bpmScalar.store(static_cast<double>(tree.getProperty("GLOBAL_BPM_SCALAR", 1.0)), std::memory_order_relaxed);
}

void setDefaultProperty(juce::ValueTree tree, const juce::Identifier& name, const juce::var& value)
{
    if (tree.isValid() && !tree.hasProperty(name))
        tree.setProperty(name, value, nullptr);
}

void setSessionDefaults(QXVSessionInfo& session)
{
    setDefaultProperty(session.tree, "GLOBAL_BPM_SCALAR", 1.0);
    setDefaultProperty(session.tree, "BROWSER_SORT_TYPE", 2);
    setDefaultProperty(session.tree, "IS_NEW_SESSION", true);
    setDefaultProperty(session.tree, "SESSION_ID", juce::Uuid().toString());
}
