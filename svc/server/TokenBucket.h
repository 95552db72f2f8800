// A token bucket: `burst` tokens at most, refilled at `perSecond`.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kovra::svc {

class TokenBucket {
public:
    TokenBucket() = default;
    TokenBucket(double burst, double perSecond, std::int64_t nowMs)
        : _burst(burst), _perSecond(perSecond), _tokens(burst), _lastMs(nowMs) {}

    // Takes one token; false when none is left.
    bool take(std::int64_t nowMs) {
        if (!ready(nowMs)) {
            return false;
        }
        _tokens -= 1.0;
        return true;
    }
    // Whether a token is there to take.
    bool ready(std::int64_t nowMs) {
        refill(nowMs);
        return _tokens >= 1.0;
    }
    bool full(std::int64_t nowMs) {
        refill(nowMs);
        return _tokens >= _burst;
    }

private:
    void refill(std::int64_t nowMs) {
        _tokens = std::min(_burst, _tokens + static_cast<double>(nowMs - _lastMs) * _perSecond / 1000.0);
        _lastMs = nowMs;
    }

    double _burst = 0;
    double _perSecond = 0;
    double _tokens = 0;
    std::int64_t _lastMs = 0;
};

} // namespace kovra::svc
