// asking-keyring SECONDS: a keyring on the session bus, as a desktop's is at its first log-in. It
// holds no collection yet, not even the default one, and the first write makes it: for that it
// asks the learner for a new password in a window of its own, and the learner answers SECONDS
// later. It says "asked" and
// "answered" on its output as they happen. Sessions are plain; each value is kept in memory.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gio/gio.h>

namespace {

// GDBus checks incoming calls against this description before on_call runs, so the handlers can
// unpack arguments by position without testing their types. A method added to a handler must be
// declared here too, or its calls never arrive.
constexpr const char* interfaces = R"xml(<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession"><arg direction="in" type="s"/><arg direction="in" type="v"/>
      <arg direction="out" type="v"/><arg direction="out" type="o"/></method>
    <method name="CreateCollection"><arg direction="in" type="a{sv}"/><arg direction="in" type="s"/>
      <arg direction="out" type="o"/><arg direction="out" type="o"/></method>
    <method name="SearchItems"><arg direction="in" type="a{ss}"/>
      <arg direction="out" type="ao"/><arg direction="out" type="ao"/></method>
    <method name="Unlock"><arg direction="in" type="ao"/>
      <arg direction="out" type="ao"/><arg direction="out" type="o"/></method>
    <method name="GetSecrets"><arg direction="in" type="ao"/><arg direction="in" type="o"/>
      <arg direction="out" type="a{o(oayays)}"/></method>
    <method name="ReadAlias"><arg direction="in" type="s"/><arg direction="out" type="o"/></method>
    <method name="SetAlias"><arg direction="in" type="s"/><arg direction="in" type="o"/></method>
    <property name="Collections" type="ao" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Prompt">
    <method name="Prompt"><arg direction="in" type="s"/></method>
    <method name="Dismiss"/>
    <signal name="Completed"><arg type="b"/><arg type="v"/></signal>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <method name="CreateItem"><arg direction="in" type="a{sv}"/><arg direction="in" type="(oayays)"/>
      <arg direction="in" type="b"/><arg direction="out" type="o"/><arg direction="out" type="o"/>
    </method>
    <property name="Items" type="ao" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Locked" type="b" access="read"/>
  </interface>
</node>)xml";

constexpr const char* service_path = "/org/freedesktop/secrets";
constexpr const char* session_path = "/org/freedesktop/secrets/session/s1";
constexpr const char* prompt_path = "/org/freedesktop/secrets/prompt/p1";
// Also the prefix of the item paths, and the target that ReadAlias reports once the collection
// exists.
constexpr const char* collection_path = "/org/freedesktop/secrets/collection/login";
constexpr const char* default_path = "/org/freedesktop/secrets/aliases/default";

// An item does not store its own path; its position in the keyring's list gives it.
struct Item {
  std::map<std::string, std::string> attributes;
  std::string value;
};

// State shared by the D-Bus handlers and the timer callback. They all run on the main loop's
// thread, so no lock is needed.
struct Keyring {
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* node = nullptr;
  // Delay between the Prompt call and the answer; 30 stands when the program gets no argument.
  guint seconds = 30;
  // Turns true once, in answer(). Until then ReadAlias reports "/" and Collections is empty.
  bool has_collection = false;
  // Grows only at the end. Removing or reordering entries would change the paths that clients
  // already hold.
  std::vector<Item> items;
};

Keyring keyring;

void say(const char* line) {
  std::printf("%s\n", line);
  // Output to a file or pipe is buffered in blocks, so without the flush a reader waiting for
  // "asked" would see nothing while the program runs.
  std::fflush(stdout);
}

// Paths count from 1: index 0 becomes ".../collection/login/1".
std::string item_path(std::size_t index) {
  return std::string{collection_path} + "/" + std::to_string(index + 1);
}

GVariant* paths(const std::vector<std::string>& all) {
  GVariantBuilder built;
  // The explicit type lets an empty list end as a valid empty "ao"; an untyped builder could not
  // infer its element type.
  g_variant_builder_init(&built, G_VARIANT_TYPE("ao"));
  for (const auto& path : all) g_variant_builder_add(&built, "o", path.c_str());
  return g_variant_builder_end(&built);
}

// An item matches if it has every wanted attribute with an equal value; its further attributes do
// not matter. Wanting {a: 1} finds an item with {a: 1, b: 2}, and an empty request finds all
// items.
std::vector<std::string> matching(GVariant* wanted) {
  std::map<std::string, std::string> attributes;
  GVariantIter each;
  g_variant_iter_init(&each, wanted);
  const gchar* key = nullptr;
  const gchar* value = nullptr;
  while (g_variant_iter_next(&each, "{&s&s}", &key, &value)) attributes[key] = value;
  std::vector<std::string> found;
  for (std::size_t index = 0; index < keyring.items.size(); ++index) {
    bool all = true;
    for (const auto& [name, expected] : attributes) {
      const auto kept = keyring.items[index].attributes.find(name);
      all = all && kept != keyring.items[index].attributes.end() && kept->second == expected;
    }
    if (all) found.push_back(item_path(index));
  }
  return found;
}

void serve(const char* path, const char* interface);

gboolean answer(gpointer) {
  keyring.has_collection = true;
  // The collection is registered at both its paths before the signal goes out, since a client may
  // call it as soon as it hears "Completed". The signal's FALSE means the prompt was not
  // dismissed, and its variant carries the new collection's path.
  serve(collection_path, "org.freedesktop.Secret.Collection");
  serve(default_path, "org.freedesktop.Secret.Collection");
  g_dbus_connection_emit_signal(
      keyring.bus, nullptr, prompt_path, "org.freedesktop.Secret.Prompt", "Completed",
      g_variant_new("(bv)", FALSE, g_variant_new_object_path(collection_path)), nullptr);
  say("answered");
  // Ends the timer after one run, so one Prompt call gives one answer.
  return G_SOURCE_REMOVE;
}

// Builds the protocol's secret: session, parameters, value, content type. The parameters are empty
// because a plain session has no cipher that needs them. The value's bytes are copied into the
// variant.
GVariant* secret_of(const Item& item) {
  return g_variant_new(
      "(o@ay@ays)", session_path, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, item.value.data(), item.value.size(), 1),
      "text/plain");
}

void on_service(const gchar* method, GVariant* in, GDBusMethodInvocation* call) {
  const std::string name = method;
  if (name == "OpenSession") {
    const gchar* algorithm = nullptr;
    g_variant_get_child(in, 0, "&s", &algorithm);
    // Refusing other algorithms lets a client that first offers an encrypted session fall back to
    // "plain".
    if (std::string{algorithm} != "plain") {
      return g_dbus_method_invocation_return_dbus_error(
          call, "org.freedesktop.DBus.Error.NotSupported", "only plain sessions");
    }
    return g_dbus_method_invocation_return_value(
        call, g_variant_new("(vo)", g_variant_new_string(""), session_path));
  }
  if (name == "CreateCollection") {
    say("asked");
    // "/" in place of a collection means that none was made yet and the client must run the prompt
    // at the second path. Nothing is created here: the client calls Prompt, the timer runs, and
    // answer() makes the collection.
    return g_dbus_method_invocation_return_value(call, g_variant_new("(oo)", "/", prompt_path));
  }
  if (name == "ReadAlias") {
    // "/" is the protocol's way to say that no collection has the alias. The alias asked for is
    // not looked at, so each name gets the same reply.
    return g_dbus_method_invocation_return_value(
        call, g_variant_new("(o)", keyring.has_collection ? collection_path : "/"));
  }
  if (name == "SearchItems") {
    GVariant* wanted = g_variant_get_child_value(in, 0);
    const auto found = matching(wanted);
    g_variant_unref(wanted);
    // Matches go in the first list, for unlocked items; the second, for locked ones, stays empty
    // because nothing here is ever locked.
    return g_dbus_method_invocation_return_value(
        call, g_variant_new("(@ao@ao)", paths(found), paths({})));
  }
  if (name == "Unlock") {
    GVariant* objects = g_variant_get_child_value(in, 0);
    g_dbus_method_invocation_return_value(call, g_variant_new("(@ao)", objects));
    return;
  }
  if (name == "GetSecrets") {
    GVariantIter* wanted = nullptr;
    g_variant_get_child(in, 0, "ao", &wanted);
    GVariantBuilder built;
    g_variant_builder_init(&built, G_VARIANT_TYPE("a{o(oayays)}"));
    const gchar* path = nullptr;
    // The path is borrowed from the message and compared with each item's computed path. A path
    // that names no item is left out of the reply and causes no error.
    while (g_variant_iter_next(wanted, "&o", &path)) {
      for (std::size_t index = 0; index < keyring.items.size(); ++index) {
        if (item_path(index) == path) {
          g_variant_builder_add(&built, "{o@(oayays)}", path, secret_of(keyring.items[index]));
        }
      }
    }
    g_variant_iter_free(wanted);
    return g_dbus_method_invocation_return_value(
        call, g_variant_new("(@a{o(oayays)})", g_variant_builder_end(&built)));
  }
  // SetAlias ends here: it is acknowledged with an empty reply and nothing is recorded.
  g_dbus_method_invocation_return_value(call, nullptr);
}

void on_collection(const gchar* method, GVariant* in, GDBusMethodInvocation* call) {
  if (std::string{method} != "CreateItem") {
    return g_dbus_method_invocation_return_dbus_error(
        call, "org.freedesktop.DBus.Error.NotSupported", method);
  }
  Item item;
  GVariant* properties = g_variant_get_child_value(in, 0);
  // The lookup gives null if the property is absent or has another type. The item is then kept
  // without attributes, and only an empty search finds it.
  if (GVariant* attributes = g_variant_lookup_value(
          properties, "org.freedesktop.Secret.Item.Attributes", G_VARIANT_TYPE("a{ss}"))) {
    GVariantIter each;
    g_variant_iter_init(&each, attributes);
    const gchar* key = nullptr;
    const gchar* value = nullptr;
    while (g_variant_iter_next(&each, "{&s&s}", &key, &value)) item.attributes[key] = value;
    g_variant_unref(attributes);
  }
  g_variant_unref(properties);
  GVariant* secret = g_variant_get_child_value(in, 1);
  // Child 2 of the secret is the value itself; session, parameters and content type are not kept.
  GVariant* bytes = g_variant_get_child_value(secret, 2);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
  // The data pointer points into the variant, so the bytes must be copied before the unrefs below.
  item.value.assign(data, size);
  g_variant_unref(bytes);
  g_variant_unref(secret);
  keyring.items.push_back(item);
  // The item is already in the list, so its index is size - 1: the first write returns
  // ".../login/1". The "/" says that no prompt is needed.
  g_dbus_method_invocation_return_value(
      call, g_variant_new("(oo)", item_path(keyring.items.size() - 1).c_str(), "/"));
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
             const gchar* method, GVariant* in, GDBusMethodInvocation* call, gpointer) {
  const std::string called = interface;
  if (called == "org.freedesktop.Secret.Service") return on_service(method, in, call);
  if (called == "org.freedesktop.Secret.Collection") return on_collection(method, in, call);
  // Not by whole seconds, which GLib may round to a moment before the time asked.
  if (std::string{method} == "Prompt") g_timeout_add(keyring.seconds * 1000, answer, nullptr);
  // Prompt is answered at once, as is Dismiss; the outcome of a prompt follows later in the
  // "Completed" signal. Waiting here would block the main loop and with it every other call.
  g_dbus_method_invocation_return_value(call, nullptr);
}

GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* property, GError**, gpointer) {
  // The interface is not checked, which works because no two interfaces above share a property
  // name.
  const std::string name = property;
  if (name == "Collections") {
    return paths(keyring.has_collection ? std::vector<std::string>{collection_path}
                                        : std::vector<std::string>{});
  }
  if (name == "Items") {
    std::vector<std::string> all;
    for (std::size_t index = 0; index < keyring.items.size(); ++index) {
      all.push_back(item_path(index));
    }
    return paths(all);
  }
  if (name == "Label") return g_variant_new_string("Login");
  // "Locked" is the one declared property left at this point, and it is always false.
  return g_variant_new_boolean(FALSE);
}

// Needs no setter, since all declared properties are read-only. It must outlive the registrations,
// which static storage ensures.
constexpr GDBusInterfaceVTable calls{on_call, on_property, nullptr, {}};

// The handlers ignore the object path, so an interface served at two paths answers the same at
// both.
void serve(const char* path, const char* interface) {
  g_dbus_connection_register_object(keyring.bus, path,
                                    g_dbus_node_info_lookup_interface(keyring.node, interface),
                                    &calls, nullptr, nullptr, nullptr);
}

}  // namespace

int main(int count, char** arguments) {
  if (count > 1) keyring.seconds = static_cast<guint>(std::stoul(arguments[1]));
  keyring.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (keyring.bus == nullptr) return 1;
  keyring.node = g_dbus_node_info_new_for_xml(interfaces, nullptr);
  // Objects are registered before the name is requested, so a client that sees the name appear
  // finds them in place. The collection is missing here on purpose: answer() adds it.
  serve(service_path, "org.freedesktop.Secret.Service");
  serve(prompt_path, "org.freedesktop.Secret.Prompt");
  g_bus_own_name_on_connection(keyring.bus, "org.freedesktop.secrets", G_BUS_NAME_OWNER_FLAGS_NONE,
                               nullptr, nullptr, nullptr, nullptr);
  // Nothing quits this loop, so the program serves until it is killed.
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
}
