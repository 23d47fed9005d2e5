/*
 * Keeps the EQ's point groups as compiled, immutable sets and moves them between three owning
 * places: a published set starts in pending, becomes active when the audio side adopts it, and
 * passes through retired to be deleted. An edit and a restored state tree both end in
 * setPointGroups, the one publisher. lastPublished merely points at the newest set, so the getters
 * and the tree writer read it without a lock. Saved state is a child tree with one child per group
 * and numbered properties per point.
 */
#include "QXVVelkorEQCurveStore.h"

#include "core/QXVOutsideStateChanges.h"

#include "core/QXVLog.h"

#include <algorithm>
#include <cmath>

namespace
{
// These spellings are the stored format: a value saved under a different key reads as absent, and
// an absent group count gives an empty curve list.
const juce::Identifier curveTree{"VELKOR_EQ"};
const juce::Identifier numGroupsKey{"NUM_GROUPS"};
const juce::Identifier yScaleKey{"TESSALY_Y_SCALE"};
const juce::Identifier numPointsKey{"NUM_POINTS"};
const juce::Identifier filterTypeKey{"FILTER_TYPE"};
const juce::Identifier filterRoutingKey{"FILTER_ROUTING"};
const juce::Identifier gainQKey{"FILTER_WITH_GAIN_Q"};
const juce::Identifier inputSendModeKey{"InputSendMode"};

juce::Identifier pointKey(const char* prefix, int j)
{
    return juce::Identifier(juce::String(prefix) + juce::String(j));
}

void warn(const juce::String& text)
{
    writeLogLineDirect("EQ curve tree: " + text, QXVLogLevel::WARN);
}

// An int property: absent, non-numeric or out of int range reads `fallback`.
int readInt(const juce::ValueTree& tree, const juce::Identifier& key, int fallback)
{
    const auto value = tree.getProperty(key);
    if (value.isVoid())
        return fallback;
    // The value is clamped as a double before narrowing, since casting an out-of-range double to
    // int is undefined: 3e9 becomes 2147483647, and 2.9 is cut to 2.
    const double number = static_cast<double>(value);
    // NaN would pass through the clamp unchanged, so it has to be caught first.
    if (!std::isfinite(number))
        return fallback;
    return static_cast<int>(std::clamp(number, -2147483648.0, 2147483647.0));
}

// Unlike readInt this lets NaN and infinity through; for coordinates, the compile step drops the
// group that holds them.
float readFloat(const juce::ValueTree& tree, const juce::Identifier& key)
{
    const auto value = tree.getProperty(key);
    return value.isVoid() ? 0.0f : static_cast<float>(static_cast<double>(value));
}

int clampScale(int index)
{
    return std::clamp(index, 0, static_cast<int>(QXVVelkorEQ::yScaleRangesDb.size()) - 1);
}
} // namespace

// The first set goes straight into active, so acquire and getPointGroups have something to return
// before anything is published. It is not counted in numPublished.
QXVVelkorEQCurveStore::QXVVelkorEQCurveStore()
{
    auto* empty = new CurveSet;
    empty->curves = QXVVelkorEQ::compile({}, empty->yScaleIndex);
    active = empty;
    lastPublished = empty;
}

// A set sits in exactly one of the three slots, so each is freed once. lastPublished is an alias
// of pending or active and must not be deleted as well. The audio side must have stopped calling
// acquire by now.
QXVVelkorEQCurveStore::~QXVVelkorEQCurveStore()
{
    delete pending.exchange(nullptr);
    delete retired.exchange(nullptr);
    delete active;
}

void QXVVelkorEQCurveStore::setPointGroups(std::vector<QXVVelkorEQ::PointGroup> groups, int yScaleIndex,
                                           int selectedGroupIndex)
{
    QXVOutsideStateChanges::note();
    auto set = std::make_unique<CurveSet>();
    set->yScaleIndex = clampScale(yScaleIndex);
    set->curves = QXVVelkorEQ::compile(std::move(groups), set->yScaleIndex);
    // The selection is checked against the bands that came out of compile, not the groups passed
    // in: with four groups of which one is dropped, selection 3 becomes -1.
    const int count = static_cast<int>(set->curves->bands.size());
    set->selectedGroupIndex = selectedGroupIndex >= 0 && selectedGroupIndex < count ? selectedGroupIndex : -1;
    publishedYScale = set->yScaleIndex;
    publishedSelection = set->selectedGroupIndex;

    // Has to come before release(), which leaves the unique_ptr empty. The set stays alive while
    // lastPublished points at it, because a set is freed only after a newer one has replaced it.
    lastPublished = set.get();
    // A set still waiting was never seen by the audio thread: it is ours to free.
    delete pending.exchange(set.release(), std::memory_order_acq_rel);
    numPublished.fetch_add(1, std::memory_order_acq_rel);
    // Empties the return slot so that the audio side can take the set just published. If A was
    // replaced by B and still filled the slot, a later set C would have to wait.
    collectRetired();
}

// The reference holds until the next setPointGroups, which may free this set.
const std::vector<QXVVelkorEQ::PointGroup>& QXVVelkorEQCurveStore::getPointGroups() const noexcept
{
    return lastPublished->curves->groups;
}

const QXVVelkorEQCurveStore::CurveSet& QXVVelkorEQCurveStore::acquire() noexcept
{
    // The old set can only go back once the message thread has emptied the return slot.
    if (retired.load(std::memory_order_acquire) == nullptr)
        if (const auto* newest = pending.exchange(nullptr, std::memory_order_acq_rel))
        {
            // From this store on the message thread may delete the old set, so a reference from an
            // earlier acquire must not be used after a newer call.
            retired.store(active, std::memory_order_release);
            active = newest;
        }
    return *active;
}

void QXVVelkorEQCurveStore::collectRetired() noexcept
{
    delete retired.exchange(nullptr, std::memory_order_acq_rel);
}

void QXVVelkorEQCurveStore::writeStateToTree(juce::ValueTree& nodeState) const
{
    const auto& groups = getPointGroups();
    // The children are built detached, so they can be compared with the tree before anything in it
    // changes.
    std::vector<juce::ValueTree> written;
    written.reserve(groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
    {
        const auto& group = groups[i];
        juce::ValueTree child("POINT_GROUP_" + juce::String(static_cast<int>(i)));
        child.setProperty(numPointsKey, static_cast<int>(group.points.size()), nullptr);
        child.setProperty(filterTypeKey, group.filterType, nullptr);
        child.setProperty(filterRoutingKey, group.filterRouting, nullptr);
        child.setProperty(gainQKey, static_cast<double>(group.gainQ), nullptr);
        for (size_t j = 0; j < group.points.size(); ++j)
        {
            const auto& p = group.points[j];
            const int n = static_cast<int>(j);
            child.setProperty(pointKey("POINT_X_NORM_", n), static_cast<double>(p.x), nullptr);
            child.setProperty(pointKey("POINT_Y_NORM_", n), static_cast<double>(p.y), nullptr);
            child.setProperty(pointKey("CONTROL_POINT_X_NORM_", n), static_cast<double>(p.controlX), nullptr);
            child.setProperty(pointKey("CONTROL_POINT_Y_NORM_", n), static_cast<double>(p.controlY), nullptr);
        }
        written.push_back(std::move(child));
    }

    auto tree = nodeState.getChildWithName(curveTree);
    if (!tree.isValid())
    {
        tree = juce::ValueTree(curveTree);
        nodeState.appendChild(tree, nullptr);
    }
    // A tree that already holds the published list is left as it is: a
    // restored curve keeps its own text, and its listeners hear no change.
    const juce::var numGroups = static_cast<int>(groups.size());
    const juce::var yScale = publishedYScale;
    // A newly made tree lacks both properties, so it counts as different and gets them even when
    // there are no groups.
    bool same = tree.hasProperty(numGroupsKey) && tree[numGroupsKey] == numGroups &&
                tree.hasProperty(yScaleKey) && tree[yScaleKey] == yScale &&
                tree.getNumChildren() == static_cast<int>(written.size());
    for (size_t i = 0; same && i < written.size(); ++i)
        same = tree.getChild(static_cast<int>(i)).isEquivalentTo(written[i]);
    if (same)
        return;

    tree.removeAllChildren(nullptr);
    tree.setProperty(numGroupsKey, numGroups, nullptr);
    tree.setProperty(yScaleKey, yScale, nullptr);
    for (size_t i = 0; i < written.size(); ++i)
        tree.addChild(written[i], static_cast<int>(i), nullptr);
}

void QXVVelkorEQCurveStore::applyStateTree(juce::ValueTree& nodeState)
{
    if (!nodeState.hasProperty(inputSendModeKey))
        nodeState.setProperty(inputSendModeKey, false, nullptr);

    auto tree = nodeState.getChildWithName(curveTree);
    if (!tree.isValid())
    {
        tree = juce::ValueTree(curveTree);
        nodeState.appendChild(tree, nullptr);
    }
    // A state without curves gives 0 here and goes on to publish an empty list, so loading it
    // clears the earlier curves. A negative count also reads as 0.
    int numGroups = std::max(0, readInt(tree, numGroupsKey, 0));
    if (numGroups > QXVVelkorEQ::maxGroups)
    {
        warn(juce::String(numGroups) + " groups; the first " + juce::String(QXVVelkorEQ::maxGroups) +
             " are read");
        numGroups = QXVVelkorEQ::maxGroups;
    }
    std::vector<QXVVelkorEQ::PointGroup> groups;
    for (int i = 0; i < numGroups; ++i)
    {
        // Past the last child getChild gives an invalid tree, so a count of 5 over 3 children logs
        // two lines and reads 3 groups.
        const auto child = tree.getChild(i); // by position; names are not compared
        if (!child.isValid())
        {
            warn("group " + juce::String(i) + " is missing and is skipped");
            continue;
        }
        int numPoints = std::max(0, readInt(child, numPointsKey, 0));
        if (numPoints > QXVVelkorEQ::maxPointsPerGroup)
        {
            warn("group " + juce::String(i) + " has " + juce::String(numPoints) + " points; the first " +
                 juce::String(QXVVelkorEQ::maxPointsPerGroup) + " are read");
            numPoints = QXVVelkorEQ::maxPointsPerGroup;
        }
        QXVVelkorEQ::PointGroup group;
        group.filterType = readInt(child, filterTypeKey, 0);
        group.filterRouting = readInt(child, filterRoutingKey, 0);
        group.gainQ = readFloat(child, gainQKey);
        for (int j = 0; j < numPoints; ++j)
            group.points.push_back({readFloat(child, pointKey("POINT_X_NORM_", j)),
                                    readFloat(child, pointKey("POINT_Y_NORM_", j)),
                                    readFloat(child, pointKey("CONTROL_POINT_X_NORM_", j)),
                                    readFloat(child, pointKey("CONTROL_POINT_Y_NORM_", j))});
        // Empty or non-finite groups are skipped (with their WARN line) by the compiler.
        groups.push_back(std::move(group));
    }
    // An absent scale reads as 0, not the 1 a new store starts with. setPointGroups does the
    // clamping; the check here just logs, so a stored 5 is reported as read as 2.
    const int storedScale = readInt(tree, yScaleKey, 0);
    if (storedScale != clampScale(storedScale))
        warn("scale index " + juce::String(storedScale) + " is read as " +
             juce::String(clampScale(storedScale)));
    // Taken before the list is moved from. The selection is not part of the tree; it carries over
    // from the last published set.
    const int count = static_cast<int>(groups.size());
    setPointGroups(std::move(groups), storedScale, publishedSelection < count ? publishedSelection : -1);
}
