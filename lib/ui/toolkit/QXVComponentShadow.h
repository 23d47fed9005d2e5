#pragma once

#include "services/QXVProcessorAccess.h"
#include "ui/toolkit/QXVShadowRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The drop shadow of another component (its target): a sibling directly
// behind the target that follows its bounds (grown by the margin), parent and
// visibility, and paints the target's shadow in a numbered style (leaving out
// the inside of the outline where the target covers it, QXVShadowCover). It ignores
// the mouse and draws nothing until its owner enables drawing.
class QXVComponentShadow : public juce::Component, public juce::ComponentListener, public QXVProcessorAccess
{
public:
    static constexpr int defaultMargin = 20;
    static constexpr QXVShadowLook::Look defaultStyle = QXVShadowLook::SteelRaisedLarge;

    explicit QXVComponentShadow(QXVProcessorInterface* processorInterface);
    ~QXVComponentShadow() override;

    // Follows the target from now on and takes its bounds, parent and visibility.
    void attachTo(juce::Component& newTarget);
    juce::Component* getTarget() const noexcept { return target; }

    // A custom outline in the target's coordinates; an equal one keeps the cache.
    void setShadowPath(juce::Path outline);
    void setDrawingEnabled(bool enabled, bool hideWhenDisabled);
    void setStyle(QXVShadowLook::Look newStyle);

    bool isDrawingEnabled() const noexcept { return drawingEnabled; }
    bool hidesWhenDisabled() const noexcept { return hideWhenDisabled; }
    int getStyle() const noexcept { return style; }
    int getMargin() const noexcept { return margin; }
    // The renderer it draws through: its own, or the shared one.
    const QXVShadowRenderer& getRenderer() const noexcept { return shared != nullptr ? *shared : *renderer; }
    // Draws through a renderer owned elsewhere, so that many shadows of one
    // shape keep one cached image; null returns to its own. The owner of the
    // shared renderer keeps it alive while this shadow can paint.
    void useSharedRenderer(QXVShadowRenderer* sharedRenderer);
    QXVShadowRenderer* getSharedRenderer() const noexcept { return shared; }
    // The custom outline, and whether it is used instead of the target's bounds.
    const juce::Path& getShadowPath() const noexcept { return customOutline; }
    bool usesShadowPath() const noexcept { return useCustomOutline; }

    void paint(juce::Graphics& g) override;
    // The part of the shadow (its coordinates) that its parent's background
    // image holds (QXVShadowComposite): its own paint leaves it out. Empty by default.
    void setCompositedArea(juce::RectangleList<int> area);
    const juce::RectangleList<int>& getCompositedArea() const noexcept { return compositedArea; }
    // Paints the shadow into that image: the whole of the clip, also under
    // the target's opaque descendants (whose copies of what lies beneath take it from there).
    void paintIntoComposite(juce::Graphics& g);
    // Renders the shadow's layers now if its cache is stale, drawing nothing
    // (its next paint draws from the cache).
    void prepareRender();
    // Paints that drew some of the shadow (a clip left after what covers it).
    int getDrawCount() const noexcept { return drawCount; }

    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged(juce::Component& component) override;
    void componentParentHierarchyChanged(juce::Component& component) override;
    void componentEnablementChanged(juce::Component& component) override;

private:
    void followBounds();
    juce::Path currentOutline() const;
    // The renderer it draws through, loaded with its style and margin for that outline.
    QXVShadowRenderer& readyRenderer(const juce::Path& outline);
    void followParent();

    juce::Component* target = nullptr;
    std::unique_ptr<QXVShadowRenderer> renderer;
    QXVShadowRenderer* shared = nullptr;
    juce::Path customOutline;
    bool useCustomOutline = false;
    bool drawingEnabled = false;
    bool hideWhenDisabled = false;
    int margin = defaultMargin;
    QXVShadowLook::Look style = defaultStyle;
    int drawCount = 0;
    juce::RectangleList<int> compositedArea;
    bool paintingComposite = false;

    JUCE_DECLARE_NON_COPYABLE(QXVComponentShadow)
};
