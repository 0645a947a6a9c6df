/*
 * Keeps one static pointer to the installed context. Scopes save and restore it, so they must end
 * in reverse order, and a context must outlive its scope. Without one, ProgramContext returns
 * shared, changeable defaults.
 */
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

const TProgramContext &NoProgramContext()
{
    static const TProgramContext none = [] {
        TProgramContext c;
        c.ClientCerts.reset();
        return c;
    }();
    return none;
}

TProgramContextScope::TProgramContextScope(TProgramContext &context) : m_saved(installed())
{
    installed() = &context;
}

TProgramContextScope::~TProgramContextScope() { installed() = m_saved; }
