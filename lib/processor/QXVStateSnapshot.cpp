/*
 * Keeps the last known plug-in state so that any thread can turn it into a state blob without
 * running the writer. Tree changes mark it old, writeIfChanged() renews it at a limited rate, and
 * take() installs a state obtained elsewhere. The state is held either as XML or as text, never
 * both, and the mutex guards just those two pointers. read() copies the pointers and does the slow
 * work unlocked.
 */
#include "QXVStateSnapshot.h"

#include "core/QXVSafeXml.h"
#include "core/QXVStateBlob.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Neither callback runs here, and either may be empty. The changed flag starts out true, so the
// first writeIfChanged() has something to write.
QXVStateSnapshot::QXVStateSnapshot(Writer w, ParameterReader p, juce::String appTag,
                                   juce::String parameterTag)
    : writer(std::move(w)), parameters(std::move(p)), appStateTag(std::move(appTag)),
      parametersTag(std::move(parameterTag))
{
}

QXVStateSnapshot::~QXVStateSnapshot()
{
    unwatchAll();
}

void QXVStateSnapshot::watch(const juce::ValueTree& tree)
{
    if (!tree.isValid())
        return;
    // ValueTree equality means the same underlying node, not equal content. Skipping a known tree
    // avoids a second listener that would count each change twice.
    for (const auto& known : watched)
        if (*known == tree)
            return;
    watched.push_back(std::make_unique<juce::ValueTree>(tree));
    watched.back()->addListener(this);
}

void QXVStateSnapshot::unwatchAll()
{
    for (auto& tree : watched)
        tree->removeListener(this);
    watched.clear();
}

void QXVStateSnapshot::write()
{
    // Cleared first: a change another thread makes while this writes is kept.
    changed.store(false, std::memory_order_release);
    // While this is set, noteTreeChange() raises only the count, so changes the writer itself
    // makes to watched trees do not request another write.
    writing = true;
    auto xml = writer != nullptr ? writer() : nullptr;
    writing = false;
    lastWriteMs = juce::Time::getMillisecondCounterHiRes();
    ++numWrites;
    // Without a result the earlier snapshot stays in place.
    if (xml == nullptr)
        return;
    // The writer has already finished, so a reader waits only for the pointer swap.
    const std::lock_guard<std::mutex> guard(mutex);
    state = std::shared_ptr<const juce::XmlElement>(std::move(xml));
    stateText.reset();
}

bool QXVStateSnapshot::writeIfChanged(double minIntervalMs)
{
    if (!isChanged())
        return false;
    // With an interval of 500 and a last write 200 ms ago this returns true and writes nothing, so
    // the caller has to call again later.
    if (juce::Time::getMillisecondCounterHiRes() - lastWriteMs < minIntervalMs)
        return true;
    write();
    return false;
}

void QXVStateSnapshot::take(std::unique_ptr<juce::XmlElement> xml, bool stillChanged)
{
    if (xml == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> guard(mutex);
        state = std::shared_ptr<const juce::XmlElement>(std::move(xml));
        stateText.reset();
    }
    changed.store(stillChanged, std::memory_order_release);
    // When changes are still pending the old write time stays, so the next writeIfChanged() is not
    // delayed by this call.
    if (!stillChanged)
        lastWriteMs = juce::Time::getMillisecondCounterHiRes();
}

void QXVStateSnapshot::take(std::string text, bool stillChanged)
{
    if (text.empty())
        return;
    // Allocated before locking to keep the lock short.
    auto held = std::make_shared<const std::string>(std::move(text));
    {
        const std::lock_guard<std::mutex> guard(mutex);
        stateText = std::move(held);
        state.reset();
    }
    changed.store(stillChanged, std::memory_order_release);
    if (!stillChanged)
        lastWriteMs = juce::Time::getMillisecondCounterHiRes();
}

bool QXVStateSnapshot::hasState() const
{
    const std::lock_guard<std::mutex> guard(mutex);
    // True means that something is held; text that does not parse still makes read() return an
    // empty blob.
    return state != nullptr || stateText != nullptr;
}

juce::MemoryBlock QXVStateSnapshot::read() const
{
    // These shared pointers keep the state alive if another thread replaces it during the read.
    std::shared_ptr<const juce::XmlElement> held;
    std::shared_ptr<const std::string> heldText;
    {
        const std::lock_guard<std::mutex> guard(mutex);
        held = state;
        heldText = stateText;
    }
    juce::MemoryBlock blob;
    // The parsed XML is not stored, so each read parses the text again until write() or the XML
    // take() replaces it.
    if (held == nullptr && heldText != nullptr)
        held = QXVSafeXml::parse(std::string_view(*heldText), QXVSafeXml::maxPresetBytes);
    if (held == nullptr)
        return blob;
    // The held XML is const and may be shared with other readers, so the live parameters go into a
    // private copy.
    juce::XmlElement copy(*held);
    if (parameters != nullptr)
        if (auto* app = copy.getChildByName(appStateTag))
            if (auto live = parameters())
            {
                // The application element takes ownership of the released section, and replacing
                // deletes the old one. Without that element, or without a live section, the stored
                // values go out as they are.
                if (auto* old = app->getChildByName(parametersTag))
                    app->replaceChildElement(old, live.release());
                else
                    app->prependChildElement(live.release());
            }
    QXVStateBlob::write(copy, blob);
    return blob;
}
