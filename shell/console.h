#pragma once
// Console routines shared by the editors: they talk to the user at the text cursor.
#include <string>
#include <string_view>

namespace mapedit {

void waitForKey();
std::string promptFileName(std::string_view prompt, std::string_view extension, std::string_view defaultName);
std::string intToText(int n);
std::string trimText(std::string_view s);
std::string upperCased(std::string s);
int askYesNo();  // 1 yes, 0 no

}  // namespace mapedit
