// Orvo::Count::BatchRunner: counts the files of a run, several at once.
//
// Up to `jobs` threads each take the next file not yet taken, in input order,
// and count it with a CountJob of their own. The results are handed to the
// caller's thread in input order, each as soon as it and every earlier one
// are done, so the output is the same whatever the number of jobs. The rows
// of the run's CSVs are appended in input order too: a file whose turn has
// not come waits with its result (CountRun::inOrder). With one job there are
// no threads: the files are counted one by one on the caller's thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/CountJob.h"
#include "cli/CountOptions.h"
#include "cli/CountResult.h"

namespace Orvo::Count {

class BatchRunner {
public:
    // Called on the caller's thread before the result of file `index` is
    // waited for (to show progress), and with each result, in input order.
    using Waiting = std::function<void(std::size_t index)>;
    using Done = std::function<void(std::size_t index, CountResult&& result)>;

    // Counts options.files, file i's picture written to outputs[i] (empty:
    // none), with `jobs` files at once (at least 1). run's budget, if any,
    // is told whose turn it is; its inOrder is set here.
    static void Run(const CountOptions& options, const std::vector<std::string>& outputs,
                    unsigned int jobs, CountRun& run, const Waiting& waiting, const Done& done);

    // The default number of files at once: the processors this process may
    // run on.
    static unsigned int DefaultJobs();
};

}  // namespace Orvo::Count
