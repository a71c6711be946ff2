/*
 * Runs an HTTP server on threads of its own that answers GET, POST, PUT and DELETE through the
 * test's handler. A request is turned into plain data, recorded under a lock and given to the
 * handler, whose reply is sent whole or in chunks. The constructor waits for the server to run,
 * and the destructor stops it before joining its thread.
 */
#include "support/loopback.hpp"

#include <thread>

#include <fmt/core.h>
#include <httplib.h>

#include "base/guarded.hpp"
#include "base/text.hpp"
#include "support/sandbox.hpp"

namespace reva::test {
namespace {

Loopback::Request to_request(const httplib::Request& received) {
  Loopback::Request request{received.method, received.target, received.path, {}, received.body};
  for (const auto& [name, value] : received.headers) {
    // Names that differ only in case share one entry, where a later value replaces an earlier one.
    request.headers[text::ascii_lower(name)] = value;
  }
  return request;
}

void send(const Loopback::Reply& reply, httplib::Response& response) {
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  if (!reply.stream) return response.set_content(reply.body, reply.content_type);
  // The provider runs after this function has returned, so it holds its own copy of the stream
  // function.
  response.set_chunked_content_provider(
      reply.content_type, [stream = reply.stream](std::size_t, httplib::DataSink& sink) {
        stream([&](std::string chunk) { sink.write(chunk.data(), chunk.size()); });
        sink.done();
        return true;
      });
}

}  // namespace

struct Loopback::Server {
  httplib::Server http;
  int port = 0;
  Guarded<std::vector<Request>> requests;
  std::jthread thread;
};

Loopback::Loopback(Handler handler) : server_(std::make_unique<Server>()) {
  const httplib::Server::Handler answer = [this, handler](const httplib::Request& received,
                                                          httplib::Response& response) {
    const auto request = to_request(received);
    // Recorded before the handler runs, so a request is listed even while its reply is still being
    // made.
    server_->requests.lock()->push_back(request);
    send(handler(request), response);
  };
  auto& http = server_->http;
  http.Get(".*", answer).Post(".*", answer).Put(".*", answer).Delete(".*", answer);
  // Binding before the thread starts makes the port known by the time the constructor returns.
  server_->port = http.bind_to_any_port("127.0.0.1");
  server_->thread = std::jthread{[&http] { http.listen_after_bind(); }};
  eventually([&http] { return http.is_running(); });
}

Loopback::~Loopback() {
  server_->http.stop();
  server_->thread.join();
}

int Loopback::port() const { return server_->port; }
std::string Loopback::origin() const { return fmt::format("http://127.0.0.1:{}", port()); }
std::vector<Loopback::Request> Loopback::requests() const { return server_->requests.copy(); }

}  // namespace reva::test
