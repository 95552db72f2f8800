// A small scene that shows the engine's drawing at work: the host's --demo option.
#pragma once

namespace kovra {

class Scene;

// A coloured background, sprites cut from a sheet made in memory (some moving, some inside a batch
// node), shapes, labels on outline and system fonts, and the statistics display. Needs the
// director's GL view, fitted by fitDemoPageToView.
Scene* createDemoScene();

} // namespace kovra
