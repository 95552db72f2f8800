// A free name beside a rejected file.
#include "game/shell/AsideName.h"

#include "engine/platform/FileUtils.h"

#include <ctime>

std::string corruptAsideName(const std::string& path) {
    const kovra::FileUtils* files = kovra::FileUtils::getInstance();
    const std::string stem = path + ".corrupt-" + std::to_string(std::time(nullptr));
    std::string aside = stem;
    // Numbering starts at 2, so the first clash gives "save.corrupt-1000-2" after
    // "save.corrupt-1000".
    for (int number = 2; files->isFileExist(aside); ++number) {
        aside = stem + "-" + std::to_string(number);
    }
    return aside;
}
