// The public time on the service's port: a connection that opens with an HTTP method is answered
// as HTTP/1.x. Only "GET /utc/now" is served; the body is the UTC time as 2025-01-31T12:34:56+00:00.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace kovra::svc {

inline constexpr std::size_t kMaxHttpRequestBytes = 2048;

// Whether the first four bytes of a connection start an HTTP request rather than a frame (a valid
// frame length has zero in its two high bytes, never a letter or a space).
bool looksLikeHttp(std::string_view firstBytes);

enum class RequestHead { Incomplete, Complete, TooLarge };
// Whether the request line and headers (up to the blank line) have all arrived within the cap.
RequestHead requestHeadStatus(std::string_view received);

struct RequestLine {
    std::string_view method;
    std::string_view target;
    std::string_view version;
};
// Splits "METHOD SP TARGET SP VERSION" of the first line; false when it is not of that form.
bool parseRequestLine(std::string_view head, RequestLine& line);

// The whole response to a complete request head: 200 with the time, 404, 405, or 400.
std::string answerRequest(std::string_view head, std::time_t now);
std::string tooManyRequestsResponse();
// A head past kMaxHttpRequestBytes gets 431; one that is malformed or never ended, 400.
std::string headTooLargeResponse();
std::string badRequestResponse();

} // namespace kovra::svc
