// The debug console's commands that reach the director, the scene, the caches, the file layer and the
// GL view.
#pragma once

namespace kovra {

class Console;

// Adds "director", "fileutils", "fps", "projection", "resolution", "scenegraph", "texture", "touch"
// and "upload". Each runs its engine work on the main thread; "upload" writes into the writable folder.
void addEngineCommands(Console& console);

} // namespace kovra
