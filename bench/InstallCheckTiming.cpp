// The program's start-up check of its assets (KOVRA_ASSETS) for a frame of 1136×640, against its floor:
// the check looks up the title page's files, reads the install's list, stats every file it names and
// reads the title page's files through against their checksums; the floor only stats the same files
// and reads the same files through, in pieces of the same size. Each is timed warm (the files in the
// page cache) and cold (every file of the tree dropped from the page cache first, as after a reboot; the
// folders' entries stay cached, which only the superuser can drop). The two take turns; prints one line
// per round, then the medians and the check's ratio to the floor. --tiny measures each once.
#include "app/native/AssetFilesCheck.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/FileUtilsLinux.h"
#include "engine/platform/InstallManifest.h"
#include "engine/platform/RegularFile.h"
#include "game/shell/FirstScreenAssets.h"
#include "game/shell/ResolutionChoice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kovra {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1136;
constexpr int kHeight = 640;

// The files the check looks at: every file the list names, and the title page's files it reads whole.
struct CheckedFiles {
    std::vector<std::string> listed;
    std::vector<std::string> readWhole;
};

std::optional<CheckedFiles> checkedFiles(const std::string& root) {
    std::string error;
    const std::optional<InstallManifest> manifest = InstallManifest::read(root, error);
    if (!manifest) {
        return std::nullopt;
    }
    CheckedFiles files;
    for (const auto& [path, entry] : manifest->entries()) {
        files.listed.push_back(path);
    }
    const std::vector<std::string> folders = searchPathsFor(chooseResolution(kWidth, kHeight));
    if (!assetFilesProblem(root, folders, firstScreenFiles(), files.readWhole, &*manifest).empty()) {
        return std::nullopt;
    }
    return files;
}

// Reads the file through in pieces of the size the check reads in; whether it could.
bool readThrough(const std::string& path) {
    OpenedFile file = openBoundedFile(path, std::numeric_limits<std::size_t>::max());
    if (file.outcome != FileReadOutcome::Read) {
        return false;
    }
    std::array<unsigned char, 64 * 1024> piece;
    ssize_t got = 0;
    while ((got = ::read(file.fd, piece.data(), piece.size())) > 0) {
    }
    ::close(file.fd);
    return got == 0;
}

// What any check of these files has to do: a stat each, and the title page's files read.
bool floorCheck(const std::string& root, const CheckedFiles& files) {
    bool whole = true;
    for (const std::string& path : files.listed) {
        struct stat info {};
        whole = ::stat((root + path).c_str(), &info) == 0 && whole;
    }
    for (const std::string& path : files.readWhole) {
        whole = readThrough(root + path) && whole;
    }
    return whole;
}

// Drops every file of the tree from the page cache (clean pages go at once).
void dropFromPageCache(const std::string& root) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

double microseconds(const std::function<bool()>& work, bool& passed) {
    const Clock::time_point start = Clock::now();
    passed = work() && passed;
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double medianRatio(const std::vector<double>& check, const std::vector<double>& floor) {
    std::vector<double> ratios;
    for (std::size_t round = 0; round < check.size(); ++round) {
        ratios.push_back(check[round] / floor[round]);
    }
    return median(ratios);
}

int measure(bool tiny) {
    const auto& files = dynamic_cast<const FileUtilsLinux&>(*FileUtils::getInstance());
    const std::string& root = files.getAssetRoot();
    const std::optional<CheckedFiles> checked = checkedFiles(root);
    if (!checked || !gameAssetsProblem(files, kWidth, kHeight).empty()) {
        std::fprintf(stderr, "InstallCheckTiming: KOVRA_ASSETS names no whole asset tree\n");
        return 1;
    }
    const auto check = [&files] {
        return gameAssetsProblem(files, kWidth, kHeight).empty();
    };
    const auto floor = [&root, &checked] {
        return floorCheck(root, *checked);
    };
    const int rounds = tiny ? 1 : 15;
    std::printf("listed=%zu read_whole=%zu rounds=%d\n", checked->listed.size(), checked->readWhole.size(),
                rounds);
    std::vector<double> warmCheck, warmFloor, coldCheck, coldFloor;
    bool passed = true;
    for (int round = 0; round < rounds; ++round) {
        dropFromPageCache(root);
        coldCheck.push_back(microseconds(check, passed));
        warmCheck.push_back(microseconds(check, passed));
        dropFromPageCache(root);
        coldFloor.push_back(microseconds(floor, passed));
        warmFloor.push_back(microseconds(floor, passed));
        std::printf("round=%d cold_check_us=%.0f cold_floor_us=%.0f warm_check_us=%.0f warm_floor_us=%.0f\n",
                    round, coldCheck.back(), coldFloor.back(), warmCheck.back(), warmFloor.back());
    }
    std::printf("cold_check_us=%.0f cold_floor_us=%.0f cold_ratio=%.2f warm_check_us=%.0f warm_floor_us=%.0f "
                "warm_ratio=%.2f\n",
                median(coldCheck), median(coldFloor), medianRatio(coldCheck, coldFloor), median(warmCheck),
                median(warmFloor), medianRatio(warmCheck, warmFloor));
    return passed ? 0 : 1;
}

} // namespace
} // namespace kovra

int main(int argc, char** argv) {
    return kovra::measure(argc > 1 && std::strcmp(argv[1], "--tiny") == 0);
}
