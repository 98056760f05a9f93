// Threads that draw the bands of a software device's frame beside the thread that asked for it.
// Linux only: on Windows the real Direct3D draws.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The work of one frame: `draw(job, band)` once for every band 0 .. bandCount - 1, in any order
// and on any thread.
struct BandJob {
  void (*draw)(void* job, int band);
  void* job;
  int bandCount;
};

// A pool that lives as long as its device: the threads sleep on a condition between frames, so
// an idle saver costs nothing, and are joined when the pool is destroyed. Bands are taken by
// whoever comes first, the calling thread too: on a machine busy with other work a worker that
// is not given a processor in time leaves its share to the others instead of holding up the frame.
struct DrawWorkers {
  explicit DrawWorkers(int threads);
  ~DrawWorkers();
  DrawWorkers(const DrawWorkers&) = delete;
  DrawWorkers& operator=(const DrawWorkers&) = delete;

  // Returns when every band is drawn.
  void Run(const BandJob& job);
  int Threads() const { return int(threads.size()) + 1; }

 private:
  void Work();
  void DrawBands(const BandJob& job, uint32_t frame);

  std::vector<std::thread> threads;
  std::mutex mutex;
  std::condition_variable wake, finished;
  BandJob current{};
  uint32_t frameNumber = 0;  // counts the frames handed out
  // The frame number in the high half, the next band to take in the low half: a worker that
  // wakes after its frame is over takes nothing from the next.
  std::atomic<uint64_t> nextBand{0};
  int bandsLeft = 0;
  bool stopping = false;
};

// The threads a large frame is drawn with: VESPERGLEN_THREADS when set (1 draws everything on
// the calling thread), else the processors this process may run on.
int DrawThreadsWanted();
