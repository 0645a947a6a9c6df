// Detached threads that end while the program exits: none may free its OpenSSL state while the
// exit frees OpenSSL's own (a double free, an abort after the program's work was done).
#include "platform/HostThreads.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> g_exitBegun{false};
std::atomic<int> g_worked{0};

// Gives the thread OpenSSL state of every kind a copy thread has: a cipher and the random
// generator.
void encryptSomething()
{
    unsigned char key[32] = {1}, iv[16] = {2}, in[4096] = {}, out[sizeof in + 32];
    int len = 0;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
    EVP_EncryptUpdate(ctx, out, &len, in, sizeof in);
    EVP_CIPHER_CTX_free(ctx);
    RAND_bytes(out, 16);
}

// The child process: its threads end right as its exit begins.
[[noreturn]] void childRun()
{
    constexpr int Threads = 8;
    for (int i = 0; i < Threads; ++i)
        win::startDetachedThread([] {
            encryptSomething();
            ++g_worked;
            while (!g_exitBegun.load())
                std::this_thread::yield();
        });
    std::atexit([] { g_exitBegun = true; });
    while (g_worked.load() < Threads)
        std::this_thread::yield();
    std::exit(0);
}

} // namespace

TEST(HostThreads, ThreadsEndingDuringTheExitLeaveItClean)
{
    // Without the hand-over at the exit, about one child in twenty aborts here.
    constexpr int Children = 200;
    int failed = 0;
    for (int i = 0; i < Children; ++i) {
        // Each child has its own time: on a busy machine all of them together may take longer than
        // a minute, while a child held at its exit never ends at all.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            childRun();
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "child " << i << " did not end (a thread holds the exit)";
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++failed;
            ADD_FAILURE() << "child " << i << (WIFSIGNALED(status) ? " ended by signal " : " ended with code ")
                          << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        }
    }
    EXPECT_EQ(failed, 0);
}
