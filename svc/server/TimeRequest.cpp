// The HTTP time answer.
#include "svc/server/TimeRequest.h"

#include <algorithm>

namespace kovra::svc {
namespace {

// Only capital letters and spaces can appear in the first four bytes of a method such as "GET " or
// "POST".
bool isMethodByte(char c) {
    return (c >= 'A' && c <= 'Z') || c == ' ';
}

// Every answer closes the connection and states its body's length.
std::string response(const char* status, const std::string& body) {
    return std::string("HTTP/1.1 ") + status +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// gmtime_r writes into the local tm instead of shared static storage. The text has 25 characters,
// which fits in 40 bytes with its terminator.
std::string utcText(std::time_t now) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
    return text;
}

} // namespace

// For example, "GET /" passes on "GET ", but any text that starts with a space is rejected.
bool looksLikeHttp(std::string_view firstBytes) {
    return firstBytes.size() >= 4 && firstBytes.front() != ' ' &&
           std::all_of(firstBytes.begin(), firstBytes.begin() + 4, isMethodByte);
}

// A head counts as complete only if its terminating blank line ends within the limit. Otherwise it
// is TooLarge once that many bytes have arrived, and Incomplete before then.
RequestHead requestHeadStatus(std::string_view received) {
    const std::size_t end = received.find("\r\n\r\n");
    if (end != std::string_view::npos && end + 4 <= kMaxHttpRequestBytes) {
        return RequestHead::Complete;
    }
    return received.size() >= kMaxHttpRequestBytes ? RequestHead::TooLarge : RequestHead::Incomplete;
}

// The first line must contain exactly two spaces, and the first space must not come first. For
// example, "GET /utc/now HTTP/1.1" splits into GET, /utc/now and HTTP/1.1.
bool parseRequestLine(std::string_view head, RequestLine& line) {
    const std::string_view first = head.substr(0, head.find("\r\n"));
    const std::size_t space = first.find(' ');
    const std::size_t secondSpace = space == std::string_view::npos ? space : first.find(' ', space + 1);
    if (space == 0 || secondSpace == std::string_view::npos ||
        first.find(' ', secondSpace + 1) != std::string_view::npos) {
        return false;
    }
    line.method = first.substr(0, space);
    line.target = first.substr(space + 1, secondSpace - space - 1);
    line.version = first.substr(secondSpace + 1);
    return !line.target.empty() && !line.version.empty();
}

// The checks run in a fixed order: a malformed line or unknown version gets 400, then a method
// other than GET gets 405, then any other target gets 404.
std::string answerRequest(std::string_view head, std::time_t now) {
    RequestLine line;
    if (!parseRequestLine(head, line) || (line.version != "HTTP/1.0" && line.version != "HTTP/1.1")) {
        return badRequestResponse();
    }
    if (line.method != "GET") {
        return response("405 Method Not Allowed", "method not allowed\n");
    }
    if (line.target != "/utc/now") {
        return response("404 Not Found", "not found\n");
    }
    return response("200 OK", utcText(now));
}

std::string tooManyRequestsResponse() {
    return response("429 Too Many Requests", "too many requests\n");
}

std::string headTooLargeResponse() {
    return response("431 Request Header Fields Too Large", "request header too large\n");
}

std::string badRequestResponse() {
    return response("400 Bad Request", "bad request\n");
}

} // namespace kovra::svc
