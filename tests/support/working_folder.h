#pragma once
// A fresh temporary folder that is the working directory while the object lives, as the
// program's own folder is for the program: "dw1tiles.dw", "offset.dw" and a relative image
// name are looked up there. The previous working directory comes back when it goes.
#include <filesystem>

#include "tests/support/temp_folder.h"

namespace mapedit::testsupport {

class WorkingFolder : public TempFolder {
public:
    WorkingFolder();
    ~WorkingFolder();

    // Copies our tile-picture file (MAPEDIT_TILES_FILE) in as "dw1tiles.dw".
    void addTilePictures() const;

private:
    std::filesystem::path previous_;
};

}  // namespace mapedit::testsupport
