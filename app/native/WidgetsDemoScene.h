// The host's widget page: the host's --demo widgets option.
#pragma once

namespace kovra {

class Scene;

// Layouts of each type with colour, gradient and nine-sliced backgrounds, buttons that light up
// while pressed and take the focus when clicked (the arrow keys move it), stencil and scissor
// clipping, a nine-slice sprite from a sheet made in memory, two edit boxes and a small video player
// looping a clip made at start. Needs the director's GL view, fitted by fitDemoPageToView.
Scene* createWidgetsDemoScene();

} // namespace kovra
