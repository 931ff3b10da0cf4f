// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

// One answer. Body and header values are raw bytes.
struct Response {
  explicit Response(std::string body = {}, int status = 200)
      : status(status), body(std::move(body)) {}

  int status;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Length added unless given
  bool holdAfter = false;  // keep the connection open once sent, e.g. to stall mid-body
};

// A tiny HTTP/1.x server on 127.0.0.1 and an ephemeral port, served from its own thread.
// One request per connection; the connection is closed after the answer. Routes match the
// request path without its query; an unknown path gets an empty 404.
class LocalHttpServer {
 public:
  LocalHttpServer();   // listening once constructed; throws std::system_error on failure
  ~LocalHttpServer();  // closes every connection, held ones too, and joins the thread
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  void route(std::string path, Response response);
  void redirect(std::string path, std::string location, int status = 302);
  void hold(std::string path);            // read the request, never answer
  void closeOnRequest(std::string path);  // read the request, close without sending a byte

  uint16_t port() const { return port_; }
  std::string url(std::string_view path) const;  // "http://127.0.0.1:<port>" + path
  // Each request line and its headers as received, up to and including the blank line.
  std::vector<std::string> requests() const;
  size_t connections() const;  // accepted so far, whether or not a request followed

 private:
  enum class Kind { Respond, Hold, Close };
  struct Route {
    Kind kind = Kind::Respond;
    Response response;
  };
  struct Connection {
    enum class State { Reading, Writing, Draining, Holding };
    int fd = -1;
    State state = State::Reading;
    std::string in;
    std::string out;
    size_t sent = 0;
    bool holdAfter = false;
  };

  void serve();
  void accept();
  void onReadable(Connection& connection);
  void onWritable(Connection& connection);
  void dispatch(Connection& connection);

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<std::string> requests_;
  size_t connections_ = 0;
  std::vector<Connection> open_;  // touched only by the server thread
  std::thread thread_;
};

}  // namespace test_support
