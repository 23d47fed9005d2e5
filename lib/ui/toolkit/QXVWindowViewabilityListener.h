#pragma once

// An editor component that holds something only while its window is seen (a
// desktop listener, say) and lets it go while the host hides the window. The
// editor calls it on every component below it at each change of viewability
// once the window has shown (a window not yet mapped at the editor's opening
// is not heard of as hidden), before the frame callbacks are suspended or
// resumed. Message thread.
struct QXVWindowViewabilityListener
{
    virtual ~QXVWindowViewabilityListener() = default;
    virtual void windowViewabilityChanged(bool viewable) = 0;
};
