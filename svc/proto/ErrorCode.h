// The error codes of the ERROR message; the connection-closing ones are marked.
#pragma once

#include <cstdint>

namespace kovra::svc {

enum class ErrorCode : std::uint16_t {
    None = 0,
    BadFrame = 1, // closes the connection
    BadField = 2,
    NotSignedIn = 3,
    UnknownPlayer = 4,
    BadSignature = 5,
    RegistrationClosed = 6,
    UnknownId = 7,
    RateLimited = 8,
    TooLarge = 9, // closes the connection when it is the frame that is too large
    NotInMatch = 10,
    AlreadyQueued = 11,
    Version = 12, // closes the connection
    ServerFull = 13,
    Internal = 14,
    Timeout = 15,
    BadAlias = 16,
};

// The code's name in upper case, for logs and error texts ("UNKNOWN" for codes from a newer peer).
const char* errorCodeName(ErrorCode code);

} // namespace kovra::svc
