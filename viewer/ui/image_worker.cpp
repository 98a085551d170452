#include "viewer/ui/image_worker.h"

#include "platform/qt/qt_event_target.h"

namespace korvalis {

namespace {

constexpr int kDoneEvent = 1;
constexpr int kProgressEvent = 2;

/// A progress event carries the job's generation above the low eight bits and the percentage
/// in them.
std::uintptr_t packProgress(std::uint64_t generation, int percent) {
  return static_cast<std::uintptr_t>((generation << 8) |
                                     static_cast<std::uint64_t>(percent & 0xFF));
}

}  // namespace

ImageWorker::ImageWorker() : anchor_(std::make_unique<QObject>()) {
  target_ = QtEventTarget::create(
      anchor_.get(), [this](int code, std::uintptr_t data) { handlePosted(code, data); });
  thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
}

ImageWorker::~ImageWorker() {
  {
    const std::lock_guard lock(mutex_);
    pending_.reset();
    running_.request_stop();
  }
  thread_.request_stop();
  thread_.join();
}

void ImageWorker::start(Job job, Done done, OnProgress progress) {
  cancel();
  busy_ = true;
  done_ = std::move(done);
  progress_ = std::move(progress);
  const std::lock_guard lock(mutex_);
  pending_ = Pending{generation_, std::move(job), {}};
  wake_.notify_one();
}

void ImageWorker::cancel() {
  // Results and progress of older generations are dropped when they arrive.
  ++generation_;
  busy_ = false;
  done_ = nullptr;
  progress_ = nullptr;
  const std::lock_guard lock(mutex_);
  pending_.reset();
  running_.request_stop();
}

void ImageWorker::run(const std::stop_token& stop) {
  while (true) {
    Pending job;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [this] { return pending_.has_value(); })) {
        return;  // the worker is being destroyed
      }
      job = std::move(*pending_);
      pending_.reset();
      running_ = job.stop;
    }
    const std::uint64_t generation = job.generation;
    const std::shared_ptr<QtEventTarget> target = target_;
    Image made = job.job(job.stop.get_token(), [&target, generation](int percent) {
      target->postEvent(kProgressEvent, packProgress(generation, percent));
    });
    {
      const std::lock_guard lock(mutex_);
      resultGeneration_ = generation;
      result_ = std::move(made);
    }
    target->postEvent(kDoneEvent, static_cast<std::uintptr_t>(generation));
  }
}

void ImageWorker::handlePosted(int code, std::uintptr_t data) {
  if (code == kProgressEvent) {
    if ((static_cast<std::uint64_t>(data) >> 8) == generation_ && busy_ && progress_) {
      progress_(static_cast<int>(data & 0xFF));
    }
    return;
  }
  if (code != kDoneEvent || static_cast<std::uint64_t>(data) != generation_ || !busy_) {
    return;
  }
  Image result;
  {
    const std::lock_guard lock(mutex_);
    if (resultGeneration_ != generation_) {
      return;
    }
    result = std::move(result_);
    result_ = Image();
  }
  busy_ = false;
  progress_ = nullptr;
  // The handler may start the next job, which sets new callbacks: take this one out first.
  const Done done = std::move(done_);
  done_ = nullptr;
  if (done) {
    done(std::move(result));
  }
}

}  // namespace korvalis
