/*
 * Run publishes a BandJob under the mutex, raises the frame number and wakes the worker threads.
 * Every thread, the caller included, then claims bands from one atomic counter until that frame
 * has none left. The thread that brings the count of bands left to zero signals Run, which waits
 * for that count. Workers sleep until the frame number changes or stopping is set.
 */
#include "platform/d3d8/soft/draw_workers.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>

#include "hints.h"

DrawWorkers::DrawWorkers(int threadCount) {
  // The calling thread draws too, so only threadCount - 1 threads are started, and a count of 1
  // starts none.
  for (int i = 1; i < threadCount; ++i) threads.emplace_back(&DrawWorkers::Work, this);
}

DrawWorkers::~DrawWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  for (std::thread& thread : threads) thread.join();
}

void DrawWorkers::DrawBands(const BandJob& job, uint32_t frame) {
  uint64_t next = nextBand.load();
  for (;;) {
    if (uint32_t(next >> 32) != frame || int(uint32_t(next)) >= job.bandCount) return;
    // The claim compares the whole word, frame included, so a stale read can never take a band of
    // another frame.
    if (!nextBand.compare_exchange_weak(next, next + 1)) continue;
    job.draw(job.job, int(uint32_t(next)));
    std::lock_guard<std::mutex> lock(mutex);
    if (--bandsLeft == 0) finished.notify_one();
    next = nextBand.load();
  }
}

void DrawWorkers::Run(const BandJob& job) {
  uint32_t frame;
  {
    std::lock_guard<std::mutex> lock(mutex);
    current = job;
    frame = ++frameNumber;
    bandsLeft = job.bandCount;
    nextBand.store(uint64_t(frame) << 32);
  }
  wake.notify_all();
  DrawBands(job, frame);
  std::unique_lock<std::mutex> lock(mutex);
  finished.wait(lock, [&] { return bandsLeft == 0; });
}

void DrawWorkers::Work() {
  uint32_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    // Waiting on a changed frame number rather than on a flag means a worker that slept through
    // several frames wakes once, for the latest.
    wake.wait(lock, [&] { return stopping || frameNumber != seen; });
    if (stopping) return;
    seen = frameNumber;
    const BandJob job = current;
    lock.unlock();
    DrawBands(job, seen);
    lock.lock();
  }
}

int DrawThreadsWanted() {
  // A nonzero hint is used as it stands. Otherwise the CPUs in this process's affinity mask are
  // used, then hardware_concurrency, each at least 1.
  if (const long long wanted = HintNumber("VESPERGLEN_THREADS", 0)) return int(wanted);
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, int(std::thread::hardware_concurrency()));
}
