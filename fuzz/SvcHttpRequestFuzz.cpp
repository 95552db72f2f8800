// The service's HTTP side: the method sniffing, the head limit, the request-line parser and the
// answer built from it.
#include "svc/server/TimeRequest.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kovra::svc;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    looksLikeHttp(text);
    if (requestHeadStatus(text) != RequestHead::Complete) {
        return 0;
    }
    RequestLine line;
    if (parseRequestLine(text, line) && (line.method.data() < text.data() ||
                                         line.version.data() + line.version.size() > text.data() + size)) {
        std::abort();
    }
    if (answerRequest(text, 0).rfind("HTTP/1.1 ", 0) != 0) {
        std::abort();
    }
    return 0;
}
