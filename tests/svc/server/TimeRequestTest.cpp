// The public time on the service's port: the request parser as a table, then real requests.
#include "svc/server/TimeRequest.h"
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <functional>
#include <regex>

namespace kovra::svc::test {
namespace {

// Each status is checked as a prefix of the answer. An HTTP/1.0 request is still answered with an
// HTTP/1.1 status line, while a doubled space, a missing version or HTTP/2.0 get 400.
TEST(TimeRequest, AnswersByMethodAndPath) {
    const std::time_t when = 1738326896; // 2025-01-31T12:34:56Z
    struct Case {
        const char* head;
        const char* status;
    } cases[] = {
        {"GET /utc/now HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK"},
        {"GET /utc/now HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
        {"GET /utc/later HTTP/1.1\r\n\r\n", "HTTP/1.1 404"},
        {"POST /utc/now HTTP/1.1\r\n\r\n", "HTTP/1.1 405"},
        {"GET /utc/now HTTP/2.0\r\n\r\n", "HTTP/1.1 400"},
        {"GET  /utc/now HTTP/1.1\r\n\r\n", "HTTP/1.1 400"},
        {"GET /utc/now\r\n\r\n", "HTTP/1.1 400"},
    };
    for (const Case& c : cases) {
        // `rfind(prefix, 0)` returns 0 only when the answer starts with the prefix.
        EXPECT_EQ(answerRequest(c.head, when).rfind(c.status, 0), 0u) << c.head;
    }
    const std::string ok = answerRequest(cases[0].head, when);
    // The timestamp closes the body and is 25 characters: 10 for the date, 1 for "T", 8 for the
    // time and 6 for "+00:00".
    EXPECT_EQ(ok.substr(ok.size() - 25), "2025-01-31T12:34:56+00:00");
}

TEST(TimeRequest, TellsHttpFromFrames) {
    // Method-like first bytes mark HTTP; a frame's leading bytes and a leading space do not.
    EXPECT_TRUE(looksLikeHttp("GET "));
    EXPECT_TRUE(looksLikeHttp("POST"));
    EXPECT_FALSE(looksLikeHttp(std::string("\x0c\x00\x00\x00", 4)));
    EXPECT_FALSE(looksLikeHttp(" GET"));
    // A head without its closing blank line is still incomplete. 2048 bytes that never end one are
    // already too large.
    EXPECT_EQ(requestHeadStatus("GET /utc/now HTTP/1.1\r\n"), RequestHead::Incomplete);
    EXPECT_EQ(requestHeadStatus(std::string(2048, 'A')), RequestHead::TooLarge);
}

void sendRequest(TestClient& client, const std::string& request) {
    client.sendRaw(std::vector<std::uint8_t>(request.begin(), request.end()));
}

// Everything the service answers, up to its closing the connection; `meanwhile` runs between reads.
std::string answerOn(TestClient& client, const std::function<void()>& meanwhile = kovra::test::nothing) {
    // `read` polls one tick, appends what arrived and marks the close on a `recv` of zero or
    // below. `waitUntil` is given that close as its condition and `read` as the step between
    // checks. `meanwhile` runs before every poll.
    std::string answer;
    bool closed = false;
    const auto read = [&] {
        meanwhile();
        pollfd wait{client.fd(), POLLIN, 0};
        char buffer[1024];
        if (::poll(&wait, 1, Server::kTickMs) > 0) {
            const ssize_t got = ::recv(client.fd(), buffer, sizeof buffer, 0);
            closed = got <= 0;
            // Clamps to 0 so a failed `recv` appends nothing.
            answer.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        }
    };
    EXPECT_TRUE(kovra::test::waitUntil([&closed] { return closed; }, read)) << "the connection stayed open";
    return answer;
}

// A fresh connection for each request, since the service closes after answering.
std::string fetch(std::uint16_t port, const std::string& request) {
    TestClient client(port);
    sendRequest(client, request);
    return answerOn(client);
}

TEST(TimeRequest, ServedOnTheServicePort) {
    RunningServer server;
    // The answer's second must fall between the times read before and after the request; both
    // bounds allow equality because the resolution is whole seconds.
    const std::time_t asked = std::time(nullptr);
    const std::string answer = fetch(server.port(), "GET /utc/now HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const std::time_t answered = std::time(nullptr);
    ASSERT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("Content-Type: text/plain\r\n"), std::string::npos);
    EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos);
    const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
    ASSERT_TRUE(std::regex_match(body, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00)"))) << body;
    std::tm parsed{};
    // `strptime` stops before "+00:00", and `timegm` reads the fields as UTC.
    strptime(body.c_str(), "%Y-%m-%dT%H:%M:%S", &parsed);
    EXPECT_GE(timegm(&parsed), asked);
    EXPECT_LE(timegm(&parsed), answered);

    // The same port serves the 404 and 405 answers over real connections.
    EXPECT_EQ(fetch(server.port(), "GET /other HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 404", 0), 0u);
    EXPECT_EQ(fetch(server.port(), "POST /utc/now HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 405", 0), 0u);
}

// A head that cannot be served is still answered, as every other bad request is, before the close;
// one cut short by the client's close is answered at once, even when the close came with it. The
// service's clock moves only with the test, past the deadline for the head that never ends alone.
TEST(TimeRequest, UnservableHeadsAreAnsweredBeforeTheClose) {
    // Frozen, the service's clock moves only when the test calls `advance`.
    const SteppedClock clock(SteppedClock::Flow::Frozen);
    ServerConfig config = onClock(RunningServer::quickConfig(), clock);
    config.httpDeadlineMs = 300;
    RunningServer server(config);
    // `Shut` sends FIN in its own segment after the head; `ShutWithTheHead` corks them into one.
    // `OpenPastTheDeadline` never closes and moves the clock on instead.
    enum class End { Open, Shut, ShutWithTheHead, OpenPastTheDeadline };
    const struct Case {
        const char* what;
        std::string request;
        End end;
        const char* status;
        const char* reason; // logged with the close
    } cases[] = {
        {"a 3 KB head", "GET /utc/now HTTP/1.1\r\nX-Long: " + std::string(3000, 'a') + "\r\n\r\n", End::Open,
         "HTTP/1.1 431 ", "HTTP request too large"},
        {"a head cut short", "GET /utc/now HTTP/1.1\r\nHost: x\r\n", End::Shut, "HTTP/1.1 400 ",
         "HTTP request cut short"},
        {"a head cut short by a close in its segment", "GET /utc/now HTTP/1.1\r\nHost: x\r\n",
         End::ShutWithTheHead, "HTTP/1.1 400 ", "HTTP request cut short"},
        {"a head that never ends", "GET /utc/now HTTP/1.1\r\nHost: x\r\n", End::OpenPastTheDeadline,
         "HTTP/1.1 400 ", "HTTP request too slow"},
    };
    const std::string log = server.dataDir() + "/server.log";
    for (const Case& c : cases) {
        // Counted before each case, so each case must add exactly one line with its reason.
        const int logged = linesWith(log, c.reason);
        TestClient client(server.port());
        if (c.end == End::ShutWithTheHead) {
            client.sendLast(std::vector<std::uint8_t>(c.request.begin(), c.request.end()));
        } else {
            sendRequest(client, c.request);
        }
        if (c.end == End::Shut) {
            ::shutdown(client.fd(), SHUT_WR);
        }
        const std::string answer = c.end == End::OpenPastTheDeadline
                                       ? answerOn(client, [&] { clock.advance(config.httpDeadlineMs); })
                                       : answerOn(client);
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.what << ": " << answer;
        EXPECT_EQ(linesWith(log, c.reason), logged + 1) << c.what;
    }
}

// The clock stands still: no token comes back however long the requests take to send.
TEST(TimeRequest, RequestsFromOneAddressAreLimited) {
    // Frozen, the clock gives no time for the limit to recover.
    const SteppedClock clock(SteppedClock::Flow::Frozen);
    RunningServer server(onClock(RunningServer::quickConfig(), clock));
    std::vector<std::unique_ptr<TestClient>> clients;
    // All 50 requests go out before any answer is read, and every client connects from loopback,
    // so they all count against one address.
    for (int i = 0; i < 50; ++i) {
        clients.push_back(std::make_unique<TestClient>(server.port()));
        sendRequest(*clients.back(), "GET /utc/now HTTP/1.0\r\n\r\n");
    }
    int limited = 0;
    for (auto& client : clients) {
        limited += answerOn(*client).rfind("HTTP/1.1 429", 0) == 0;
    }
    EXPECT_GE(limited, 30) << "a burst of 10 and 10 a second";
}

} // namespace
} // namespace kovra::svc::test
