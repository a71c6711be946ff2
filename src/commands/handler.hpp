#pragma once

#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "base/json.hpp"
#include "base/json/typescript.hpp"
#include "commands/call.hpp"
#include "commands/claim.hpp"

namespace reva::state {
struct AppState;
}

/// How a plain function becomes a command. Parameters of the types `AppState&`, `std::stop_token`,
/// `const RawRequest&` and `Claim&` are supplied; each other one is read from the call under its
/// key.
namespace reva::commands {

using Keys = std::span<const std::string_view>;

template <class Parameter, class T = std::remove_cvref_t<Parameter>>
inline constexpr bool is_keyed =
    !std::same_as<T, state::AppState> && !std::same_as<T, std::stop_token> &&
    !std::same_as<T, RawRequest> && !std::same_as<T, Claim>;

/// Hands out the arguments of one call, in the order of the handler's parameters.
class Arguments {
 public:
  Arguments(state::AppState& state, const Call& call, Keys keys, std::stop_token stop)
      : state_(state), call_(call), keys_(keys), stop_(std::move(stop)) {}

  template <class Parameter, class T = std::remove_cvref_t<Parameter>>
  decltype(auto) next() {
    if constexpr (std::same_as<T, state::AppState>) {
      return (state_);
    } else if constexpr (std::same_as<T, std::stop_token>) {
      return std::stop_token{stop_};
    } else if constexpr (std::same_as<T, RawRequest>) {
      return (call_.raw);
    } else if constexpr (std::same_as<T, Claim>) {
      return claim();
    } else {
      return next_keyed<T>();
    }
  }

 private:
  template <class T>
  T next_keyed() {
    const std::string_view key = keys_[used_++];
    try {
      const json::Node* value = find(key, json::Nullable<T>);
      return value ? json::read_node<T>(*value) : T{};
    } catch (const json::Error& reason) {
      refuse(key, reason.what());
    }
  }

  Claim& claim() const;
  const json::Node* find(std::string_view key, bool optional) const;
  [[noreturn]] void refuse(std::string_view key, std::string_view reason) const;

  state::AppState& state_;
  const Call& call_;
  Keys keys_;
  std::stop_token stop_;
  std::size_t used_ = 0;
};

/// Reads the arguments, calls the handler and writes its reply.
template <class Reply, class... Parameters>
std::string invoke(Reply (*handler)(Parameters...), [[maybe_unused]] Arguments& arguments) {
  // Braces keep the order, so the first bad argument is the one reported.
  std::tuple<decltype(arguments.next<Parameters>())...> values{arguments.next<Parameters>()...};
  if constexpr (std::is_void_v<Reply>) {
    std::apply(handler, std::move(values));
    return "null";
  } else {
    return json::write(std::apply(handler, std::move(values)));
  }
}

/// The command's arguments and reply as a TypeScript type.
template <class Reply, class... Parameters>
std::string signature(json::TypeScript& types, [[maybe_unused]] Keys keys) {
  using enum json::TypeScript::Use;
  std::string args;
  [[maybe_unused]] const auto add = [&]<class T>(std::type_identity<T>) {
    if constexpr (is_keyed<T>) {
      args.append(" ").append(keys.front()).append(json::Nullable<T> ? "?: " : ": ");
      args.append(types.type_of<T>(Read)).append(";");
      keys = keys.subspan(1);
    }
  };
  (add(std::type_identity<std::remove_cvref_t<Parameters>>{}), ...);
  return "{ args: {" + args + " }; reply: " + types.type_of<std::remove_cvref_t<Reply>>(Written) +
         " }";
}

}  // namespace reva::commands
