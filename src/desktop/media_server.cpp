#include "desktop/media_server.hpp"

#include <algorithm>
#include <limits>

#include <httplib.h>
#include <sys/stat.h>

#include "base/crypto.hpp"
#include "base/descriptor.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "desktop/assets.hpp"
#include "desktop/scope.hpp"
#include "system/url.hpp"

namespace reva::desktop {
namespace {

constexpr std::size_t chunk_bytes = 256 << 10;

struct Span {
  std::size_t start = 0;
  std::size_t size = 0;
};

/// A stretch of an answer's body: some text, then some of the file.
struct Segment {
  std::string text;
  Span span;

  std::size_t size() const { return text.size() + span.size; }
};

/// A number of the header, where one too large for any file stands for the largest.
std::optional<ssize_t> position_of(std::string_view digits) {
  if (digits.empty() || !std::ranges::all_of(digits, ascii::is_digit)) return std::nullopt;
  return text::parse<ssize_t>(digits).value_or(std::numeric_limits<ssize_t>::max());
}

/// The ranges of a "Range" header, as the library holds them. Nothing when it names none, or is
/// not one of byte ranges.
std::optional<httplib::Ranges> ranges_of(std::string_view header) {
  const auto list = text::strip_prefix(header, "bytes=");
  if (!list) return std::nullopt;
  httplib::Ranges ranges;
  for (const auto written : text::split(*list, ",")) {
    const auto sides = text::split_once(text::trim(written), "-");
    if (!sides) return std::nullopt;
    const auto first = position_of(sides->first);
    const auto last = position_of(sides->second);
    if ((!first && !last) || (!first && !sides->first.empty()) ||
        (!last && !sides->second.empty()) || (first && last && *first > *last)) {
      return std::nullopt;
    }
    ranges.emplace_back(first.value_or(-1), last.value_or(-1));
  }
  return ranges;
}

/// The ranges that lie in the file, cut to its end. In a range, -1 is a side that was left out.
std::vector<Span> spans_of(const httplib::Ranges& ranges, std::size_t file_size) {
  const auto size = static_cast<ssize_t>(file_size);
  std::vector<Span> spans;
  for (const auto& [first, last] : ranges) {
    const ssize_t start = first >= 0 ? first : std::max<ssize_t>(size - last, 0);
    const ssize_t end = first >= 0 && last >= 0 && last < size ? last + 1 : size;
    if (start < end) spans.push_back({std::size_t(start), std::size_t(end - start)});
  }
  return spans;
}

std::string content_range(Span span, std::size_t file_size) {
  return fmt::format("bytes {}-{}/{}", span.start, span.start + span.size - 1, file_size);
}

/// Writes the next bytes of the body, from `offset` on.
bool write_some(int file, const std::vector<Segment>& body, std::size_t offset,
                httplib::DataSink& sink) {
  auto segment = body.begin();
  for (; offset >= segment->size(); ++segment) offset -= segment->size();
  const auto& [text, span] = *segment;
  if (offset < text.size()) return sink.write(text.data() + offset, text.size() - offset);

  offset -= text.size();
  std::string chunk(std::min(chunk_bytes, span.size - offset), '\0');
  const auto count = ::pread(file, chunk.data(), chunk.size(), span.start + offset);
  return count > 0 && sink.write(chunk.data(), count);
}

void set_body(httplib::Response& response, const std::string& type, Descriptor file,
              std::vector<Segment> body) {
  std::size_t size = 0;
  for (const auto& segment : body) size += segment.size();
  if (size == 0) return;
  response.set_content_provider(
      size, type.c_str(),
      [file = std::make_shared<Descriptor>(std::move(file)), body = std::move(body)](
          std::size_t offset, std::size_t, httplib::DataSink& sink) {
        return write_some(file->get(), body, offset, sink);
      });
}

/// Fills in the answer for a file, and returns its status.
int send_file(const fs::path& path, const httplib::Ranges& ranges, httplib::Response& response) {
  Descriptor file;
  try {
    file = files::open_to_read(path, files::Links::Refused);
  } catch (const OsError&) {
    return 404;
  }
  struct stat seen {};
  if (::fstat(file.get(), &seen) != 0) return 404;
  const auto size = static_cast<std::size_t>(seen.st_size);

  const std::string type{media_type(path.native())};
  response.set_header("Accept-Ranges", "bytes");
  if (ranges.empty()) {
    set_body(response, type, std::move(file), {{.span{0, size}}});
    return 200;
  }
  const auto spans = spans_of(ranges, size);
  if (spans.empty()) {
    response.set_header("Content-Range", fmt::format("bytes */{}", size));
    return 416;
  }
  if (spans.size() == 1) {
    response.set_header("Content-Range", content_range(spans[0], size));
    set_body(response, type, std::move(file), {{.span = spans[0]}});
    return 206;
  }

  const auto boundary = crypto::identifier("range");
  std::vector<Segment> body;
  for (const Span span : spans) {
    body.push_back({fmt::format("\r\n--{}\r\nContent-Type: {}\r\nContent-Range: {}\r\n\r\n",
                                boundary, type, content_range(span, size)),
                    span});
  }
  body.push_back({fmt::format("\r\n--{}--\r\n", boundary)});
  set_body(response, "multipart/byteranges; boundary=" + boundary, std::move(file),
           std::move(body));
  return 206;
}

}  // namespace

MediaServer::MediaServer(fs::path data_folder)
    : secret_path_(fmt::format("/{}/", crypto::identifier("media"))),
      server_(std::make_unique<httplib::Server>()) {
  const auto serve = [this, data_folder](const httplib::Request& request,
                                         httplib::Response& response) {
    // The ranges are read here, and not by the library, which refuses an end past any file and
    // would apply them itself, past the file's end too.
    const_cast<httplib::Ranges&>(request.ranges).clear();
    const auto asked = text::strip_prefix(request.path, secret_path_);
    const auto file = asked ? resolve_in_scope(data_folder, media_scope, *asked) : std::nullopt;
    if (asked) response.set_header("Access-Control-Allow-Origin", "*");
    response.set_header("Cache-Control", "no-store");
    const auto ranges = request.has_header("Range") ? ranges_of(request.get_header_value("Range"))
                                                    : httplib::Ranges{};
    response.status = !file ? 403 : ranges ? send_file(*file, *ranges, response) : 416;
    return httplib::Server::HandlerResponse::Handled;
  };
  server_->set_pre_routing_handler(serve);
  // A header that the library could not read it answers with 416 at once, unrouted, where the
  // answers of `serve` all say how long to keep them.
  server_->set_error_handler(httplib::Server::HandlerWithResponse{
      [serve](const httplib::Request& request, httplib::Response& response) {
        if (response.status != 416 || response.has_header("Cache-Control")) {
          return httplib::Server::HandlerResponse::Unhandled;
        }
        return serve(request, response);
      }});
  // An idle connection would hold up quitting.
  server_->set_keep_alive_max_count(1);
  server_->set_keep_alive_timeout(1);

  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ < 0) throw Refusal("Local media cannot be played: {}", OsError(errno).what());
}

MediaServer::~MediaServer() {
  // The library closes the port only when it stops a server that is running.
  std::call_once(listening_, &MediaServer::listen, this);
  server_->stop();
}

std::string MediaServer::origin() const { return fmt::format("http://127.0.0.1:{}", port_); }

std::string MediaServer::url_for(std::string_view path) const {
  std::call_once(listening_, &MediaServer::listen, this);
  return fmt::format("{}{}{}", origin(), secret_path_, http::percent_encode(path));
}

void MediaServer::listen() const {
  listener_ = std::jthread{[this] { server_->listen_after_bind(); }};
  // A server that is not yet running ignores `stop`.
  while (!server_->is_running()) std::this_thread::yield();
}

}  // namespace reva::desktop
