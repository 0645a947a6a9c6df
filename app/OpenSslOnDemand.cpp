// OpenSSL loaded at its first use instead of at the program's start.
//
// libssl and libcrypto are some 5 MB of code whose thousands of relocations the dynamic loader
// resolves at every start of the program (both are linked for immediate binding), although most
// runs (a clean-up, a plain backup, a restore, the window without a connection) never call them.
// The program therefore does not link them: every OpenSSL function it calls is defined here as a
// small stub that jumps through its own slot. The slot is empty until the first call of that
// function; that call loads libssl (and with it libcrypto) once, looks the function up by its
// versioned name, fills the slot and continues into the function with the caller's arguments
// untouched. Later calls cost one indirect jump.
//
// The names are the OpenSSL functions the libraries of the program call (OpenSslOnDemand.h); a
// name missing there keeps the libraries linked (the link then names them as needed, which the
// build of the program refuses). Two functions never load OpenSSL: the end of a thread's OpenSSL
// state (a thread that ends before OpenSSL was loaded has none) and the registration of an exit
// hook (kept and registered when OpenSSL is loaded; OpenSSL runs its hooks only at its own clean-up,
// which exists only once it is loaded).
#include "app/OpenSslOnDemand.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <vector>

#define ORV_OPENSSL_STR2(x) #x
#define ORV_OPENSSL_STR(x) ORV_OPENSSL_STR2(x)

// The slots, one per function, in the order of the list.
#define ORV_OPENSSL_SLOT(name) ".Lorv_openssl_slot_" #name ":\n .zero 8\n"
asm(".pushsection .bss\n"
    " .p2align 3\n"
    " .globl orv_openssl_slots\n"
    " .hidden orv_openssl_slots\n"
    "orv_openssl_slots:\n" ORV_OPENSSL_FUNCTIONS(ORV_OPENSSL_SLOT) ".popsection\n");

// A stub: a filled slot is jumped through; an empty one goes to the loader with the slot's
// address in %r11 (a scratch register no call passes arguments in).
#define ORV_OPENSSL_STUB(name)                                                                                         \
    " .globl " #name "\n"                                                                                              \
    " .hidden " #name "\n"                                                                                             \
    " .type " #name ", @function\n"                                                                                    \
    " .p2align 4\n" #name ":\n"                                                                                        \
    " movq .Lorv_openssl_slot_" #name "(%rip), %r11\n"                                                                 \
    " testq %r11, %r11\n"                                                                                              \
    " jz 1f\n"                                                                                                         \
    " jmp *%r11\n"                                                                                                     \
    "1:\n"                                                                                                             \
    " leaq .Lorv_openssl_slot_" #name "(%rip), %r11\n"                                                                 \
    " jmp orv_openssl_first_call\n"                                                                                    \
    " .size " #name ", .-" #name "\n"

// The first call of a function: keeps every register a call may pass arguments in (the six
// integer ones, %rax with the number of vector registers of a variadic call, %xmm0-%xmm7), has
// orv_openssl_resolve fill the slot in %r11, and jumps to the function with the caller's return
// address still on the stack. The stack is 16-byte aligned at the inner call (8 at entry, then
// the frame pointer, eight registers and 128 bytes).
asm(" .text\n"
    " .p2align 4\n"
    " .type orv_openssl_first_call, @function\n"
    "orv_openssl_first_call:\n"
    " pushq %rbp\n"
    " movq %rsp, %rbp\n"
    " pushq %rdi\n"
    " pushq %rsi\n"
    " pushq %rdx\n"
    " pushq %rcx\n"
    " pushq %r8\n"
    " pushq %r9\n"
    " pushq %rax\n"
    " pushq %r11\n"
    " subq $128, %rsp\n"
    " movdqu %xmm0, 0(%rsp)\n"
    " movdqu %xmm1, 16(%rsp)\n"
    " movdqu %xmm2, 32(%rsp)\n"
    " movdqu %xmm3, 48(%rsp)\n"
    " movdqu %xmm4, 64(%rsp)\n"
    " movdqu %xmm5, 80(%rsp)\n"
    " movdqu %xmm6, 96(%rsp)\n"
    " movdqu %xmm7, 112(%rsp)\n"
    " movq %r11, %rdi\n"
    " call orv_openssl_resolve\n"
    " movq %rax, %r11\n"
    " movdqu 0(%rsp), %xmm0\n"
    " movdqu 16(%rsp), %xmm1\n"
    " movdqu 32(%rsp), %xmm2\n"
    " movdqu 48(%rsp), %xmm3\n"
    " movdqu 64(%rsp), %xmm4\n"
    " movdqu 80(%rsp), %xmm5\n"
    " movdqu 96(%rsp), %xmm6\n"
    " movdqu 112(%rsp), %xmm7\n"
    " addq $136, %rsp\n"
    " popq %rax\n"
    " popq %r9\n"
    " popq %r8\n"
    " popq %rcx\n"
    " popq %rdx\n"
    " popq %rsi\n"
    " popq %rdi\n"
    " popq %rbp\n"
    " jmp *%r11\n"
    " .size orv_openssl_first_call, .-orv_openssl_first_call\n" ORV_OPENSSL_FUNCTIONS(ORV_OPENSSL_STUB));

extern "C" {
extern void *orv_openssl_slots[];
__attribute__((visibility("hidden"))) void *orv_openssl_resolve(void **slot);
__attribute__((visibility("hidden"))) void OPENSSL_thread_stop(void);
__attribute__((visibility("hidden"))) int OPENSSL_atexit(void (*handler)(void));
}

namespace {

#define ORV_OPENSSL_NAME(name) #name,
const char *const FunctionNames[] = {ORV_OPENSSL_FUNCTIONS(ORV_OPENSSL_NAME)};
constexpr size_t FunctionCount = sizeof FunctionNames / sizeof FunctionNames[0];

struct TOpenSsl
{
    std::mutex mutex; // the loading, and the exit hooks kept until then
    std::atomic<void *> library{nullptr};
    std::vector<void (*)()> exitHooks;
    void (*threadStop)() = nullptr;
};

TOpenSsl &openSsl()
{
    static TOpenSsl *state = new TOpenSsl; // never destroyed: threads may end after main()
    return *state;
}

void *lookUp(void *library, const char *name)
{
    void *f = ::dlvsym(library, name, ORV_OPENSSL_SYMBOL_VERSION);
    return f ? f : ::dlsym(library, name);
}

[[noreturn]] void cannotLoad(const char *what, const char *name)
{
    std::fprintf(stderr, "orvane: %s %s: %s\n", what, name, ::dlerror());
    std::abort();
}

// libssl with libcrypto, once; the exit hooks kept until then are registered.
void *library()
{
    TOpenSsl &s = openSsl();
    if (void *l = s.library.load(std::memory_order_acquire))
        return l;
    std::lock_guard lock(s.mutex);
    if (void *l = s.library.load(std::memory_order_relaxed))
        return l;
    void *l = ::dlopen(ORV_OPENSSL_SSL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!l)
        cannotLoad("cannot load", ORV_OPENSSL_SSL_LIBRARY);
    s.threadStop = reinterpret_cast<void (*)()>(lookUp(l, "OPENSSL_thread_stop"));
    const auto atExit = reinterpret_cast<int (*)(void (*)())>(lookUp(l, "OPENSSL_atexit"));
    if (!s.threadStop || !atExit)
        cannotLoad("no exit functions in", ORV_OPENSSL_SSL_LIBRARY);
    for (void (*hook)() : s.exitHooks)
        atExit(hook);
    s.exitHooks.clear();
    s.library.store(l, std::memory_order_release);
    return l;
}

} // namespace

void *orv_openssl_resolve(void **slot)
{
    const size_t index = size_t(slot - orv_openssl_slots);
    if (index >= FunctionCount)
        std::abort();
    void *f = lookUp(library(), FunctionNames[index]);
    if (!f)
        cannotLoad("no function", FunctionNames[index]);
    __atomic_store_n(slot, f, __ATOMIC_RELEASE);
    return f;
}

void OPENSSL_thread_stop(void)
{
    // A thread that ended before OpenSSL was loaded never used it.
    TOpenSsl &s = openSsl();
    if (s.library.load(std::memory_order_acquire))
        s.threadStop();
}

int OPENSSL_atexit(void (*handler)(void))
{
    TOpenSsl &s = openSsl();
    {
        std::lock_guard lock(s.mutex);
        if (!s.library.load(std::memory_order_relaxed)) {
            s.exitHooks.push_back(handler);
            return 1;
        }
    }
    const auto atExit = reinterpret_cast<int (*)(void (*)())>(lookUp(library(), "OPENSSL_atexit"));
    return atExit(handler);
}
