#pragma once
// How the window's raw key events become the program's keys. The window backend hands every
// event over unchanged; the choice of which keys exist is made here, once, so that it can be
// tested without a window.
#include <string>

namespace mapedit {

// freeglut's special-key codes (GLUT_KEY_*), repeated here so that this choice does not need
// the GLUT headers.
namespace glut_special {
inline constexpr int kF1 = 1, kF12 = 12;
inline constexpr int kLeft = 100, kUp = 101, kRight = 102, kDown = 103;
inline constexpr int kPageUp = 104, kPageDown = 105, kHome = 106, kEnd = 107, kInsert = 108;
inline constexpr int kNumLock = 109, kBegin = 110, kDelete = 111;
inline constexpr int kShiftLeft = 112, kSuperRight = 119;  // Shift, Ctrl, Alt, Super: 112..119
}  // namespace glut_special

// freeglut's modifier bits as glutGetModifiers() gives them (GLUT_ACTIVE_*).
namespace glut_modifier {
inline constexpr int kShift = 1, kCtrl = 2, kAlt = 4;
}  // namespace glut_modifier

// The key a character event of the window gives, "" for one the program does not know.
// `modifiers` are those held with it; a key typed with Alt is a key of its own, not the
// plain letter, and the program knows none of those.
std::string translateGlutKey(unsigned char key, int modifiers = 0);
// The key a special-key event gives: a zero byte and the scan letter for the arrows and the
// page keys, "" for all others and for any typed with Alt.
std::string translateGlutSpecialKey(int key, int modifiers = 0);

// Translate and queue; a key the program does not know is dropped. Safe from any thread.
void pushGlutKey(unsigned char key, int modifiers = 0);
void pushGlutSpecialKey(int key, int modifiers = 0);

}  // namespace mapedit
