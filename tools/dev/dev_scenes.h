// Scenes for looking at the renderer and the generated art ("demo", "gallery", "big_board"), in
// the development program only.
#pragma once

namespace app {
// `variant` picks the demo's skin.
void RegisterDevScenes(int variant);
}  // namespace app
