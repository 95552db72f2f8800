// libcurl opened at the first request instead of at program start: it and the two dozen libraries
// only it pulls in cost start-up time that only online features need.
#pragma once

#include <curl/curl.h>

#include <string>

namespace kovra {

// The few libcurl entry points the fetcher calls, resolved from the library opened by name.
struct CurlLibrary {
    // Opens the library and initialises it, once per name for the life of the process; null, with
    // the reason in `error`, when it is missing or lacks an entry point. Thread-safe.
    static const CurlLibrary* open(const std::string& name, std::string& error);

    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
};

} // namespace kovra
