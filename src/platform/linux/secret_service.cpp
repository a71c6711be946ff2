#include <atomic>
#include <memory>
#include <type_traits>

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

/// The keyring's service, as the library speaks to it, but for a prompt: that it tells the exchange
/// under way first.
struct AskingService {
  SecretService parent;
};
struct AskingServiceClass {
  SecretServiceClass parent;
};

G_DEFINE_TYPE(AskingService, asking_service, SECRET_TYPE_SERVICE)

void tell_asking();

void prompt_async(SecretService* self, SecretPrompt* prompt, const GVariantType* return_type,
                  GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
  tell_asking();
  SECRET_SERVICE_CLASS(asking_service_parent_class)
      ->prompt_async(self, prompt, return_type, cancel, done, data);
}

void asking_service_class_init(AskingServiceClass* type) {
  type->parent.prompt_async = prompt_async;
}

void asking_service_init(AskingService*) {}

class Exchange;

/// The exchange that runs on this thread, which a prompt of the keyring's tells that it asks.
thread_local Exchange* under_way = nullptr;

/// One asynchronous call on a main context of its own, through a connection to the keyring of its
/// own. The library's blocking calls have no time limit, and cancelling one does not always end it.
/// A call that the keyring answers with a prompt, a window of its own in which the learner types a
/// password, waits for the learner up to `Keyring::asking_limit`; meanwhile the desk says so.
class Exchange {
 public:
  Exchange() {
    g_main_context_push_thread_default(context_.get());
    under_way = this;
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() {
    under_way = nullptr;
    result_.reset();
    service_.reset();
    if (asking_) keyring_asking(false);
    while (g_main_context_iteration(context_.get(), false)) continue;
    g_main_context_pop_thread_default(context_.get());
  }

  /// The keyring, through a connection that this exchange alone uses and ends.
  SecretService* service() {
    if (!service_) {
      const auto begin = [](GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
        secret_service_open(asking_service_get_type(), nullptr, SECRET_SERVICE_NONE, cancel, done,
                            data);
      };
      service_.reset(run(begin, secret_service_open_finish));
    }
    return service_.get();
  }

  /// Starts the call with `begin` and returns what `finish` makes of its result.
  template <class Begin, class Finish>
  std::invoke_result_t<Finish, GAsyncResult*, GError**> run(Begin begin, Finish finish) {
    result_.reset();
    begin(cancel_.get(), keep_result, this);
    if (!wait()) {
      g_cancellable_cancel(cancel_.get());
      wait_for_wind_down();
      throw NoAnswer();
    }
    GError* error = nullptr;
    auto value = finish(result_.get(), &error);
    if (error == nullptr) return value;
    const Owned<GError, g_error_free> failure{error};
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) || !has_session_bus()) {
      throw NoKeyring(error->message);
    }
    throw std::runtime_error(error->message);
  }

  /// The keyring has put up a prompt for the learner.
  void asks() {
    if (asking_) return;
    asking_ = true;
    keyring_asking(true);
  }

 private:
  static void keep_result(GObject*, GAsyncResult* result, gpointer self) {
    static_cast<Exchange*>(self)->result_.reset(g_object_ref(result));
  }

  static bool has_session_bus() {
    return Owned<GDBusConnection>{g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)} != nullptr;
  }

  /// Until the result, or the time limit: the short one, or the long one once the keyring asks.
  bool wait() {
    const auto began = Clock::now();
    while (!result_) {
      const auto limit = asking_ ? Keyring::asking_limit : Keyring::time_limit;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(began + limit - Clock::now());
      if (left.count() <= 0) return false;
      iterate_for(left);
    }
    return true;
  }

  void wait_for_wind_down() {
    const auto until = Clock::now() + time_to_wind_down;
    while (!result_ && Clock::now() < until) iterate_for(time_to_wind_down);
  }

  /// One turn of the context, which ends at the latest after `patience`.
  void iterate_for(std::chrono::milliseconds patience) {
    const Owned<GSource, g_source_unref> timer{g_timeout_source_new(patience.count())};
    const ScopeExit stop_timer{[&] { g_source_destroy(timer.get()); }};
    g_source_set_callback(
        timer.get(), [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(timer.get(), context_.get());
    g_main_context_iteration(context_.get(), true);
  }

  Owned<GMainContext, g_main_context_unref> context_{g_main_context_new()};
  Owned<GCancellable> cancel_{g_cancellable_new()};
  Owned<SecretService> service_;
  Owned<GAsyncResult> result_;
  bool asking_ = false;
};

void tell_asking() {
  if (under_way != nullptr) under_way->asks();
}

/// Calls one of the service's functions, whose arguments all begin with the service, the schema and
/// the item's attributes, and whose `finish` takes the service first.
template <class Function, class Result, class... Following>
auto call(const Keyring::Item& item, Function function,
          Result (*finish)(SecretService*, GAsyncResult*, GError**), Following... following) {
  Exchange exchange;
  SecretService* service = exchange.service();
  const Owned<GHashTable, g_hash_table_unref> attributes{secret_attributes_build(
      &schema, "service", item.service.c_str(), "account", item.account.c_str(), nullptr)};
  const auto begin = [&](GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
    function(service, &schema, attributes.get(), following..., cancel, done, data);
  };
  return exchange.run(
      begin, [&](GAsyncResult* result, GError** error) { return finish(service, result, error); });
}

/// The items are released during the exchange, because they clean up on its context.
bool found_any(SecretService* service, GAsyncResult* search, GError** error) {
  GList* found = secret_service_search_finish(service, search, error);
  const bool any = found != nullptr;
  g_list_free_full(found, g_object_unref);
  return any;
}

/// The text of a secret looked up, which the exchange releases.
std::optional<std::string> text_of(SecretService* service, GAsyncResult* lookup, GError** error) {
  const Owned<SecretValue, secret_value_unref> value{
      secret_service_lookup_finish(service, lookup, error)};
  if (!value) return std::nullopt;
  const gchar* text = secret_value_get_text(value.get());
  return text == nullptr ? std::nullopt : std::optional<std::string>{text};
}

/// Unlike a lookup, this sees into a locked keyring without asking for its password.
bool is_stored(const Keyring::Item& item) {
  return call(item, secret_service_search, found_any, SECRET_SEARCH_NONE);
}

class Service : public Keyring {
  std::optional<std::string> read(const Item& item) const override {
    if (Clock::now() < silent_until_.load()) throw NoAnswer();
    try {
      return call(item, secret_service_lookup, text_of);
    } catch (const NoAnswer&) {
      silent_until_ = Clock::now() + silence_after_timeout;
      throw;
    }
  }

  void write(const Item& item, const std::string& value) const override {
    const auto label = fmt::format("{}: {}", product::name, item.account);
    const Owned<SecretValue, secret_value_unref> secret{
        secret_value_new(value.c_str(), static_cast<gssize>(value.size()), "text/plain")};
    try {
      if (call(item, secret_service_store, secret_service_store_finish, SECRET_COLLECTION_DEFAULT,
               label.c_str(), secret.get())) {
        silent_until_ = Clock::time_point{};
        return;
      }
    } catch (const std::exception& failure) {
      log::warn("the keyring did not take a key: {}", failure.what());
    }
    throw Refusal("keyring write failed");
  }

  void erase(const Item& item) const override {
    try {
      // Clearing passes over locked items in silence.
      call(item, secret_service_clear, secret_service_clear_finish);
      if (!is_stored(item)) return;
    } catch (const NoKeyring&) {
      return;
    } catch (const std::exception& failure) {
      log::warn("the keyring did not give up a key: {}", failure.what());
    }
    throw Refusal("keyring delete failed");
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
                           asking_service_get_type(),
                           SECRET_TYPE_COLLECTION,
                           SECRET_TYPE_ITEM}) {
    g_type_ensure(type);
  }
}

}  // namespace reva::platform
