#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include "system/processes/minder_program.hpp"

namespace reva::process {
namespace {

void add_text(std::string& plan, std::string_view text) {
  plan.append(text);
  plan.push_back('\0');
}

std::size_t count_of(char* const* texts) {
  std::size_t count = 0;
  while (texts != nullptr && texts[count] != nullptr) ++count;
  return count;
}

/// Everything else the minder needs, as texts each ended by a nul byte.
std::string plan_of(const Launch& launch) {
  std::string plan;
  add_text(plan, std::to_string(::getpid()));
  add_text(plan, launch.folder != nullptr ? launch.folder : "");
  add_text(plan, std::to_string(launch.group_digits));
  add_text(plan, launch.program);
  const auto variables = count_of(launch.envp);
  std::size_t marked = variables;
  for (std::size_t at = 0; at < variables; ++at) {
    if (launch.envp[at] == launch.child_mark) marked = at;
  }
  add_text(plan, std::to_string(marked));
  add_text(plan, std::to_string(variables));
  for (std::size_t at = 0; at < variables; ++at) add_text(plan, launch.envp[at]);
  for (std::size_t at = 0; at < count_of(launch.argv); ++at) add_text(plan, launch.argv[at]);
  return plan;
}

/// Sends all of `text` on a socket whose reader may have gone, which is an error here, not an end.
bool send_all(int to, std::string_view text) {
  while (!text.empty()) {
    const auto wrote = ::send(to, text.data(), text.size(), MSG_NOSIGNAL);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

/// One pipe, or one pair of sockets, between the desk and the minder, neither of whose ends any
/// program inherits unasked.
struct Link {
  int minder = -1;
  int desk = -1;
};

/// The minder reads the gate, the hold and the plan, and writes the report and the program's end.
std::optional<Link> link_for(Place place) {
  int ends[2];
  if (place == plan_at) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
    return Link{ends[0], ends[1]};
  }
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  const bool minder_reads = place == gate_at || place == hold_at;
  return minder_reads ? Link{ends[0], ends[1]} : Link{ends[1], ends[0]};
}

/// Moves the minder's end above the places, so that putting one end in its place never closes
/// another that is yet to be put.
bool above_places(Link& link) {
  const int moved = ::fcntl(link.minder, F_DUPFD_CLOEXEC, plan_at + 1);
  if (moved < 0) return false;
  ::close(std::exchange(link.minder, moved));
  return true;
}

}  // namespace

std::optional<Spare> spawn_spare(const OwnEnvironment& environment, int& failure) {
  failure = 0;
  const auto& program = own_program(minder_program_name);
  if (!program) return std::nullopt;
  std::array<Link, places.size()> links;
  for (std::size_t at = 0; at < places.size(); ++at) {
    const auto link = link_for(places[at]);
    if (link) links[at] = *link;
    if (!link || !above_places(links[at])) {
      failure = errno;
      for (const auto& [minder, desk] : links) {
        if (minder >= 0) ::close(minder);
        if (desk >= 0) ::close(desk);
      }
      return std::nullopt;
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
  }
  for (std::size_t at = 0; at < places.size(); ++at) {
    posix_spawn_file_actions_adddup2(&actions, links[at].minder, places[at]);
  }
  // It starts with every signal held and none ignored; it sets up the rest itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string name{minder_program_name};
  char* const argv[] = {name.data(), nullptr};
  pid_t minder = 0;
  // Its own environment is the desk's; the program's comes with the plan.
  const auto entries = environment.entries();
  failure = ::posix_spawn(&minder, program->c_str(), &actions, &attributes, argv, entries.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  for (const auto& link : links) ::close(link.minder);
  Spare spare{{minder, Descriptor{links[0].desk}, Descriptor{links[1].desk},
               Descriptor{links[2].desk}, Descriptor{links[3].desk}},
              Descriptor{links[4].desk}};
  if (failure != 0) return std::nullopt;
  return spare;
}

bool hand_over(Spare& spare, const Launch& launch) {
  const auto plan = plan_of(launch);
  PlanHead head{0, static_cast<std::uint32_t>(plan.size())};
  std::array<int, 3> streams{};
  std::size_t count = 0;
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (launch.streams[stream] < 0) continue;
    head.streams |= 1U << stream;
    streams[count++] = launch.streams[stream];
  }
  iovec part{&head, sizeof head};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof streams)] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  if (count > 0) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(count * sizeof(int));
    cmsghdr* attached = CMSG_FIRSTHDR(&message);
    attached->cmsg_level = SOL_SOCKET;
    attached->cmsg_type = SCM_RIGHTS;
    attached->cmsg_len = CMSG_LEN(count * sizeof(int));
    std::memcpy(CMSG_DATA(attached), streams.data(), count * sizeof(int));
  }
  ssize_t sent = 0;
  while ((sent = ::sendmsg(spare.plan.get(), &message, MSG_NOSIGNAL)) < 0 && errno == EINTR)
    continue;
  const bool handed = sent == static_cast<ssize_t>(sizeof head) && send_all(spare.plan.get(), plan);
  spare.plan.close();
  return handed;
}

}  // namespace reva::process
