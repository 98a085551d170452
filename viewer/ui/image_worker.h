// One background thread that makes images for a window (a turned page, the display copy of a
// page): the window hands it a job and gets the result on its own thread through a posted
// event, so the user-interface thread never computes a large image itself. A newer job
// replaces one that has not started, and the result of a job that was replaced or cancelled
// is never delivered.
#pragma once

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "platform/image.h"

namespace korvalis {

class QtEventTarget;

/// Whether work on `image` goes to a background thread: from a quarter megapixel on (the
/// archive's pages); smaller images take less than a frame and are done at once.
inline bool worthABackgroundJob(const Image& image) {
  return image.pixelCount() >= 250'000;
}

class ImageWorker {
 public:
  /// Reports progress in percent; called on the worker thread.
  using Progress = std::function<void(int percent)>;
  /// Makes the image; runs on the worker thread and must only touch what it owns (take shared
  /// snapshots). It may end early, returning a null image, once `stop` is requested.
  using Job = std::function<Image(std::stop_token stop, const Progress& progress)>;
  /// Receives the result on the user-interface thread.
  using Done = std::function<void(Image result)>;
  /// Receives the job's progress on the user-interface thread.
  using OnProgress = std::function<void(int percent)>;

  ImageWorker();
  /// Asks a running job to stop and waits for it to end: call at program exit only (the
  /// wait is bounded by one job).
  ~ImageWorker();
  ImageWorker(const ImageWorker&) = delete;
  ImageWorker& operator=(const ImageWorker&) = delete;

  /// Starts `job`; a job given before and not yet delivered is cancelled.
  void start(Job job, Done done, OnProgress progress = {});
  /// Cancels the job under way or waiting: its result and progress are never delivered.
  void cancel();
  /// A job was started and its result is not yet delivered (nor cancelled).
  bool busy() const { return busy_; }

 private:
  struct Pending {
    std::uint64_t generation = 0;
    Job job;
    std::stop_source stop;
  };

  void run(const std::stop_token& stop);
  void handlePosted(int code, std::uintptr_t data);

  /// Receives the posted events; gone with the worker, so late events are dropped.
  std::unique_ptr<QObject> anchor_;
  std::shared_ptr<QtEventTarget> target_;

  // User-interface thread only.
  std::uint64_t generation_ = 0;
  bool busy_ = false;
  Done done_;
  OnProgress progress_;

  // Shared with the worker thread, under mutex_.
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::optional<Pending> pending_;
  std::stop_source running_;
  std::uint64_t resultGeneration_ = 0;
  Image result_;

  std::jthread thread_;  // last: it ends (joins) before the members it uses go
};

}  // namespace korvalis
