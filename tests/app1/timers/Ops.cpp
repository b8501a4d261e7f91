/*
 * Turns one change into text, printing only the fields its kind uses: a cyclic timer 4 of 0.5 s in
 * parent 1 reads "make timer 4 of 0.5 s, cyclic, in parent 1".
 */
#include "app1/timers/Ops.h"

#include <sstream>

namespace timermodel {

std::string Describe(const Op& op)
{
    std::ostringstream out;
    // Nine significant digits tell any two floats apart, so a printed time leads back to the exact
    // value that was used.
    out.precision(9);
    switch (op.what) {
    case Do::Make:
        out << "make timer " << op.timer << " of " << op.seconds << " s" << (op.flag ? ", cyclic" : "");
        if (op.parent >= 0)
            out << ", in parent " << op.parent;
        if (op.keep)
            out << ", kept";
        break;
    case Do::SetTime: out << "timer " << op.timer << " SetTimeToFire " << op.seconds; break;
    case Do::SetCyclic: out << "timer " << op.timer << " cyclic " << op.flag; break;
    case Do::Attach: out << "timer " << op.timer << " AttachTo parent " << op.parent; break;
    case Do::Detach: out << "timer " << op.timer << " Detach"; break;
    case Do::Kill: out << "timer " << op.timer << " Destroy"; break;
    case Do::Pause: out << "timer " << op.timer << " paused " << op.flag; break;
    case Do::PauseParent: out << "parent " << op.parent << " paused " << op.flag; break;
    case Do::Keep: out << "timer " << op.timer << (op.flag ? " kept" : " let go"); break;
    case Do::Frame: out << op.count << " frame(s) of " << op.seconds << " s, callbacks " << op.seed; break;
    }
    return out.str();
}

}  // namespace timermodel
