#pragma once

// What a label asks its parent before it shows its text in lock brackets: a
// bound control (the dropdown) answers whether its binding is locked and
// whether its context menu, which offers the lock, is enabled.
class QXVLockStateQuery
{
public:
    virtual ~QXVLockStateQuery() = default;
    virtual bool isBindingLocked() const = 0;
    virtual bool isContextMenuEnabled() const = 0;
};
