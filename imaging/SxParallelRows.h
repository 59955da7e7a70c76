#pragma once

#include <functional>

/*  Row bands of image work spread over threads. Each band is a contiguous run of rows handed to one
    thread; the caller runs the first band itself and returns when every band is done. Only work whose
    rows are independent of each other belongs here: its result is the same for any number of bands. */

/** The number of bands forEachRowBand splits rows first..last (inclusive) into: at most the thread limit,
    and none with fewer than minRowsPerBand rows (at least one band when there is a row). */
int rowBandCount (int first, int last, int minRowsPerBand) noexcept;

/** Calls work (band, begin, end) for each of the bands (from rowBandCount) of rows first..last, end
    exclusive, bands in row order numbered from 0, concurrently. */
void forEachRowBand (int first, int last, int bands, const std::function<void (int band, int begin, int end)>& work);

/** Calls work (index) for every index 0..count-1 concurrently, on at most the thread limit of threads. */
void forEachConcurrently (int count, const std::function<void (int index)>& work);

/** Limits the threads of both (1: everything on the calling thread; 0 or less: one per core). Lets
    tests compare a banded result with the one-band result. */
void setParallelRowThreadLimit (int limit) noexcept;

/** The current limit in threads (at least 1). */
int parallelRowThreadLimit() noexcept;
