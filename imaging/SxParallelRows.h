#pragma once

#include <functional>

/*  The one scheduler of image work: row bands and lists of independent items spread over threads kept
    for the life of the process (none is started per call). The caller works items itself beside the kept
    threads and returns when every item is done; a call made from inside an item is run the same way.
    Only work whose items are independent of each other belongs here: its result is the same for any
    number of threads. */

/** The number of bands forEachRowBand splits rows first..last (inclusive) into: a few per thread of the
    limit (one when the limit is one thread), none with fewer than minRowsPerBand rows, and at least one
    when there is a row. Below a few per thread, a whole number of rounds of the threads when there are
    enough rows for one. */
int rowBandCount (int first, int last, int minRowsPerBand) noexcept;

/** Calls work (band, begin, end) for each of the bands (from rowBandCount) of rows first..last, end
    exclusive, bands in row order numbered from 0, concurrently on at most the thread limit of threads. */
void forEachRowBand (int first, int last, int bands, const std::function<void (int band, int begin, int end)>& work);

/** Calls work (index) for every index 0..count-1 concurrently, on at most the thread limit of threads. */
void forEachConcurrently (int count, const std::function<void (int index)>& work);

/** Limits the threads of both (1: everything on the calling thread; 0 or less: one per core). Lets
    tests compare a banded result with the one-band result. */
void setParallelRowThreadLimit (int limit) noexcept;

/** The current limit in threads (at least 1). */
int parallelRowThreadLimit() noexcept;
