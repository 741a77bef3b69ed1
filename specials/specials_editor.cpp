#include "specials/specials_editor.h"

namespace mapedit {

void editSpecials() {}

}  // namespace mapedit
