/*
 * Makes a uniquely named folder with mkdtemp, hands out paths inside it and reads and writes whole
 * files there; the destructor removes the whole tree.
 */
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mapedit::testsupport {

TempFolder::TempFolder() {
    // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "mapedit-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error_code form keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

void TempFolder::write(std::string_view relative, std::string_view bytes) const {
    std::filesystem::path file(*this / relative);
    // Creating the parent folders lets relative names hold subfolders.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::read(std::string_view relative) const {
    std::ifstream in(*this / relative, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool TempFolder::exists(std::string_view relative) const { return std::filesystem::exists(*this / relative); }

}  // namespace mapedit::testsupport
