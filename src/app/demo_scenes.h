// Scenes for looking at the renderer and the generated art ("demo", "gallery").
#pragma once

namespace app {
// `variant` picks the demo's skin.
void RegisterDemoScenes(int variant);
}  // namespace app
