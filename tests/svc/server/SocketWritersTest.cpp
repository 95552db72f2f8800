// The writer threads: every session's bytes arrive whole and in order, whether the writer takes each
// turn on its own or several at once, and through sockets that cannot take them all at once.
#include "svc/server/SocketWriters.h"
#include "tests/svc/server/Patience.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace kovra::svc {
namespace {

constexpr int kSessions = 3;

// Everything each peer receives until the writer closes its end, within a time limit.
std::vector<std::string> readUntilClosed(const std::vector<int>& peers) {
    std::vector<std::string> received(peers.size());
    std::vector<bool> open(peers.size(), true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kPatienceMs);
    for (std::size_t left = peers.size(); left > 0 && std::chrono::steady_clock::now() < deadline;) {
        std::vector<pollfd> waiting;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            waiting.push_back(pollfd{open[i] ? peers[i] : -1, POLLIN, 0});
        }
        ::poll(waiting.data(), waiting.size(), 100);
        for (std::size_t i = 0; i < peers.size(); ++i) {
            if (waiting[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::recv(peers[i], buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                received[i].append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0) {
                open[i] = false;
                --left;
            }
        }
    }
    return received;
}

// True once the writer has sent every byte handed to it, within the tests' patience.
bool allSent(const std::vector<UnsentBytes>& unsent) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kPatienceMs);
    const auto sent = [&] {
        return std::all_of(unsent.begin(), unsent.end(),
                           [](const UnsentBytes& bytes) { return *bytes == 0; });
    };
    while (!sent() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return sent();
}

std::string chunk(int session, int turn) {
    return std::string(static_cast<std::size_t>(200 + turn * 37 % 900), static_cast<char>('a' + session)) +
           std::to_string(turn) + ";";
}

TEST(SocketWriters, EachSessionsBytesArriveWholeAndInOrder) {
    // Turns handed over one by one, and in bursts the writer takes several of at once.
    for (const int turnsPerHandOver : {1, 7}) {
        SCOPED_TRACE(std::to_string(turnsPerHandOver) + " turns a hand-over");
        std::vector<int> ends;
        std::vector<int> peers;
        std::vector<UnsentBytes> unsent;
        for (int s = 0; s < kSessions; ++s) {
            int pair[2];
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
            const int small = 4096; // so that the writer has to keep what the socket cannot take yet
            setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
            ends.push_back(pair[0]);
            peers.push_back(pair[1]);
            unsent.push_back(std::make_shared<std::atomic<std::size_t>>(0));
        }
        std::vector<std::string> expected(kSessions);
        std::vector<std::string> received;
        std::thread reader([&] { received = readUntilClosed(peers); });
        {
            SocketWriters writers(1);
            for (int turn = 0; turn < 300; ++turn) {
                for (int s = 0; s < kSessions; ++s) {
                    const std::string bytes = chunk(s, turn);
                    expected[static_cast<std::size_t>(s)] += bytes;
                    writers.write(
                        static_cast<std::uint64_t>(s + 1), ends[static_cast<std::size_t>(s)],
                        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                        unsent[static_cast<std::size_t>(s)]);
                }
                if ((turn + 1) % turnsPerHandOver == 0) {
                    writers.handOver();
                }
            }
            writers.handOver();
            // A close sends only what the socket takes at once, so it waits for the reader to catch up.
            EXPECT_TRUE(allSent(unsent));
            for (int s = 0; s < kSessions; ++s) {
                writers.close(static_cast<std::uint64_t>(s + 1), ends[static_cast<std::size_t>(s)]);
            }
            writers.handOver();
            reader.join();
        }
        for (int s = 0; s < kSessions; ++s) {
            EXPECT_EQ(received[static_cast<std::size_t>(s)], expected[static_cast<std::size_t>(s)])
                << "session " << s;
            ::close(peers[static_cast<std::size_t>(s)]);
        }
    }
}

// A close with nothing left to send sends nothing: on a datagram socket an empty send would arrive
// as a message of its own.
TEST(SocketWriters, ACloseWithNothingLeftSendsNothing) {
    for (const bool closeInTheSameTurn : {true, false}) {
        SCOPED_TRACE(closeInTheSameTurn ? "closed in the turn of its last bytes"
                                        : "closed in a turn of its own");
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair), 0);
        const UnsentBytes unsent = std::make_shared<std::atomic<std::size_t>>(0);
        const std::string last = "last";
        {
            SocketWriters writers(1);
            writers.write(1, pair[0],
                          std::span(reinterpret_cast<const std::uint8_t*>(last.data()), last.size()), unsent);
            if (!closeInTheSameTurn) {
                writers.handOver();
                EXPECT_TRUE(allSent({unsent}));
            }
            writers.close(1, pair[0]);
            writers.handOver();
        }
        std::vector<std::string> messages;
        char buffer[64];
        for (ssize_t got; (got = ::recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;) {
            messages.emplace_back(buffer, static_cast<std::size_t>(got));
        }
        EXPECT_EQ(messages, std::vector<std::string>{last});
        ::close(pair[1]);
    }
}

} // namespace
} // namespace kovra::svc
