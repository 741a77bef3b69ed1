/*
 * Makes the temporary folder the working directory for the object's lifetime and restores the
 * earlier one afterwards.
 */
#include "tests/support/working_folder.h"

namespace mapedit::testsupport {

WorkingFolder::WorkingFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(path()); }

WorkingFolder::~WorkingFolder() {
    std::error_code ignored;
    // Restoring cannot throw from the destructor.
    std::filesystem::current_path(previous_, ignored);
}

void WorkingFolder::addTilePictures() const {
#ifdef MAPEDIT_TILES_FILE
    std::filesystem::copy_file(MAPEDIT_TILES_FILE, *this / "dw1tiles.dw", std::filesystem::copy_options::overwrite_existing);
#endif
}

}  // namespace mapedit::testsupport
