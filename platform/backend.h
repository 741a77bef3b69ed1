#pragma once
// What the services need from the outside world, kept narrow so that the services' own logic
// (text cursor, wrapping, keys, macro parsing, file positions) is written once and runs the
// same in the window and in the headless backend.
#include <string>
#include <vector>

namespace mapedit {

// One sounded note followed by its silence; frequency 0 is a rest.
struct Note {
    double frequency = 0;
    double soundedSeconds = 0;
    double silentSeconds = 0;
    bool operator==(const Note&) const = default;
};

struct Tune {
    std::string macro;  // the text it was made from (empty for the alert tone)
    std::vector<Note> notes;
    bool background = false;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Called by the key service when its queue is empty, before it reports "no key": the
    // headless backend feeds the next step of its key script; the window backend takes a
    // poll's pause that follows for a wait for a key.
    virtual void keysWanted() {}
    virtual void sleep(double seconds) = 0;
    // Waits until a key is queued, the window is closed or the time has passed. A backend
    // whose keys come from a script has none to wait for: one poll's pause does.
    virtual void waitKeyOrTimeout(double seconds) { sleep(seconds < 0.001 ? seconds : 0.001); }
    virtual double now() = 0;  // seconds, monotonic
    // True once the user has closed the window; the logic quits at its next wait.
    virtual bool quitRequested() = 0;
    // Background tunes return at once and queue behind what is playing; foreground tunes
    // return when they have finished.
    virtual void playTune(const Tune& tune) = 0;
    // Called by quitProgram: close the audio device (so a recording is complete) and the window.
    virtual void shutdown() = 0;
};

void installBackend(Backend& backend);
Backend& backend();

// Thread-safe: the window's event thread pushes, the logic thread takes.
void pushKey(const std::string& key);
bool keyQueued();

// Remembers the program's arguments for readCommandLine and moves to the program's folder.
void startPlatform(int argc, char** argv);

}  // namespace mapedit
