/*
 * Holds the registered prompter, not owned, in an atomic pointer; null until set.
 */
#include "UserPrompter.h"

#include <atomic>

namespace {
std::atomic<IUserPrompter *> g_prompter{nullptr};
}

void SetUserPrompter(IUserPrompter *prompter) { g_prompter = prompter; }

IUserPrompter *UserPrompter() { return g_prompter; }
