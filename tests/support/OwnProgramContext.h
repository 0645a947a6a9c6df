// A test's own program context: the test hands it to the code under test, and it stays
// installed while it lives for the parts that still read the installed one (the previous one
// comes back at its end).
#pragma once

#include "foundation/ProgramContext.h"

namespace orvtest {

struct OwnProgramContext
{
    TProgramContext program;
    TProgramContextScope scope{program};
};

} // namespace orvtest
