// The host's output files (--screenshot, --record-touches, the test driver's result): which files
// already there they may replace, and that no two of them are one file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// Empty when an output may be written at the path: nothing is there, or an empty regular file, or a
// regular file that begins with `signature` (one of the outputs of its kind). Otherwise why not, for a
// message after the path ("is not a PNG picture"); `kind` names what the file would have to be.
std::string outputRefusal(const std::string& path, std::string_view signature, const char* kind);

// A file the run would write: what asks for it (an option, or a few words), where, and why what is
// there may not be replaced (outputRefusal).
struct OutputFile {
    const char* what;
    std::string path;
    std::string (*refusal)(const std::string& path);
};

// The files the running game holds or reads, which no output may replace (empty: none).
struct OwnFiles {
    std::string lockFile;    // its home's lock file
    std::string assetFolder; // every file in it
};

// Looked at before anything starts: an output never replaces a file that is not of its kind, nor one of
// the game's own, and two outputs never name one file, by whatever spelling or link. Each refusal is
// said on standard error; false when there is any.
bool outputsMayBeWritten(const std::vector<OutputFile>& outputs, const OwnFiles& own);

// Whether the two paths name one file: one place once links (a last one that leads nowhere too), "."
// and ".." are resolved, or one file under two names.
bool nameOneFile(const std::string& first, const std::string& second);

} // namespace kovra
