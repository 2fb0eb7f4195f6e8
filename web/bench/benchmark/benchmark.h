// Just enough of Google Benchmark's interface to run the files of bench/ in
// the browser build, where the library is not available: State with its
// range-for loop, range(), SetLabel(), counters, DoNotOptimize, BENCHMARK(...)
// with Unit(), DenseRange(), UseRealTime() and MeasureProcessCPUTime() (both
// the page's one way of timing), and BENCHMARK_MAIN() with a plain-text
// --benchmark_filter and --benchmark_min_time=Nx. Each case runs until it has taken half a second;
// the mean per iteration is printed, as the library prints it, with the counters after it.
#pragma once

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace benchmark {

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond };

class State {
public:
    State(int64_t iterations, int64_t range0) : iterations_(iterations), range0_(range0) {}

    struct Value {
        ~Value() {}  // not trivial, so the unused loop variable draws no warning
    };
    class Iterator {
    public:
        explicit Iterator(State* state) : state_(state) {}
        Value operator*() const { return {}; }
        Iterator& operator++() {
            state_->lap();
            return *this;
        }
        bool operator!=(const Iterator&) const { return state_->done_ < state_->iterations_; }

    private:
        State* state_;
    };
    Iterator begin() {
        last_ = start_ = emscripten_get_now();
        if (iterations_ == 0) return Iterator(this);
        return Iterator(this);
    }
    Iterator end() { return Iterator(this); }

    int64_t range(int) const { return range0_; }
    void SetLabel(const char* label) { label_ = label; }

    // Values the case reports beside its time, by name.
    std::map<std::string, double> counters;

    int64_t iterations() const { return iterations_; }
    double total_ms() const { return last_ - start_; }
    const std::string& label() const { return label_; }

private:
    void lap() {
        if (++done_ == iterations_) last_ = emscripten_get_now();
    }
    int64_t iterations_;
    int64_t range0_;
    int64_t done_ = 0;
    double start_ = 0, last_ = 0;
    std::string label_;
};

template <class T>
inline void DoNotOptimize(const T& value) {
    asm volatile("" : : "r"(&value) : "memory");
}

namespace internal {

struct Benchmark {
    const char* name;
    void (*fn)(State&);
    TimeUnit unit = kNanosecond;
    std::vector<int64_t> ranges;
    Benchmark* Unit(TimeUnit u) {
        unit = u;
        return this;
    }
    Benchmark* DenseRange(int64_t first, int64_t last) {
        for (int64_t i = first; i <= last; ++i) ranges.push_back(i);
        return this;
    }
    // The page measures the time that passes, on its one thread, whatever
    // the case asks: it cannot read its processor time (tests/web/bench.mjs
    // reads the main thread's from outside).
    Benchmark* UseRealTime() { return this; }
    Benchmark* MeasureProcessCPUTime() { return this; }
};

inline std::vector<Benchmark*>& registry() {
    static std::vector<Benchmark*> all;
    return all;
}

inline Benchmark* add(const char* name, void (*fn)(State&)) {
    registry().push_back(new Benchmark{name, fn, kNanosecond, {}});
    return registry().back();
}

inline void run_one(const Benchmark& b, bool has_range, int64_t range, int64_t fixed) {
    int64_t n = fixed > 0 ? fixed : 1;
    for (;;) {
        State state(n, range);
        b.fn(state);
        if (fixed > 0 || state.total_ms() >= 500 || n >= (int64_t(1) << 30)) {
            const double scale = b.unit == kMillisecond ? 1 : b.unit == kMicrosecond ? 1e3 : 1e6;
            const char* unit = b.unit == kMillisecond ? "ms" : b.unit == kMicrosecond ? "us" : "ns";
            std::string name = b.name;
            if (has_range) name += "/" + std::to_string(range);
            std::printf("%-28s %12.1f %s %10lld iterations", name.c_str(),
                        state.total_ms() / double(n) * scale, unit, static_cast<long long>(n));
            for (const auto& [counter, value] : state.counters)
                std::printf("  %s=%g", counter.c_str(), value);
            std::printf("  %s\n", state.label().c_str());
            return;
        }
        n *= state.total_ms() < 50 ? 10 : 2;
    }
}

// --benchmark_filter=TEXT runs only the cases whose names contain TEXT;
// --benchmark_min_time=Nx runs each case N times, once.
inline int run_all(int argc, char** argv) {
    std::string filter;
    int64_t fixed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_filter=", 0) == 0) filter = arg.substr(19);
        if (arg.rfind("--benchmark_min_time=", 0) == 0 && arg.back() == 'x')
            fixed = std::atoll(arg.c_str() + 21);
    }
    for (const Benchmark* b : registry()) {
        if (std::string(b->name).find(filter) == std::string::npos) continue;
        if (b->ranges.empty()) run_one(*b, false, 0, fixed);
        for (int64_t r : b->ranges) run_one(*b, true, r, fixed);
    }
    return 0;
}

}  // namespace internal
}  // namespace benchmark

#define BENCHMARK_CONCAT2(a, b) a##b
#define BENCHMARK_CONCAT(a, b) BENCHMARK_CONCAT2(a, b)
#define BENCHMARK(fn)                                                             \
    static ::benchmark::internal::Benchmark* BENCHMARK_CONCAT(bench_, __LINE__) = \
        ::benchmark::internal::add(#fn, fn)
#define BENCHMARK_MAIN() \
    int main(int argc, char** argv) { return ::benchmark::internal::run_all(argc, argv); }
