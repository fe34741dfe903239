// The report of the DOS check programs (PCTEST.EXE, PCSCREEN.EXE): one "ok NAME" or
// "FAIL NAME: what" line a check, then "N failures", which the DOSBox tests read.
#pragma once

#include "dos.h"

namespace pc_check {

inline int failures = 0;

inline void check(bool good, const char* name, const char* what = "")
{
    if (good)
        dos::printf("ok %s\n", name);
    else
        dos::printf("FAIL %s: %s\n", name, what);
    failures += good ? 0 : 1;
}

inline void report_failures() { dos::printf("%d failures\n", failures); }

}  // namespace pc_check
