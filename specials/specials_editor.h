#pragma once
// The editor of the chest and warp tables: pick a tool and an object, move it to another map
// or cell, change a chest's contents, save the tables into the image.
namespace mapedit {

// Runs until Esc, asks whether to save, reads both tables back from the image and returns
// with the screen cleared. currentMap, cursorX and cursorY keep the map and cell last shown.
void editSpecials();

}  // namespace mapedit
