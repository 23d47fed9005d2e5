#include "QXVEditorBase.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVJuceCompat.h"
#include "core/QXVWindowFrameClock.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVProcessorInterface.h"
#include "ui/shell/QXVScreenshot.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVEmbeddedImages.h"
#include "ui/toolkit/QXVTimer.h"
#include "ui/toolkit/QXVWindowEvents.h"
#include "ui/toolkit/QXVWindowViewabilityListener.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
// The process's one record of the shared look-and-feel: a weak pointer to it
// and the processor interfaces of the editors that hold a share.
struct SharedLookAndFeelRecord
{
    juce::SpinLock lock;
    std::weak_ptr<QXVLookAndFeel> lookAndFeel;
    std::vector<QXVProcessorInterface*> holders;
};

SharedLookAndFeelRecord& sharedRecord()
{
    static SharedLookAndFeelRecord record;
    return record;
}

int roundHalfUp(double value)
{
    return static_cast<int>(std::floor(value + 0.5));
}

QXVEditorBase::OpenGLSwitch& openGLSwitchReplacement()
{
    static QXVEditorBase::OpenGLSwitch replacement;
    return replacement;
}

QXVEditorBase::Clock& screenshotClock()
{
    static QXVEditorBase::Clock clock;
    return clock;
}

QXVEditorBase::ViewableProbe& viewableProbe()
{
    static QXVEditorBase::ViewableProbe probe;
    return probe;
}

constexpr size_t openGLImageCacheBytes = 0x4000000; // 64 MiB
} // namespace

// One editor's share of the look-and-feel. When the editor goes and others
// live on, the look-and-feel moves to the interface of the editor opened last
// among them; the last share makes the framework's own look the default again
// before the look-and-feel is deleted.
class QXVEditorBase::LookAndFeelShare
{
public:
    explicit LookAndFeelShare(QXVProcessorInterface* holderInterface) : holder(holderInterface)
    {
        auto& record = sharedRecord();
        const juce::SpinLock::ScopedLockType sl(record.lock);
        lookAndFeel = record.lookAndFeel.lock();
        if (lookAndFeel == nullptr)
        {
            lookAndFeel = std::make_shared<QXVLookAndFeel>();
            record.lookAndFeel = lookAndFeel;
        }
        record.holders.push_back(holder);
    }

    ~LookAndFeelShare()
    {
        auto& record = sharedRecord();
        bool last = false;
        {
            const juce::SpinLock::ScopedLockType sl(record.lock);
            auto& holders = record.holders;
            for (auto it = holders.begin(); it != holders.end(); ++it)
                if (*it == holder)
                {
                    holders.erase(it);
                    break;
                }
            last = holders.empty();
            if (!last && lookAndFeel->processorInterface == holder)
                lookAndFeel->processorInterface = holders.back();
        }
        if (last && &juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        lookAndFeel.reset();
    }

    QXVLookAndFeel& get() const noexcept { return *lookAndFeel; }

private:
    QXVProcessorInterface* holder;
    std::shared_ptr<QXVLookAndFeel> lookAndFeel;
};

class QXVEditorBase::ViewabilityTimer : public juce::Timer
{
public:
    explicit ViewabilityTimer(QXVEditorBase& e) : editor(e) {}
    ~ViewabilityTimer() override { stopTimer(); }
    void timerCallback() override { editor.checkWindowViewable(); }

private:
    QXVEditorBase& editor;
};

juce::DropShadow QXVEditorBase::tooltipShadow()
{
    return juce::DropShadow(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x66)), 10, {0, 2});
}

QXVEditorBase::QXVEditorBase(juce::AudioProcessor& processor, QXVProcessorInterface* processorInterface)
    : QXVEditorFrame(processor), QXVProcessorAccess(processorInterface),
      QXVMessageListener(processorInterface),
      lookAndFeelShare(std::make_unique<LookAndFeelShare>(processorInterface)),
      tooltipWindow(this, tooltipDelayMs), tooltipShadower(tooltipShadow())
{
    openGLContext.setPixelFormat(openGLPixelFormat);

    // The settings file may have changed since the processor read it.
    if (auto* globalInfo = settings())
        globalInfo->load();

    setOpaque(true);
    setResizable(true, true);

    auto& lookAndFeel = lookAndFeelShare->get();
    lookAndFeel.processorInterface = processorInterface;
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);

    listenForMessage(QXVMessageNames::TOOLTIP_STATE_CHANGED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::EDITOR_SCALE_FACTOR_CHANGED);
    listenForMessage(QXVMessageNames::ENABLE_OPEN_GL_CHANGED);
    listenForMessage(QXVMessageNames::TAKE_UI_SCREENSHOT);

    tooltipShadower.setOwner(&tooltipWindow);
    updateTooltipState();
    attachHostKeys();

    if (processorInterface != nullptr)
    {
        processorInterface->editorCreated = true;
        processorInterface->editorOpen = true;
    }
}

QXVEditorBase::~QXVEditorBase()
{
    viewabilityTimer.reset();
    if (auto* top = hostKeysOn.getComponent())
        top->removeKeyListener(&hostKeys);
    beginClosing();
    switchOpenGL(false);
}

void QXVEditorBase::beginClosing()
{
    if (closing)
        return;
    closing = true;
    if (viewabilityTimer != nullptr)
        viewabilityTimer->stopTimer();
    // The window may outlive the editor (a wrapper's component holds it): it runs as the framework runs it.
    slowWindowFrames(false);
    // An open menu would outlive the views and looks it draws with; its
    // answer (0) still arrives, and every menu callback checks that its
    // component lives. Menus are process-wide windows: one the user is in
    // closes anyway when they click elsewhere, as closing an editor takes.
    juce::PopupMenu::dismissAllActiveMenus();
    if (processorInterface == nullptr)
        return;
    processorInterface->editorOpen = false;
    if (auto* issues = processorInterface->getActionableIssueManager())
        issues->removeConfirmationIssues();
}

QXVEditorBase::OpenGLSwitch QXVEditorBase::setOpenGLSwitchForTesting(OpenGLSwitch replacement)
{
    auto previous = std::move(openGLSwitchReplacement());
    openGLSwitchReplacement() = std::move(replacement);
    return previous;
}

QXVEditorBase::Clock QXVEditorBase::setScreenshotClockForTesting(Clock clock)
{
    auto previous = std::move(screenshotClock());
    screenshotClock() = std::move(clock);
    return previous;
}

void QXVEditorBase::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    attachHostKeys();
    updateRenderer();
    if (viewabilityTimer == nullptr)
        viewabilityTimer = std::make_unique<ViewabilityTimer>(*this);
    if (getPeer() != nullptr && !closing)
        viewabilityTimer->startTimer(viewableCheckIntervalMs);
    else
        viewabilityTimer->stopTimer();
    checkWindowViewable();
}

QXVEditorBase::ViewableProbe QXVEditorBase::setViewableProbeForTesting(ViewableProbe probe)
{
    auto previous = std::move(viewableProbe());
    viewableProbe() = std::move(probe);
    return previous;
}

void QXVEditorBase::checkWindowViewable()
{
    std::optional<bool> viewable;
    if (const auto& probe = viewableProbe())
        viewable = probe(*this);
    else if (auto* peer = getPeer())
        viewable = QXVHostWindow::isViewable(peer->getNativeHandle());
    // Without a window (or an answer) the editor counts as shown, as before.
    if (viewable.value_or(false))
        windowShownOnce = true;
    setWindowViewable(viewable.value_or(true));
    // The framework sets a window's frame rate again when the window moves or
    // the displays change, hidden or not.
    if (!closing)
        slowWindowFrames(!windowViewable);
}

int QXVEditorBase::shownFrameIntervalMs(int displayIntervalMs, double userFrameIntervalMs)
{
    if (displayIntervalMs <= 0)
        return displayIntervalMs;
    // The display's ticks from one frame of the given interval to the next.
    const auto ticksPerFrame = [displayIntervalMs](double frameIntervalMs)
    {
        int ticks = 1;
        while (ticks < 1000 &&
               !QXVComponent::isFrameDue(ticks * displayIntervalMs / 1000.0, 0.0, frameIntervalMs))
            ++ticks;
        return ticks;
    };
    const int fastest = ticksPerFrame(1000.0 / QXVSettingRules::frameRates.back());
    const int user = ticksPerFrame(userFrameIntervalMs);
    // The most ticks a tick can stand for: it divides the user's frame, so that
    // every frame falls on a tick as before.
    for (int ticks = fastest; ticks > 1; --ticks)
        if (user % ticks == 0 && ticks * displayIntervalMs <= maxShownFrameIntervalMs)
            return ticks * displayIntervalMs;
    return displayIntervalMs;
}

void QXVEditorBase::slowWindowFrames(bool slow)
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return;
    if (!slow)
    {
        if (closing)
        {
            if (std::exchange(windowFramesSet, false))
                qxv::compat::setWindowFrameRate(*peer, 0);
            return;
        }
        const int display = qxv::compat::displayFrameIntervalMs(*peer);
        const double user = processorInterface != nullptr && processorInterface->getGlobalInfo() != nullptr
                                ? processorInterface->getGlobalInfo()->getFrameIntervalMs()
                                : 1000.0 / QXVSettingRules::frameRates.back();
        const int shown = shownFrameIntervalMs(display, user);
        if (shown <= 0 || qxv::compat::windowFrameIntervalMs(*peer) == shown)
            return;
        if (shown == display)
        {
            if (std::exchange(windowFramesSet, false))
                qxv::compat::setWindowFrameRate(*peer, 0);
        }
        else if (qxv::compat::setWindowFrameIntervalMs(*peer, shown))
            windowFramesSet = true;
        return;
    }
    // Not before the window first shows: it paints its first frame at the tick after it maps.
    if (!windowShownOnce)
        return;
    if (qxv::compat::windowFrameIntervalMs(*peer) != 1000 / hiddenFrameRateHz &&
        qxv::compat::setWindowFrameRate(*peer, hiddenFrameRateHz))
        windowFramesSet = true;
}

void QXVEditorBase::setWindowViewable(bool viewable)
{
    if (viewable == windowViewable || closing)
        return;
    windowViewable = viewable;
    if (processorInterface != nullptr)
        processorInterface->editorOpen = viewable;
    // The timers that serve what the editor shows wait for it to be seen again.
    QXVTimer::holdTimersBelow(*this, !viewable);
    // The window's own frame clock slows: a hidden window wakes the message
    // thread a few times a second, and paints within a tick once shown.
    slowWindowFrames(!viewable);
    std::function<void(juce::Component&)> tell = [&](juce::Component& c)
    {
        if (auto* listener = dynamic_cast<QXVWindowViewabilityListener*>(&c))
            listener->windowViewabilityChanged(viewable);
        for (auto* child : c.getChildren())
            tell(*child);
    };
    // A window not yet mapped when the editor opens counts as hidden, but nothing was seen yet to hide.
    if (viewable || windowShownOnce)
        tell(*this);
    if (!viewable)
    {
        // No pointer rests on a window that is not viewable.
        tooltipWindow.stopPolling();
        // Every frame callback below stops; those that ran are written down.
        std::function<void(juce::Component&)> suspend = [&](juce::Component& c)
        {
            if (auto* component = dynamic_cast<QXVComponent*>(&c);
                component != nullptr && !component->isFrameCallbackSuspended())
            {
                component->setFrameCallbackSuspended(true);
                suspendedWhileHidden.emplace_back(component);
            }
            for (auto* child : c.getChildren())
                suspend(*child);
        };
        suspend(*this);
        return;
    }
    // Back: each one written down runs again, except below a part of the main
    // view (a page, a strip) that was hidden meanwhile: its hiding suspends it.
    const auto belowHiddenPart = [this](juce::Component& component)
    {
        for (auto* c = &component; c != nullptr; c = c->getParentComponent())
            if (auto* parent = c->getParentComponent();
                parent != nullptr && parent->getParentComponent() == this)
                return !c->isVisible();
        return false;
    };
    auto suspended = std::move(suspendedWhileHidden);
    suspendedWhileHidden.clear();
    for (auto& pointer : suspended)
        if (auto* component = dynamic_cast<QXVComponent*>(pointer.getComponent()))
            if (!belowHiddenPart(*component))
                component->setFrameCallbackSuspended(false);
}

void QXVEditorBase::attachHostKeys()
{
    // A key no view used travels up to the outermost component, where the
    // listener hands it to the host's window.
    QXVWindowEvents::watch();
    auto* top = getTopLevelComponent();
    if (top == hostKeysOn.getComponent())
        return;
    if (auto* previous = hostKeysOn.getComponent())
        previous->removeKeyListener(&hostKeys);
    top->addKeyListener(&hostKeys);
    hostKeysOn = top;
}

void QXVEditorBase::updateRenderer()
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return;

    // This framework's peers offer the software renderer only; it draws
    // beneath an attached OpenGL context too.
    const auto engines = peer->getAvailableRenderingEngines();
    const int software = juce::jmax(0, engines.indexOf("Software Renderer"));
    if (software < engines.size() && peer->getCurrentRenderingEngine() != software)
        peer->setCurrentRenderingEngine(software);

    auto* globalInfo = settings();
    const bool openGL = globalInfo != nullptr && QXVSettingRules::attachesOpenGL(globalInfo->getProperty(
                                                     globalSettingsKeys().ENABLE_OPEN_GL, juce::var()));
    rendererChoice = RendererChoice{engines[software], openGL};
    switchOpenGL(openGL);
}

void QXVEditorBase::switchOpenGL(bool attach)
{
    if (const auto& replacement = openGLSwitchReplacement())
    {
        replacement(*this, attach);
        return;
    }
    if (attach)
    {
        openGLContext.setImageCacheSize(openGLImageCacheBytes);
        openGLContext.attachTo(*this);
    }
    else if (openGLContext.isAttached())
    {
        // Detaching ends the context's native context with it.
        openGLContext.detach();
    }
}

juce::File QXVEditorBase::takeScreenshot()
{
    const auto image = createComponentSnapshot(getLocalBounds(), true, 2.0f);
    const auto now = screenshotClock() ? screenshotClock()() : juce::Time::getCurrentTime();
    const auto file =
        QXVScreenshot::writePng(image, QXVScreenshot::defaultFolder(), QXVScreenshot::fileNameFor(now));
    if (file.existsAsFile())
        QXVSiteLinks::revealInFileBrowser(file);
    return file;
}

void QXVEditorBase::dragOperationStarted(const juce::DragAndDropTarget::SourceDetails&)
{
    postDragNotice(QXVMessageNames::GLOBAL_DRAG_STARTED);
}

void QXVEditorBase::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails&)
{
    postDragNotice(QXVMessageNames::GLOBAL_DRAG_FINISHED);
}

void QXVEditorBase::postDragNotice(const char* name)
{
    if (closing || processorInterface == nullptr)
        return;
    if (auto* bus = processorInterface->getMessageManager())
        bus->postMessage(name, {}, {}, {}, {});
}

QXVGlobalInfo* QXVEditorBase::settings() const
{
    return processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr;
}

QXVLookAndFeel& QXVEditorBase::getSharedLookAndFeel() const noexcept
{
    return lookAndFeelShare->get();
}

double QXVEditorBase::getScaleFactor()
{
    auto* globalInfo = settings();
    if (globalInfo == nullptr)
        return 1.0;
    if (const auto stored = globalInfo->getEditorScaleFactor())
        return *stored;
    const double fitting = getFittingScale(1.0);
    globalInfo->storeEditorScaleFactor(fitting);
    return fitting;
}

double QXVEditorBase::getFittingScale(double target) const
{
    return QXVSettingRules::nearestFittingEditorScale(target,
                                                      [this](double s) { return scaleFitsDisplay(s); });
}

bool QXVEditorBase::scaleFitsDisplay(double scale) const
{
    std::optional<std::pair<int, int>> size;
    if (const auto area = getUserAreaUnderCentre())
        size = std::make_pair(area->getWidth(), area->getHeight());
    return QXVSettingRules::editorScaleFits(scale, size, baseWidth, baseHeight);
}

std::optional<juce::Rectangle<int>> QXVEditorBase::getUserAreaUnderCentre() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    if (displays.isEmpty())
        return std::nullopt;

    const auto bounds = getScreenBounds();
    const juce::Point<int> centre(bounds.getX() + bounds.getWidth() / 2,
                                  bounds.getY() + bounds.getHeight() / 2);
    for (const auto& display : displays)
        if (display.totalArea.contains(centre))
            return display.userArea;

    // None holds the centre: the nearest display centre, the later one on a tie.
    const juce::Displays::Display* nearest = nullptr;
    double nearestDistance = std::numeric_limits<double>::max();
    for (const auto& display : displays)
    {
        const double distance = centre.toDouble().getDistanceFrom(display.totalArea.toDouble().getCentre());
        if (distance <= nearestDistance)
        {
            nearest = &display;
            nearestDistance = distance;
        }
    }
    return nearest->userArea;
}

void QXVEditorBase::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(backgroundColour));
}

void QXVEditorBase::resized()
{
    if (creationFinished)
        storeScaleOfPresentSize();
}

double QXVEditorBase::getFittedScale() const noexcept
{
    if (baseWidth <= 0 || baseHeight <= 0)
        return 1.0;
    const double byWidth = getWidth() / static_cast<double>(baseWidth);
    const double byHeight = getHeight() / static_cast<double>(baseHeight);
    if (baseHeight * byWidth <= getHeight() + 0.5)
        return byWidth;
    return std::min(byWidth, byHeight);
}

juce::AffineTransform QXVEditorBase::getFittedTransform() const noexcept
{
    const double scale = getFittedScale();
    const double x = std::max(0.0, std::round((getWidth() - baseWidth * scale) * 0.5));
    const double y = std::max(0.0, std::round((getHeight() - baseHeight * scale) * 0.5));
    return juce::AffineTransform::scale(static_cast<float>(scale))
        .translated(static_cast<float>(x), static_cast<float>(y));
}

void QXVEditorBase::storeScaleOfPresentSize()
{
    if (baseWidth <= 0)
        return;
    const double scale = getFittedScale();
    if (auto* globalInfo = settings(); globalInfo != nullptr && std::isfinite(scale))
        globalInfo->storeEditorScaleFactor(scale);
}

void QXVEditorBase::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::TOOLTIP_STATE_CHANGED)
        updateTooltipState();
    // A window the host sized against the design's aspect keeps its size while
    // the scale fitted into it is the stored one.
    if (name == QXVMessageNames::PRESET_LOAD_FINISHED || name == QXVMessageNames::EDITOR_SCALE_FACTOR_CHANGED)
        if (baseWidth > 0)
            if (const double scale = getScaleFactor(); std::abs(scale - getFittedScale()) > 1e-9)
                setScaledSize(scale);
    if (name == QXVMessageNames::ENABLE_OPEN_GL_CHANGED)
        updateRenderer();
    if (name == QXVMessageNames::TAKE_UI_SCREENSHOT)
        takeScreenshot();
}

void QXVEditorBase::updateTooltipState()
{
    auto* globalInfo = settings();
    tooltipsEnabled = globalInfo != nullptr && globalInfo->getBool(globalSettingsKeys().TOOLTIP_STATE, false);
    tooltipWindow.setTipsEnabled(tooltipsEnabled);
}

void QXVEditorBase::setBaseSize(int width, int height)
{
    baseWidth = width;
    baseHeight = height;
    auto* constrainer = getConstrainer();
    if (constrainer == nullptr)
        return;
    constrainer->setFixedAspectRatio(width > 0 && height > 0 ? width / static_cast<double>(height) : 0.0);
    setResizeLimits(roundHalfUp(width * QXVSettingRules::minEditorScale),
                    roundHalfUp(height * QXVSettingRules::minEditorScale),
                    roundHalfUp(width * QXVSettingRules::maxEditorScale),
                    roundHalfUp(height * QXVSettingRules::maxEditorScale));
}

void QXVEditorBase::fitToDisplay()
{
    const auto area = getUserAreaUnderCentre();
    if (!area)
        return;
    if (getWidth() > area->getWidth() * 0.99 || getHeight() > area->getHeight() * 0.95)
        setScaledSize(getFittingScale(getScaleFactor()));
}

void QXVEditorBase::finishCreation()
{
    creationFinished = true;
    storeScaleOfPresentSize();
}

void QXVEditorBase::setScaledSize(double scale)
{
    setSize(roundHalfUp(baseWidth * scale), roundHalfUp(baseHeight * scale));
}
