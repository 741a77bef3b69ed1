/*
 * Talks to the user at the text cursor: key waits, a file-name prompt, yes/no questions and the
 * editors' key panel, plus small text helpers. Its polling loops pause a millisecond around each
 * pollKey call, so the logic thread sleeps between polls. promptFileName draws its own prompt
 * line, edits a name of up to eight characters in place, and may end the program through
 * quitProgram when Escape is answered with Y.
 */
#include "shell/console.h"

#include <cctype>

#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "shell/state.h"

namespace mapedit {

namespace {

constexpr double kPollPause = 0.001;  // between polls, so the logic thread never spins
constexpr std::size_t kNameRoom = 8;  // the eight underscores of the prompt

// Returns the key as it came, not upper-cased; it pauses even after the poll that found a key.
std::string waitForAnyKey() {
    for (;;) {
        std::string key = pollKey();
        pauseSeconds(kPollPause);
        if (!key.empty()) return key;
    }
}

}  // namespace

// Each blanking string is as long as its text (13 and 11 characters), so both rows are wiped
// exactly.
void waitForKey() {
    positionCursor(28, 62);
    printText("Press any key");
    positionCursor(29, 62);
    printText("to continue");
    awaitKey();
    positionCursor(28, 62);
    printText("             ");
    positionCursor(29, 62);
    printText("           ");
}

std::string promptFileName(std::string_view prompt, std::string_view extension, std::string_view defaultName) {
    std::string name;
    bool done = false;
    const int promptLength = static_cast<int>(prompt.size());

    int promptRow = cursorRow();
    positionCursor(promptRow, 1);
    // Blanks the prompt row wider than the prompt plus its eight underscores, dot and extension,
    // then ends the line so the default note lands on the row below.
    printText(std::string(prompt.size() + 16, ' '), kEndLine);
    printText("     (\"" + std::string(defaultName) + "\" if no file specified)");
    // The line end above may have scrolled the screen; the prompt row moves up with it.
    promptRow = cursorRow() - 1;
    positionCursor(promptRow, 1);
    printText(std::string(prompt) + "________.");
    printText(extension);
    positionCursor(promptRow, promptLength + 1, true, 14, 16);

    while (!done) {
        const std::string key = waitForAnyKey();
        // A scan key starts with a zero byte, so it falls through every branch and is ignored, as
        // are space and other control codes.
        const int code = static_cast<unsigned char>(key[0]);
        if (code == 27) {
            positionCursor(cursorRow(), promptLength + 15, false);
            printText("Abort program?", kEndLine);
            if (askYesNo() == 1) {
                printText("", kEndLine);
                quitProgram();
            }
            // After an N the cursor returns to the next free underscore: with a six-character
            // prompt and two letters typed, column 6 + 2 + 1 = 9.
            positionCursor(promptRow, promptLength + static_cast<int>(name.size()) + 1, true);
        } else if (code == 7) {
            playAlertTone();
        } else if (code == 8) {
            // Backspace only erases typed characters: step back, redraw the underscore, step back
            // again so the next letter lands there.
            if (!name.empty()) {
                name.pop_back();
                positionCursor(cursorRow(), cursorColumn() - 1);
                printText("_");
                positionCursor(cursorRow(), cursorColumn() - 1);
            }
        } else if (code == 13) {
            done = true;
        } else if (code >= 33) {
            // Characters past the eighth are dropped without a sound.
            if (name.size() < kNameRoom) {
                printText(std::string(1, key[0]));
                name += key[0];
            }
        }
    }
    positionCursor(cursorRow(), cursorColumn(), false);

    const int typedLength = static_cast<int>(name.size());
    // Cuts the name at its first dot, so "MAP.DAT" becomes "MAP" before the extension is added;
    // later dots lie past the new size.
    for (state.scratchRow = 1; state.scratchRow <= typedLength; ++state.scratchRow) {
        const auto at = static_cast<std::size_t>(state.scratchRow - 1);
        if (at < name.size() && name[at] == '.') name.resize(at);
    }

    // An empty entry, or one starting with a dot, gives defaultName as it stands, with no
    // extension added.
    if (name.empty()) return std::string(defaultName);
    return name + "." + std::string(extension);
}

std::string intToText(int n) {
    return trimText(formatInteger(n));
}

std::string trimText(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}

std::string upperCased(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string nextEditorKey() {
    std::string key;
    while (key.empty()) {
        pauseSeconds(kPollPause);
        key = pollKey();
    }
    return upperCased(key);
}

void stepWrapped(int& value, int step, int last) {
    value += step;
    if (value < 0) value = last;
    if (value > last) value = 0;
}

void printField(int row, int column, int lastColumn, std::string_view text) {
    const int width = lastColumn - column + 1;
    // A field ending before it starts prints nothing and leaves the cursor where it was.
    if (width <= 0) return;
    std::string field(text.substr(0, static_cast<std::size_t>(width)));
    field.resize(static_cast<std::size_t>(width), ' ');
    positionCursor(row, column);
    printText(field);
}

void printPanelLines(std::span<const PanelLine> lines) {
    for (const PanelLine& line : lines) {
        positionCursor(line.row, 62);
        printText(line.text, line.endLine);
    }
}

int askYesNo() {
    int answer = -1;
    while (answer == -1) {
        pauseSeconds(kPollPause);
        const std::string key = pollKey();
        // Multi-byte keys such as scan keys are skipped, and any letter but Y or N keeps the loop
        // waiting.
        if (key.size() != 1) continue;
        const int letter = std::toupper(static_cast<unsigned char>(key[0]));
        if (letter == 'Y') answer = 1;
        if (letter == 'N') answer = 0;
    }
    return answer;
}

bool askSaveFirst() {
    // Clears pixels 488 to 639 across the whole height, the panel area, before the question goes
    // at column 62.
    drawLine(488, 0, 639, 479, 0, LineStyle::FilledBox);
    positionCursor(1, 62);
    printText("Save First?", kEndLine);
    positionCursor(2, 62);
    printText("Y/N", kEndLine);
    return askYesNo() == 1;
}

}  // namespace mapedit
