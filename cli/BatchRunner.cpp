// The runner: an index handed out under a mutex, a slot per file for its
// result, and the turn (the first file not yet done) that orders the CSVs'
// rows and the budget's waits.
#include "cli/BatchRunner.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace Orvo::Count {

unsigned int BatchRunner::DefaultJobs() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned int>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

void BatchRunner::Run(const CountOptions& options, const std::vector<std::string>& outputs,
                      unsigned int jobs, CountRun& run, const Waiting& waiting, const Done& done) {
    const std::size_t files = options.files.size();
    jobs = static_cast<unsigned int>(
        std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(files, 1)));
    if (jobs == 1) {
        run.inOrder = nullptr;
        CountJob job(options);
        for (std::size_t i = 0; i < files; ++i) {
            if (run.budget != nullptr) {
                run.budget->SetTurn(i);
            }
            waiting(i);
            done(i, job.Run(i, options.files[i], outputs[i], run));
        }
        return;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<CountResult>> results(files);
    std::vector<bool> finished(files, false);
    std::size_t next = 0;  // the next file to take
    std::size_t turn = 0;  // the first file not yet done
    run.inOrder = [&](std::size_t index, const std::function<void()>& append) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return turn == index; });
        }
        // Only the file whose turn it is gets here: the append needs no lock.
        append();
    };
    auto work = [&] {
        CountJob job(options);
        for (;;) {
            std::size_t index = 0;
            {
                std::lock_guard lock(mutex);
                if (next == files) {
                    return;
                }
                index = next++;
            }
            CountResult result;
            try {
                result = job.Run(index, options.files[index], outputs[index], run);
            } catch (const std::exception& error) {
                // Beyond the handlers (memory for a result's text, say): the
                // file fails, the run goes on.
                result = CountResult();
                result.file = options.files[index];
                result.failures = {"halvora-count: " + std::string(error.what())};
            }
            {
                std::lock_guard lock(mutex);
                results[index] = std::move(result);
                finished[index] = true;
                while (turn < files && finished[turn]) {
                    ++turn;
                }
                if (run.budget != nullptr) {
                    run.budget->SetTurn(turn);
                }
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned int i = 0; i < jobs; ++i) {
        threads.emplace_back(work);
    }
    for (std::size_t i = 0; i < files; ++i) {
        waiting(i);
        CountResult result;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return results[i].has_value(); });
            result = std::move(*results[i]);
            results[i].reset();
        }
        done(i, std::move(result));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    run.inOrder = nullptr;
}

}  // namespace Orvo::Count
