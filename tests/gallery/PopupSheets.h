#pragma once

class QXVTessalyMainView;

namespace tessaly::gallery
{
// The whole main view on the Engine page with the modulator popup open on
// modulation source k (its cross over the bottom panel's right end).
void showEnginePageWithModulatorPopup(QXVTessalyMainView& view, int k);
// The whole main view with the create-pack dialog open, a name typed or not.
void showCreatePackDialog(QXVTessalyMainView& view, bool withName);
} // namespace tessaly::gallery
