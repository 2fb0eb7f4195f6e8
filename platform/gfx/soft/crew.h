// The drawing threads: the thread that calls run() and up to three more,
// which share out the bands of rows of one batch of draw calls. Each band is
// drawn by exactly one thread; run() returns when every band is done. A
// worker that is late (its core busy elsewhere) only means that the calling
// thread draws more bands itself, never that it waits for the worker to wake.
// Waking a sleeping thread can take longer than a batch takes to draw (tens
// of microseconds, more in a virtual machine), so the device calls prepare()
// when it starts recording a batch: the workers wake while it records and
// wait for the batch awake, for a short while.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace gfx {

class Crew {
public:
    using Job = void (*)(void* context, int band);
    static constexpr int kMaxThreads = 4;

    // Starts threads - 1 workers (fewer when the system refuses a thread).
    explicit Crew(int threads);
    ~Crew();
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // Threads that draw, the caller's included.
    int threads() const { return workers_ + 1; }
    // Calls job(context, band) once for every band in 0 .. bands - 1, on this
    // thread and the workers, and returns when all have returned.
    void run(Job job, void* context, int bands);
    // A batch is on its way: wakes the workers, which stay awake for it.
    void prepare();

    // How many threads a device draws with: STERNHATZ_THREADS (1 to 4) when
    // set, else one.
    static int wanted();

private:
    void work();
    void take_bands(bool from_bottom);

    std::thread pool_[kMaxThreads - 1];
    int workers_ = 0;
    Job job_ = nullptr;
    void* context_ = nullptr;
    // The bands of the current batch not taken yet: from the low half up to
    // the high half, exclusive; claimed by compare-and-swap at either end. A
    // claim and the batch it belongs to are one value, so a worker that wakes
    // late cannot take a band of a batch that is over.
    std::atomic<uint64_t> work_{0};
    std::atomic<uint32_t> finished_{0};
    // Counted up by prepare() and run(); the workers sleep on it.
    std::atomic<uint32_t> signal_{0};
    std::atomic<bool> stop_{false};
};

}  // namespace gfx
