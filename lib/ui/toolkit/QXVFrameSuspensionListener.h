#pragma once

// An editor component that holds something for its frames (a watcher on the
// engine) and lets it go when its frame callback is suspended (its page,
// panel or window hidden), as no frame callback would come to release it.
// QXVComponent calls it after each change of the suspension. Message thread.
struct QXVFrameSuspensionListener
{
    virtual ~QXVFrameSuspensionListener() = default;
    virtual void frameCallbackSuspensionChanged(bool suspended) = 0;
};
