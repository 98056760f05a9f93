#include "platform/d3d8/soft/draw_workers.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>

DrawWorkers::DrawWorkers(int threadCount) {
  for (int band = 1; band < threadCount; ++band) threads.emplace_back(&DrawWorkers::Work, this, band);
}

DrawWorkers::~DrawWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  for (std::thread& thread : threads) thread.join();
}

void DrawWorkers::Run(const BandJob& job) {
  const int helpers = std::min(int(threads.size()), job.bandCount - 1);
  {
    std::lock_guard<std::mutex> lock(mutex);
    current = &job;
    unfinished = helpers;
    ++generation;
  }
  if (helpers > 0) wake.notify_all();
  job.draw(job.job, 0);
  std::unique_lock<std::mutex> lock(mutex);
  finished.wait(lock, [&] { return unfinished == 0; });
  current = nullptr;
}

void DrawWorkers::Work(int band) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    wake.wait(lock, [&] { return stopping || generation != seen; });
    if (stopping) return;
    seen = generation;
    const BandJob* job = current;
    if (!job || band >= job->bandCount) continue;
    lock.unlock();
    job->draw(job->job, band);
    lock.lock();
    if (--unfinished == 0) finished.notify_one();
  }
}

int DrawThreadsWanted() {
  if (const char* text = std::getenv("VESPERGLEN_THREADS")) {
    int wanted = std::atoi(text);
    if (wanted >= 1) return std::min(wanted, 64);
  }
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, int(std::thread::hardware_concurrency()));
}
