// SPDX-License-Identifier: MIT
#include "tests/support/local_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <system_error>

namespace test_support {
namespace {

// Limit on what onReadable() buffers while the blank line that ends the request head has not
// arrived; past it the connection is closed.
constexpr size_t kMaxHead = 64 * 1024;

// Reads errno, so it must be called straight after the failing call, before anything else can
// change it.
[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// "GET /a?b HTTP/1.0" -> "/a"; an absolute target (as sent to a proxy) stays whole.
std::string PathOf(std::string_view head) {
  const size_t start = head.find(' ');
  if (start == std::string_view::npos) return {};
  // If neither a space nor a CR follows, end is npos and the computed length runs past the text;
  // substr then cuts it at the end.
  const size_t end = head.find_first_of(" \r", start + 1);
  std::string_view target = head.substr(start + 1, end - start - 1);
  return std::string(target.substr(0, target.find('?')));
}

// A Content-Length given in the headers is kept even when it differs from the body size. With
// holdAfter this lets a test announce 100 bytes, send 10 and leave the client waiting.
std::string Serialize(const Response& response) {
  std::string out = "HTTP/1.0 " + std::to_string(response.status) + " " +
                    Reason(response.status) + "\r\n";
  bool hasLength = false;
  for (const auto& [name, value] : response.headers) {
    hasLength = hasLength || strcasecmp(name.c_str(), "Content-Length") == 0;
    out += name + ": " + value + "\r\n";
  }
  if (!hasLength) out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += "\r\n";
  out += response.body;
  return out;
}

// The -1 makes a second call harmless and marks the connection for removal in serve().
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

LocalHttpServer::LocalHttpServer() {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe2");
  // Non-blocking, because accept() loops until the call fails; a blocking listener would stall the
  // thread there.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) Fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname() reads back below.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0) Fail("bind");
  if (::listen(listener_, 64) != 0) Fail("listen");
  if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    Fail("getsockname");
  port_ = ntohs(address.sin_port);
  // Started last, since serve() uses the pipe and the listener at once.
  thread_ = std::thread([this] { serve(); });
}

// The byte wakes poll() and ends serve(). The join has to come before the closing loop, as open_
// belongs to the server thread until that thread has finished.
LocalHttpServer::~LocalHttpServer() {
  const char byte = 0;
  [[maybe_unused]] ssize_t written = ::write(wake_[1], &byte, 1);
  thread_.join();
  for (Connection& connection : open_) CloseFd(connection.fd);
  CloseFd(listener_);
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

// A second call for the same path replaces the earlier route, also while the server is running.
void LocalHttpServer::route(std::string path, Response response) {
  std::lock_guard lock(mutex_);
  routes_[std::move(path)] = Route{Kind::Respond, std::move(response)};
}

void LocalHttpServer::redirect(std::string path, std::string location, int status) {
  Response response({}, status);
  response.headers.emplace_back("Location", std::move(location));
  // route() takes the mutex itself, so it must not be held here: std::mutex cannot be locked twice
  // by one thread.
  route(std::move(path), std::move(response));
}

void LocalHttpServer::hold(std::string path) {
  std::lock_guard lock(mutex_);
  routes_[std::move(path)] = Route{Kind::Hold, Response()};
}

void LocalHttpServer::closeOnRequest(std::string path) {
  std::lock_guard lock(mutex_);
  routes_[std::move(path)] = Route{Kind::Close, Response()};
}

std::string LocalHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> LocalHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t LocalHttpServer::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

void LocalHttpServer::serve() {
  std::vector<pollfd> fds;
  for (;;) {
    // Rebuilt on each pass: slot 0 is the wake pipe, slot 1 the listener, and open_[i] sits in
    // slot i + 2.
    fds.assign({{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}});
    for (const Connection& connection : open_) {
      // POLLOUT is asked for only while writing; an idle socket is nearly always writable and
      // would make the loop spin.
      const bool writing = connection.state == Connection::State::Writing;
      fds.push_back({connection.fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0});
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    // Only the connections polled above; accept() appends after this loop.
    for (size_t i = 0; i + 2 < fds.size(); ++i) {
      const short events = fds[i + 2].revents;
      if (events & (POLLERR | POLLNVAL)) CloseFd(open_[i].fd);
      else if (events & POLLOUT) onWritable(open_[i]);
      else if (events & (POLLIN | POLLHUP)) onReadable(open_[i]);
    }
    // Erasing waits until the loop is done, because removing an entry earlier would break the
    // match between open_ and the poll slots.
    std::erase_if(open_, [](const Connection& connection) { return connection.fd < 0; });
    if (fds[1].revents & POLLIN) accept();
  }
}

void LocalHttpServer::accept() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    open_.emplace_back().fd = fd;
    std::lock_guard lock(mutex_);
    ++connections_;
  }
}

void LocalHttpServer::onReadable(Connection& connection) {
  char buffer[4096];
  const ssize_t count = ::recv(connection.fd, buffer, sizeof buffer, 0);
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
  // Zero means the client has closed its side. Held and draining connections also come through
  // here, which is how they end before the server is destroyed.
  if (count <= 0) {
    CloseFd(connection.fd);
    return;
  }
  if (connection.state != Connection::State::Reading) return;  // held or draining: discard
  connection.in.append(buffer, static_cast<size_t>(count));
  // Searches all the bytes gathered so far, so a blank line split between two reads is still
  // found.
  if (connection.in.find("\r\n\r\n") != std::string::npos) dispatch(connection);
  else if (connection.in.size() > kMaxHead) CloseFd(connection.fd);
}

// The request is recorded before any answer is sent, so a test that has its answer will find the
// request in requests(). The route is copied under the lock, so a later change to the table does
// not affect this answer.
void LocalHttpServer::dispatch(Connection& connection) {
  const std::string head = connection.in.substr(0, connection.in.find("\r\n\r\n") + 4);
  Route route;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(head);
    const auto found = routes_.find(PathOf(head));
    route = found != routes_.end() ? found->second : Route{Kind::Respond, Response({}, 404)};
  }
  switch (route.kind) {
    case Kind::Close:
      CloseFd(connection.fd);
      break;
    case Kind::Hold:
      connection.state = Connection::State::Holding;
      break;
    case Kind::Respond:
      connection.out = Serialize(route.response);
      connection.holdAfter = route.response.holdAfter;
      connection.state = Connection::State::Writing;
      break;
  }
}

void LocalHttpServer::onWritable(Connection& connection) {
  // One send per wake-up, which may take just part of the data: of 10000 bytes with 4096 taken,
  // the next call starts at 4096 with 5904 left. MSG_NOSIGNAL turns a write to a vanished client
  // into an error instead of a SIGPIPE that would kill the test process.
  const ssize_t count = ::send(connection.fd, connection.out.data() + connection.sent,
                               connection.out.size() - connection.sent, MSG_NOSIGNAL);
  if (count < 0) {
    if (errno != EAGAIN && errno != EINTR) CloseFd(connection.fd);
    return;
  }
  connection.sent += static_cast<size_t>(count);
  if (connection.sent < connection.out.size()) return;
  if (connection.holdAfter) {
    connection.state = Connection::State::Holding;
    return;
  }
  // Half-close and wait for the client's close, so no unread byte turns the close into a reset.
  ::shutdown(connection.fd, SHUT_WR);
  // From here onReadable() throws away what arrives until the client closes.
  connection.state = Connection::State::Draining;
}

}  // namespace test_support
