/*
 * Runs one background thread that does work handed to it by other threads. `run`, `post` and
 * `watch` store the work under one mutex and write a byte to a pipe, which wakes the `poll` in
 * `serve`; that loop then runs what is queued and answers the descriptors found ready. Work runs
 * with the mutex released, so it may itself call any of the three.
 */
#include "system/processes/keeper.hpp"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "base/descriptor.hpp"
#include "base/error.hpp"

namespace reva::process::keeper {
namespace {

// Lives on the stack of the thread that waits in `run`; the queue holds only a pointer to it.
struct Job {
  const std::function<void()>* work = nullptr;
  std::exception_ptr failure;
  bool done = false;
};

class Keeper {
 public:
  Keeper() {
    int ends[2];
    if (::pipe(ends) != 0) throw OsError(errno);
    // Without `O_NONBLOCK`, `drain` would hang on the emptied pipe, and `wake` could block on a
    // full one while its caller holds the mutex.
    for (const int end : ends) {
      ::fcntl(end, F_SETFD, FD_CLOEXEC);
      ::fcntl(end, F_SETFL, O_NONBLOCK);
    }
    wake_read_ = Descriptor{ends[0]};
    wake_write_ = Descriptor{ends[1]};
    thread_ = std::jthread{[this](const std::stop_token& stop) { serve(stop); }};
  }

  Keeper(const Keeper&) = delete;
  Keeper& operator=(const Keeper&) = delete;

  ~Keeper() {
    thread_.request_stop();
    // `poll` has no timeout, so without this byte the thread might not see the stop and the join
    // would hang.
    wake();
    thread_.join();
  }

  void run(const std::function<void()>& work) {
    // The keeper's thread would wait here for itself, so it does the work directly.
    if (std::this_thread::get_id() == thread_.get_id()) return work();
    Job job{&work};
    std::unique_lock lock{mutex_};
    jobs_.push_back(&job);
    wake();
    done_.wait(lock, [&] { return job.done; });
    if (job.failure) std::rethrow_exception(job.failure);
  }

  void post(std::function<void()> work) {
    std::lock_guard lock{mutex_};
    posted_.push_back(std::move(work));
    wake();
  }

  void watch(int descriptor, std::function<void()> on_ready) {
    std::lock_guard lock{mutex_};
    watched_.insert_or_assign(descriptor, std::move(on_ready));
    wake();
  }

 private:
  void wake() const {
    const char byte = 0;
    // A full pipe already holds a wake-up.
    while (::write(wake_write_.get(), &byte, 1) < 0 && errno == EINTR) continue;
  }

  void serve(const std::stop_token& stop) {
    // Each child starts with every signal held, so that no handler of the desk's runs in it before
    // it has put them back as they were.
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
    std::vector<pollfd> ready;
    while (!stop.stop_requested()) {
      ready.assign(1, {wake_read_.get(), POLLIN, 0});
      {
        std::lock_guard lock{mutex_};
        for (const auto& [descriptor, on_ready] : watched_)
          ready.push_back({descriptor, POLLIN, 0});
      }
      if (::poll(ready.data(), ready.size(), -1) < 0) continue;
      // Drained before the queues are read: a job added later leaves a fresh byte, so the next
      // `poll` returns at once. The other way round, its wake-up could be swallowed.
      drain();
      run_jobs(false);
      for (const auto& watched : std::span{ready}.subspan(1)) {
        if (watched.revents != 0) answer_watched(watched.fd);
      }
    }
    // Callers still blocked in `run` get their answer before the thread ends.
    run_jobs(true);
  }

  void drain() const {
    char bytes[64];
    while (::read(wake_read_.get(), bytes, sizeof bytes) > 0) continue;
  }

  /// Runs the jobs waited for, and the others unless the keeper is stopping, as nobody needs them
  /// then.
  void run_jobs(bool stopping) {
    std::unique_lock lock{mutex_};
    if (stopping) posted_.clear();
    while (!jobs_.empty()) {
      Job* job = jobs_.front();
      jobs_.pop_front();
      lock.unlock();
      try {
        (*job->work)();
      } catch (...) {
        job->failure = std::current_exception();
      }
      lock.lock();
      // Set under the lock, as the waiting caller may return and take the job with it once the
      // lock is free.
      job->done = true;
      done_.notify_all();
    }
    while (!posted_.empty()) {
      const auto work = std::move(posted_.front());
      posted_.pop_front();
      lock.unlock();
      work();
      lock.lock();
    }
  }

  void answer_watched(int descriptor) {
    std::function<void()> on_ready;
    {
      std::lock_guard lock{mutex_};
      const auto found = watched_.find(descriptor);
      if (found == watched_.end()) return;
      // Answered once; the answer names what to watch next.
      on_ready = std::move(found->second);
      // Erased before the call, so that an answer which watches the same descriptor again keeps
      // its new entry.
      watched_.erase(found);
    }
    if (on_ready) on_ready();
  }

  std::mutex mutex_;
  std::condition_variable done_;
  std::deque<Job*> jobs_;
  std::deque<std::function<void()>> posted_;
  std::map<int, std::function<void()>> watched_;
  Descriptor wake_read_;
  Descriptor wake_write_;
  // Declared last, so that what the thread uses is built before it.
  std::jthread thread_;
};

Keeper& keeper() {
  static Keeper instance;
  return instance;
}

}  // namespace

void run(const std::function<void()>& job) { keeper().run(job); }

void post(std::function<void()> job) { keeper().post(std::move(job)); }

void watch(int descriptor, std::function<void()> on_ready) {
  keeper().watch(descriptor, std::move(on_ready));
}

}  // namespace reva::process::keeper
