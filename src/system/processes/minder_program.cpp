#include "system/processes/minder_program.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace reva::process {

void run_minder_program() {
#ifdef __linux__
  // It runs from a file that has no name of its own.
  ::prctl(PR_SET_NAME, minder_name);
#endif
  // A spare waits a while, and holds nothing of the desk's meanwhile: a pipe's end held here would
  // keep its reader waiting.
  close_all_but({gate_at, report_at, ended_at, hold_at, plan_at}, open_max());
  // None of them may reach the program: the report's end closes as it runs.
  for (const int place : places) ::fcntl(place, F_SETFD, FD_CLOEXEC);
  PlanHead head;
  std::array<int, 3> given{-1, -1, -1};
  iovec part{&head, sizeof head};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof given)] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got = 0;
  while ((got = ::recvmsg(plan_at, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) continue;
  // The desk gave up on this minder before it had a program to mind.
  if (got <= 0) ::_exit(0);
  if (const cmsghdr* attached = CMSG_FIRSTHDR(&message);
      attached != nullptr && attached->cmsg_type == SCM_RIGHTS) {
    std::memcpy(given.data(), CMSG_DATA(attached),
                std::min(sizeof given, attached->cmsg_len - CMSG_LEN(0)));
  }
  const auto head_read = static_cast<std::size_t>(got);
  if (!read_all(plan_at, reinterpret_cast<char*>(&head) + head_read, sizeof head - head_read)) {
    ::_exit(127);
  }
  std::string plan(head.size, '\0');
  if (!read_all(plan_at, plan.data(), plan.size()) || !plan.ends_with('\0')) ::_exit(127);
  ::close(plan_at);
  std::vector<char*> texts;
  for (std::size_t at = 0; at < plan.size(); at = plan.find('\0', at) + 1) {
    texts.push_back(plan.data() + at);
  }
  const auto number = [&](std::size_t at) { return at < texts.size() ? std::atol(texts[at]) : -1; };
  if (number(5) < 0 || texts.size() < 7 + static_cast<std::size_t>(number(5))) ::_exit(127);
  const auto variables = static_cast<std::size_t>(number(5));
  std::vector<char*> envp(texts.begin() + 6, texts.begin() + 6 + static_cast<long>(variables));
  envp.push_back(nullptr);
  std::vector<char*> argv(texts.begin() + 6 + static_cast<long>(variables), texts.end());
  argv.push_back(nullptr);
  const auto marked = static_cast<std::size_t>(number(4));
  Launch launch{
      .program = texts[3],
      .argv = argv.data(),
      .envp = envp.data(),
      .folder = *texts[1] != '\0' ? texts[1] : nullptr,
      .dies_with_desk = true,
      .child_mark = marked < variables ? envp[marked] : nullptr,
      .group_digits = static_cast<std::size_t>(number(2)),
  };
  std::size_t next = 0;
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if ((head.streams & (1U << stream)) != 0 && next < given.size()) {
      launch.streams[stream] = given[next++];
    }
  }
  begin_minded(launch, {gate_at, report_at, ended_at, hold_at}, static_cast<pid_t>(number(0)),
               1 << 16);
}

}  // namespace reva::process
