#pragma once
// Console routines shared by the editors: they talk to the user at the text cursor.
#include <span>
#include <string>
#include <string_view>

namespace mapedit {

void waitForKey();
std::string promptFileName(std::string_view prompt, std::string_view extension, std::string_view defaultName);
std::string intToText(int n);
std::string trimText(std::string_view s);
std::string upperCased(std::string s);
int askYesNo();  // 1 yes, 0 no
// The question an editor that keeps its edits until saved asks on its way out, over a
// cleared key panel; true on Y.
bool askSaveFirst();

// The one way every editor loop waits for its next key: pause, poll, until a key comes; the
// key is upper-cased, so letters act in either case and a scan letter is never mistaken for
// a plain one (it keeps its zero byte).
std::string nextEditorKey();

// Steps a cursor or a selection within 0..last, going round at both ends: below 0 to last,
// above last to 0. A value already outside 0..last is stepped first and then brought in the
// same way, so from last + 1 a step down lands on last; from further above, on 0.
void stepWrapped(int& value, int step, int last);

// Prints `text` from (row, column), cut or padded with blanks to end at lastColumn: a shorter
// value wipes a longer earlier one, and nothing runs on into the next row.
void printField(int row, int column, int lastColumn, std::string_view text);

// A line of an editor's key panel, printed from column 62 of its row. A line end after it
// moves the cursor on; it is left off the last row, where it would scroll the screen.
struct PanelLine {
    int row;
    std::string_view text;
    bool endLine = false;
};
// Every editor's panel table is printed by this one loop, in the table's order.
void printPanelLines(std::span<const PanelLine> lines);

}  // namespace mapedit
