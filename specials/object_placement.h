#pragma once
// The two sub-modes of the specials editor. Each ends on Enter (keep) or Esc (put back what
// the caller saved in worldCursorX / worldCursorY) and stores nothing in the tables itself.
namespace mapedit {

// Moves cursorX, cursorY over the current map to pick the selected object's new cell.
void pickObjectPosition();
// Steps chestContents through the codes 0 to 23.
void editChestContents();

}  // namespace mapedit
