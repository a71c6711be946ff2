#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "base/files.hpp"

namespace httplib {
class Server;
}

namespace reva::desktop {

/// Serves the files of `media_scope` to the pages, which cannot play from the desk's own scheme.
/// It listens on loopback, and answers only below a secret path that is new at each start.
class MediaServer {
 public:
  explicit MediaServer(fs::path data_folder);
  ~MediaServer();

  std::string url_for(std::string_view path) const;

 private:
  std::string secret_path_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::jthread listener_;
};

}  // namespace reva::desktop
