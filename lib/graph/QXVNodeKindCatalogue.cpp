/*
 * Keeps one process-wide pointer, stored with release and loaded with acquire, so a thread that
 * sees the catalogue also sees its finished contents.
 */
#include "QXVNodeKindCatalogue.h"

#include <atomic>

namespace
{
std::atomic<const QXVNodeKindCatalogue*> installedCatalogue{nullptr};
} // namespace

void QXVNodeKindCatalogue::install(const QXVNodeKindCatalogue* catalogue) noexcept
{
    installedCatalogue.store(catalogue, std::memory_order_release);
}

const QXVNodeKindCatalogue* QXVNodeKindCatalogue::getInstalled() noexcept
{
    return installedCatalogue.load(std::memory_order_acquire);
}
