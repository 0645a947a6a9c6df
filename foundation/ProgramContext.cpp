#include "ProgramContext.h"

namespace {

TProgramContext *&installed()
{
    static TProgramContext *context = nullptr;
    return context;
}

} // namespace

TProgramContext &ProgramContext()
{
    if (TProgramContext *c = installed())
        return *c;
    static TProgramContext defaults;
    return defaults;
}

TProgramContextScope::TProgramContextScope(TProgramContext &context) : m_saved(installed())
{
    installed() = &context;
}

TProgramContextScope::~TProgramContextScope() { installed() = m_saved; }
