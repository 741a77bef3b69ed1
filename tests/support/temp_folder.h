#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
#include <string>
#include <string_view>

namespace mapedit::testsupport {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // The absolute name of `relative` inside the folder.
    std::string operator/(std::string_view relative) const;
    // Writes the file (folders on the way are made), replacing what it held.
    void write(std::string_view relative, std::string_view bytes) const;
    // The whole file; empty when it does not exist.
    std::string read(std::string_view relative) const;
    bool exists(std::string_view relative) const;

private:
    std::string path_;
};

}  // namespace mapedit::testsupport
