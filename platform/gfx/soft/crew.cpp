#include "platform/gfx/soft/crew.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/settings.h"

namespace gfx {

namespace {

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

int Crew::wanted() {
#if defined(__EMSCRIPTEN__)
    return 1;  // the page runs without shared memory: one thread draws
#else
    if (const char* e = std::getenv("STERNHATZ_THREADS"); e != nullptr && *e != '\0') {
        int n = 1;
        if (plat::threads_value(e, kMaxThreads, &n)) return n;
        // Said once: every device asks.
        static bool said = false;
        if (!said)
            std::fprintf(stderr, "STERNHATZ_THREADS=%s: not understood (1 to %d); one thread\n", e,
                         kMaxThreads);
        said = true;
    }
    // One by default: on the two-core virtual machines we measure on, a
    // second thread made the heaviest frame slower (the thread that records
    // the batch drew its own rows half again as slowly while the other drew;
    // docs/hacking.md has the figures).
    return 1;
#endif
}

Crew::Crew(int threads) {
#if !defined(__EMSCRIPTEN__)
    for (int i = 0; i + 1 < threads && i < kMaxThreads - 1; ++i) {
        try {
            pool_[i] = std::thread([this] { work(); });
        } catch (const std::exception&) {
            break;  // drawn by the threads there are
        }
        ++workers_;
    }
#else
    (void)threads;
#endif
}

Crew::~Crew() {
    stop_.store(true, std::memory_order_release);
    signal_.fetch_add(1, std::memory_order_release);
    signal_.notify_all();
    for (int i = 0; i < workers_; ++i) pool_[i].join();
}

void Crew::run(Job job, void* context, int bands) {
    if (workers_ == 0 || bands <= 1) {
        for (int b = 0; b < bands; ++b) job(context, b);
        return;
    }
    job_ = job;
    context_ = context;
    finished_.store(0, std::memory_order_relaxed);
    work_.store(uint64_t(uint32_t(bands)) << 32, std::memory_order_release);
    signal_.fetch_add(1, std::memory_order_release);
    signal_.notify_all();
    take_bands(false);
    // A worker may still be drawing its last band: a short spin covers the
    // usual case, sleeping the rest.
    const uint32_t all = uint32_t(bands);
    for (int spin = 0;; ++spin) {
        const uint32_t done = finished_.load(std::memory_order_acquire);
        if (done == all) break;
        if (spin < 4096)
            pause();
        else
            finished_.wait(done, std::memory_order_acquire);
    }
}

void Crew::prepare() {
    if (workers_ == 0) return;
    signal_.fetch_add(1, std::memory_order_release);
    signal_.notify_all();
}

void Crew::take_bands(bool from_bottom) {
    // The caller takes bands from the top, the workers from the bottom: a
    // thread keeps drawing the same rows from batch to batch, whose pixels
    // its core's cache still holds, and the two meet where the work is
    // shared out evenly.
    uint64_t cur = work_.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t top = uint32_t(cur), bottom = uint32_t(cur >> 32);
        if (top >= bottom) return;
        const uint64_t next = from_bottom ? cur - (uint64_t(1) << 32) : cur + 1;
        if (!work_.compare_exchange_weak(cur, next, std::memory_order_acq_rel,
                                         std::memory_order_acquire))
            continue;
        job_(context_, int(from_bottom ? bottom - 1 : top));
        finished_.fetch_add(1, std::memory_order_acq_rel);
        finished_.notify_one();
        cur = work_.load(std::memory_order_acquire);
    }
}

void Crew::work() {
    // How long a worker waits awake for a batch before it sleeps again: a
    // frame's calls take a fraction of a millisecond to record.
    constexpr auto kStayAwake = std::chrono::microseconds(500);
    uint32_t seen = 0;
    for (;;) {
        signal_.wait(seen, std::memory_order_acquire);
        seen = signal_.load(std::memory_order_acquire);
        const auto until = std::chrono::steady_clock::now() + kStayAwake;
        for (int spin = 1;; ++spin) {
            if (stop_.load(std::memory_order_acquire)) return;
            const uint64_t cur = work_.load(std::memory_order_acquire);
            if (uint32_t(cur) < uint32_t(cur >> 32)) break;
            pause();
            if (spin % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
        }
        take_bands(true);
    }
}

}  // namespace gfx
