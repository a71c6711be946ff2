#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace reva::test {

/// A web server on 127.0.0.1 that stands in for an outside service and remembers what it is asked.
class Loopback {
 public:
  struct Request {
    std::string method;
    /// The path with its query, as it was sent.
    std::string target;
    std::string path;
    /// Names are in lower case.
    std::map<std::string, std::string> headers;
    std::string body;
  };

  struct Reply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::map<std::string, std::string> headers;
    /// Sends the body bit by bit instead, through the function it is given.
    std::function<void(const std::function<void(std::string)>& send)> stream;
  };

  using Handler = std::function<Reply(const Request&)>;

  /// The handler runs on the server's threads.
  explicit Loopback(Handler handler);
  ~Loopback();

  int port() const;
  /// "http://127.0.0.1:port"
  std::string origin() const;
  std::vector<Request> requests() const;

 private:
  struct Server;
  std::unique_ptr<Server> server_;
};

}  // namespace reva::test
