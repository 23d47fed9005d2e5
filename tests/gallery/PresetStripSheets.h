#pragma once

class QXVTessalyMainView;

namespace tessaly::gallery
{
// The whole main view on a page (0 Engine, 3 Play) as the bus leaves it, with
// the preset strip closed over the top bar's middle or its panel open.
void showPresetStrip(QXVTessalyMainView& view, int page, bool open);
} // namespace tessaly::gallery
