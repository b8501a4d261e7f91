#pragma once
#include "foundation/RunSwitches.h"

#include <string>
#include <vector>

class HGE_Impl;

namespace wf {

// The environment switches, as the one reader in the foundation gives them.
using TestSwitches = ph::RunSwitches;

// Recorded input, fed to the system layer's window procedure at the start of
// the frame it names, so the records take the road real input takes. One
// record per line; '#' starts a comment; frames count from 1:
//   <frame> move <x> <y>
//   <frame> down|up left|right|middle <x> <y>
//   <frame> wheel <notches> <x> <y>
//   <frame> keydown|keyup <virtual-key code> [modifier flags]
//   <frame> key <virtual-key code> [modifier flags]      (down, then up)
//   <frame> text <character>      (right after a keydown of the same frame: the
//                                  character that key typed, in UTF-8, for
//                                  other layouts)
//   <frame> close
// Positions are screen pixels of the back buffer. A bad line is logged with its
// number and skipped.
class InputReplay {
public:
    struct Record {
        int frame = 0;
        int kind = 0;  // PlatformEvent::Kind
        int vk = 0;
        int mods = 0;
        int button = 0;
        int wheel = 0;
        float x = 0, y = 0;
        std::string text;  // one character in UTF-8
    };

    // Reads and parses the file; false after an error line when the path names
    // no regular file within the limit on replays.
    bool Load(const std::string& path);
    // Parses the text of a replay file; returns the number of records taken.
    size_t Parse(const std::string& text);
    // Hands every record of `frame` to the window procedure.
    void Feed(int frame, HGE_Impl& system);

    const std::vector<Record>& GetRecords() const { return records_; }

private:
    std::vector<Record> records_;  // in file order
    size_t next_ = 0;
};

}  // namespace wf
