#pragma once
// Following a warp link (the game's stairs) from the cell under the cursor to its other end.
namespace mapedit {

// When (currentMap, cursorX, cursorY) is an end of a link, the lowest such link wins and its
// down end is tried before its up end: the other end's map becomes current and is shown with
// the cursor on its cell while the warp tune plays. Otherwise the error tune, and nothing
// else changes. Tables that were not read from the image shown hold no link to follow.
void followWarp();

}  // namespace mapedit
