// Looking at what an output file would replace.
#include "app/native/OutputFile.h"

#include "engine/platform/RegularFile.h"

#include <algorithm>
#include <limits>

namespace kovra {

std::string outputRefusal(const std::string& path, std::string_view signature, const char* kind) {
    OpenedFile file = openBoundedFile(path, std::numeric_limits<std::size_t>::max());
    if (file.outcome == FileReadOutcome::Missing) {
        return {};
    }
    if (file.outcome != FileReadOutcome::Read) {
        return refusalReason(file.outcome, file.error, 0);
    }
    file.size = std::min(file.size, signature.size());
    std::string start(file.size, '\0');
    const long long read = readOpenedFile(file, start.data());
    if (read == 0 || (read > 0 && start == signature)) {
        return {};
    }
    return read < 0 ? refusalReason(file.outcome, file.error, 0) : std::string("is not ") + kind;
}

} // namespace kovra
