#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/files.hpp"

namespace httplib {
class Server;
}

namespace reva::desktop {

/// Serves the files of `media_scope` to the pages, which cannot play from the desk's own scheme.
/// It takes a loopback port at once, so that the pages' policy can name its origin, but serves
/// only once a page first wants a file, and only below a secret path that is new at each start.
class MediaServer {
 public:
  explicit MediaServer(fs::path data_folder);
  ~MediaServer();

  /// "http://127.0.0.1:port"
  std::string origin() const;
  std::string url_for(std::string_view path) const;

 private:
  void listen() const;

  std::string secret_path_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  /// Whether it listens yet is no part of what it is.
  mutable std::once_flag listening_;
  mutable std::jthread listener_;
};

}  // namespace reva::desktop
