#pragma once
// Two tiles a byte: town, castle, shrine and cave maps in mapBlock <-> mapTiles / roofLayer.
namespace mapedit {

void unpackMapTiles(int maxX, int maxY);
void packMapTiles(int maxX, int maxY);

}  // namespace mapedit
