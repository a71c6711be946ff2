#pragma once

#include <string>
#include <string_view>

namespace reva::desktop {

/// The content policy of the desk's pages. They may load and reach their own files, `data:` and
/// `blob:` addresses and the local media server, and no other host: a lesson, a chat answer or a
/// page that steered the tutor cannot send what the desk holds anywhere, nor learn when it is read.
/// A `script_origin`, which only a test's build names, may also be reached, and its scripts run.
/// Where the window hands its messages to the page through `eval`, the page must allow it.
struct PagePolicy {
  std::string_view media_origin;
  std::string_view script_origin;
  bool messages_pass_eval = false;
};
std::string page_policy(const PagePolicy& sources);

/// The page with `policy` in a meta element at the start of its head, where it binds all that
/// follows.
std::string with_policy(std::string_view html, std::string_view policy);

}  // namespace reva::desktop
