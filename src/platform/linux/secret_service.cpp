#include <atomic>
#include <memory>

#include <libsecret/secret.h>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/product.hpp"
#include "base/scope_exit.hpp"
#include "platform/keyring.hpp"

namespace reva::platform {
namespace {

using Clock = std::chrono::steady_clock;

/// After the keyring has kept one call waiting, reads do not ask it for this long.
constexpr std::chrono::minutes silence_after_timeout{1};
constexpr std::chrono::milliseconds time_to_wind_down{200};

const SecretSchema schema{.name = "org.freedesktop.Secret.Generic",
                          .flags = SECRET_SCHEMA_DONT_MATCH_NAME,
                          .attributes = {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}}};

template <auto release>
struct Releaser {
  void operator()(auto* object) const { release(object); }
};

template <class T, auto release = g_object_unref>
using Owned = std::unique_ptr<T, Releaser<release>>;

/// The machine has no session bus, or no keyring on it.
struct NoKeyring : std::runtime_error {
  using runtime_error::runtime_error;
};

struct NoAnswer : std::runtime_error {
  NoAnswer() : runtime_error("the keyring did not answer in time") {}
};

/// One asynchronous call on a main context of its own. The library's blocking calls have no time
/// limit, and cancelling one does not always end it.
class Exchange {
 public:
  Exchange() { g_main_context_push_thread_default(context_.get()); }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() {
    result_.reset();
    // The next call then finds a keyring that was started or replaced meanwhile.
    secret_service_disconnect();
    while (g_main_context_iteration(context_.get(), false)) continue;
    g_main_context_pop_thread_default(context_.get());
  }

  /// Starts the call with `begin` and returns what `finish` makes of its result.
  template <class Begin, class Result>
  Result run(Begin begin, Result (*finish)(GAsyncResult*, GError**)) {
    begin(cancel_.get(), keep_result, this);
    if (!wait(Keyring::time_limit)) {
      g_cancellable_cancel(cancel_.get());
      wait(time_to_wind_down);
      throw NoAnswer();
    }
    GError* error = nullptr;
    Result value = finish(result_.get(), &error);
    if (error == nullptr) return value;
    const Owned<GError, g_error_free> failure{error};
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) || !has_session_bus()) {
      throw NoKeyring(error->message);
    }
    throw std::runtime_error(error->message);
  }

 private:
  static void keep_result(GObject*, GAsyncResult* result, gpointer self) {
    static_cast<Exchange*>(self)->result_.reset(g_object_ref(result));
  }

  static bool has_session_bus() {
    return Owned<GDBusConnection>{g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)} != nullptr;
  }

  bool wait(std::chrono::milliseconds patience) {
    const Owned<GSource, g_source_unref> timer{g_timeout_source_new(patience.count())};
    const ScopeExit stop_timer{[&] { g_source_destroy(timer.get()); }};
    g_source_set_callback(
        timer.get(), [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(timer.get(), context_.get());
    while (!result_ && !g_source_is_destroyed(timer.get())) {
      g_main_context_iteration(context_.get(), true);
    }
    return result_ != nullptr;
  }

  Owned<GMainContext, g_main_context_unref> context_{g_main_context_new()};
  Owned<GCancellable> cancel_{g_cancellable_new()};
  Owned<GAsyncResult> result_;
};

/// Calls one of the library's functions, whose arguments all end with the item's attributes.
template <class Function, class Finish, class... Leading>
auto call(const Keyring::Item& item, Function function, Finish finish, Leading... leading) {
  const auto begin = [&](GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
    function(&schema, leading..., cancel, done, data, "service", item.service.c_str(), "account",
             item.account.c_str(), nullptr);
  };
  return Exchange{}.run(begin, finish);
}

/// The items are released during the exchange, because they clean up on its context.
bool found_any(GAsyncResult* search, GError** error) {
  GList* found = secret_password_search_finish(search, error);
  const bool any = found != nullptr;
  g_list_free_full(found, g_object_unref);
  return any;
}

/// Unlike a lookup, this sees into a locked keyring without asking for its password.
bool is_stored(const Keyring::Item& item) {
  return call(item, secret_password_search, found_any, SECRET_SEARCH_NONE);
}

class Service : public Keyring {
  std::optional<std::string> read(const Item& item) const override {
    if (Clock::now() < silent_until_.load()) throw NoAnswer();
    try {
      const Owned<gchar, secret_password_free> value{
          call(item, secret_password_lookup, secret_password_lookup_finish)};
      return value ? std::optional<std::string>{value.get()} : std::nullopt;
    } catch (const NoAnswer&) {
      silent_until_ = Clock::now() + silence_after_timeout;
      throw;
    }
  }

  void write(const Item& item, const std::string& value) const override {
    const auto label = fmt::format("{}: {}", product::name, item.account);
    try {
      if (call(item, secret_password_store, secret_password_store_finish, SECRET_COLLECTION_DEFAULT,
               label.c_str(), value.c_str())) {
        silent_until_ = Clock::time_point{};
        return;
      }
    } catch (const std::exception& failure) {
      log::warn("the keyring did not take a key: {}", failure.what());
    }
    throw Refusal("keychain write failed");
  }

  void erase(const Item& item) const override {
    try {
      // Clearing passes over locked items in silence.
      call(item, secret_password_clear, secret_password_clear_finish);
      if (!is_stored(item)) return;
    } catch (const NoKeyring&) {
      return;
    } catch (const std::exception& failure) {
      log::warn("the keyring did not give up a key: {}", failure.what());
    }
    throw Refusal("keychain delete failed");
  }

  mutable std::atomic<Clock::time_point> silent_until_;
};

}  // namespace

const Keyring& secret_service() {
  static const Service service;
  return service;
}

void prepare_secret_service() {
  // What a call registers on its way to the keyring: the connection to the session bus and its
  // streams, and the proxies on it.
  for (const GType type : {G_TYPE_CANCELLABLE,
                           G_TYPE_TASK,
                           G_TYPE_SOCKET,
                           G_TYPE_SOCKET_CLIENT,
                           G_TYPE_SOCKET_CONNECTION,
                           G_TYPE_UNIX_CONNECTION,
                           G_TYPE_TCP_CONNECTION,
                           G_TYPE_UNIX_SOCKET_ADDRESS,
                           G_TYPE_INET_SOCKET_ADDRESS,
                           G_TYPE_PROXY_ADDRESS,
                           G_TYPE_UNIX_CREDENTIALS_MESSAGE,
                           G_TYPE_CREDENTIALS,
                           G_TYPE_MEMORY_INPUT_STREAM,
                           G_TYPE_DATA_INPUT_STREAM,
                           G_TYPE_DATA_OUTPUT_STREAM,
                           G_TYPE_DBUS_AUTH_OBSERVER,
                           G_TYPE_DBUS_MESSAGE,
                           G_TYPE_DBUS_CONNECTION,
                           G_TYPE_DBUS_PROXY,
                           SECRET_TYPE_SERVICE,
                           SECRET_TYPE_COLLECTION,
                           SECRET_TYPE_ITEM}) {
    g_type_ensure(type);
  }
}

}  // namespace reva::platform
