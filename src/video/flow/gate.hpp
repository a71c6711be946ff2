#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "video/flow/ctx.hpp"
#include "video/flow/row.hpp"
#include "video/flow/view.hpp"

namespace reva::video::flow {

/// The one way a gate command takes a take on. It holds the gates' lock from reading the take
/// until it claims it or ends, claims it `running` only at the status and stage it read, and
/// reserves the flow for the claimed take or gives the claim back. A claim that is not handed on
/// is given back when the gate ends.
class Gate {
 public:
  Gate(Ctx& ctx, std::string_view id);
  Gate(Gate&& other) noexcept;
  Gate& operator=(Gate&&) = delete;
  ~Gate();

  const Loaded& take() const { return take_; }
  const Row& row() const { return take_.row; }
  const take::Files& files() const { return take_.files; }

  /// Moves the waiting take on to the gate at `stage`; false when it changed meanwhile.
  bool move_to(std::string_view stage, const std::optional<std::string>& detail);

  /// Claims the take with `head` ("UPDATE lesson_video SET status='running',..."), whose own
  /// parameters start at ?4, and reserves the flow for it. Throws `Refusal`, the take as it was.
  template <class... Extra>
  void claim(std::string_view head, const Extra&... extra) {
    refuse_while_advancing();
    const auto changed = ctx_->state.db.lock()->run(statement(head), take_.row.id, take_.row.status,
                                                    take_.row.stage, extra...);
    if (changed != 1) refused();
    reserve();
  }

  /// The claimed take's view; its flow stays reserved for the task that advances it.
  VideoJob hand_on();
  /// Sends the claimed take back to waiting where it was read, with `detail`.
  void give_back(const std::optional<std::string>& detail);

 private:
  static std::string statement(std::string_view head);
  void refuse_while_advancing() const;
  [[noreturn]] void refused() const;
  void reserve();

  Ctx* ctx_;
  std::unique_lock<std::mutex> lock_;
  Loaded take_;
  bool claimed_ = false;
};

/// The new take, claimed for its first stage; one that can't be claimed leaves nothing behind.
/// Throws `Refusal`.
Gate create_take(Ctx& ctx, const TakeSpec& spec);

}  // namespace reva::video::flow
