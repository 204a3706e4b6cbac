#pragma once
// A change stopped at one of its writes, as a kill leaves the folder.
#include "platform/dbf/dbf_disk.h"

namespace kelro::bench {

// Installs the table layer's disk hook: it counts the program's writes in
// writes (flushes, waits and unlocks are not writes) and stops the program
// at the stopAt-th (0: at none). The caller removes the hook.
inline void StopAtWrite(int stopAt, int& writes)
{
    writes = 0;
    SetDbfDiskHook([stopAt, &writes](const TDbfDiskEvent& e) {
        TDbfDiskFault out;
        if (e.Op == TDbfDiskOp::Unlock || e.Op == TDbfDiskOp::Wait || e.Op == TDbfDiskOp::Flush ||
            e.Op == TDbfDiskOp::FlushFolder)
            return out;
        if (++writes == stopAt)
            out.What = TDbfDiskFault::Action::Stop;
        return out;
    });
}

} // namespace kelro::bench
