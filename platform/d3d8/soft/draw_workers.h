// Threads that draw the bands of a software device's frame beside the thread that asked for it.
// Linux only: on Windows the real Direct3D draws.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The work of one frame: `draw(job, band)` for every band 0 .. bandCount - 1.
struct BandJob {
  void (*draw)(void* job, int band);
  void* job;
  int bandCount;
};

// A pool that lives as long as its device: the threads sleep on a condition between frames, so
// an idle saver costs nothing, and are joined when the pool is destroyed.
struct DrawWorkers {
  explicit DrawWorkers(int threads);
  ~DrawWorkers();
  DrawWorkers(const DrawWorkers&) = delete;
  DrawWorkers& operator=(const DrawWorkers&) = delete;

  // Band 0 on the calling thread, band i on worker i - 1; returns when every band is drawn.
  void Run(const BandJob& job);
  int Threads() const { return int(threads.size()) + 1; }

 private:
  void Work(int band);

  std::vector<std::thread> threads;
  std::mutex mutex;
  std::condition_variable wake, finished;
  const BandJob* current = nullptr;
  uint64_t generation = 0;  // counts the frames handed out, so a worker sees each once
  int unfinished = 0;
  bool stopping = false;
};

// The threads a large frame is drawn with: VESPERGLEN_THREADS when set (1 draws everything on
// the calling thread), else the processors this process may run on.
int DrawThreadsWanted();
