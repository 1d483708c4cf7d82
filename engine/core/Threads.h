#pragma once

#include <future>
#include <type_traits>
#include <utility>

namespace engine {

// Whether this build can start threads. The browser build has none (threads there need
// cross-origin isolation, which many hosts cannot give): work that a worker thread does
// elsewhere runs on the calling thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool HAS_THREADS = false;
#else
inline constexpr bool HAS_THREADS = true;
#endif

// std::async on a thread of its own, or at once on the calling thread without threads; the
// future is ready then when this returns.
template <class Fn, class... Args>
auto RunAsync(Fn&& fn, Args&&... args) {
    if constexpr (HAS_THREADS) {
        return std::async(std::launch::async, std::forward<Fn>(fn), std::forward<Args>(args)...);
    } else {
        using R = std::invoke_result_t<std::decay_t<Fn>, std::decay_t<Args>...>;
        std::packaged_task<R()> task(
            [fn = std::forward<Fn>(fn), ... args = std::forward<Args>(args)]() mutable {
                return fn(std::move(args)...);
            });
        auto future = task.get_future();
        task();
        return future;
    }
}

}  // namespace engine
