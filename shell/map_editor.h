#pragma once
// The map editor: side panel and key loop.
namespace mapedit {

void drawMapKeyHelp();
void drawMapStatus();
void mapEditorLoop();

}  // namespace mapedit
