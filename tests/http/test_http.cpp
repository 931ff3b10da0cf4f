// SPDX-License-Identifier: MIT
#include "runtime/commands/http_client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/local_http_server.h"

namespace {

using runtime::http::Get;
using runtime::http::Limits;
using test_support::LocalHttpServer;
using test_support::Response;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The tests compare whole request heads with this text, so it has to match what the client sends
// to the byte.
constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// GoogleTest runs SetUp before the first test and TearDown after the last, so the client's global
// state is set up once and outlives the individual Get calls.
class CurlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { runtime::http::GlobalInit(); }
  void TearDown() override { runtime::http::GlobalCleanup(); }
};
// Registered during static initialisation, before the tests start. GoogleTest takes ownership of
// the object, so it is not deleted here, and nothing reads the variable.
[[maybe_unused]] auto* const kCurl = ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

// A plain char pointer ends at its first zero byte when turned into a string_view, so bodies
// containing zeros must be passed as std::string.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Distinct bytes, so a wrong slice of a long body does not pass for the right one.
std::string Pattern(size_t size) {
  std::string text(size, '\0');
  // 251 is prime and so does not line up with buffer sizes: a body that lost its first 4096 bytes
  // would start with 80 (4096 % 251) instead of 0.
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i % 251);
  return text;
}

// Promises `length` bytes, sends `body`, then keeps the connection open without a word.
Response Stalling(std::string body, size_t length) {
  Response response(std::move(body));
  // The promised length is larger than the body, which leaves the client waiting: Stalling("abc",
  // 10) still owes 7 bytes.
  response.headers = {{"Content-Length", std::to_string(length)}};
  response.holdAfter = true;
  return response;
}

// A redirect that carries a body of its own, to show whether it ever comes back.
Response Redirecting(const std::string& location, int status) {
  Response response("moved", status);
  response.headers = {{"Location", location}};
  return response;
}

// Without a line break, find gives npos and the whole head is returned.
std::string RequestLine(const std::string& head) { return head.substr(0, head.find("\r\n")); }

struct Timed {
  std::vector<uint8_t> body;
  Clock::duration elapsed;
};

// Members in a braced list are initialised left to right, and the body is already complete by
// then, so elapsed covers the entire Get. The steady clock keeps changes of the system time out of
// it.
Timed TimedGet(const std::string& address, const Limits& limits = {}) {
  const auto start = Clock::now();
  std::vector<uint8_t> body = Get(address, limits);
  return {std::move(body), Clock::now() - start};
}

// Clears every proxy variable (so the machine's own settings cannot hide a fault) and restores
// them afterwards.
class ProxyEnvironment {
 public:
  ProxyEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // The value is copied before unsetenv, which may invalidate the pointer from getenv. An
      // unset variable is kept as nullopt, distinct from one set to an empty string, so the
      // destructor can restore either state.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  ~ProxyEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name, value->c_str(), 1);
      else ::unsetenv(name);
    }
  }
  // Use only names listed in kNames: the destructor undoes those and no others.
  void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

 private:
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy",
                                           "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                           "no_proxy", "NO_PROXY"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class TempFile {
 public:
  // mkstemp writes the chosen name over the X's and creates the file, which is why it gets a
  // mutable buffer. The descriptor is closed at once because the stream opens the path itself;
  // being a temporary, that stream is flushed and closed before the constructor returns.
  explicit TempFile(const std::string& contents) {
    std::string pattern = ::testing::TempDir() + "corvalen_http_XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    path_ = pattern;
    std::ofstream(path_, std::ios::binary) << contents;
  }
  ~TempFile() { ::unlink(path_.c_str()); }
  std::string url() const { return "file://" + path_; }

 private:
  std::string path_;
};

TEST(HttpRequest, SendsExactlyTheseBytesWhateverTheProxyEnvironment) {
  LocalHttpServer server;
  LocalHttpServer proxy;
  server.route("/path", Response("ok"));
  // Compared as a whole, so an added header, another order or a different HTTP version fails the
  // test too.
  const std::string expected = "GET /path?q=1 HTTP/1.0\r\n"
                               "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
                               "User-Agent: " + std::string(kUserAgent) + "\r\n"
                               "Accept: */*\r\n"
                               "\r\n";
  // The empty name is the plain case with no proxy variable set; the others point at the second
  // server.
  for (const char* variable : {"", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
    SCOPED_TRACE(variable);
    ProxyEnvironment environment;
    if (*variable) environment.set(variable, proxy.url(""));
    // One server serves all five rounds and its list keeps growing, so each round counts from
    // here.
    const size_t before = server.requests().size();

    EXPECT_EQ(Get(server.url("/path?q=1")), Bytes("ok"));

    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back(), expected);
  }
  // Counts connections, not requests, so even a connection on which nothing was sent would show.
  EXPECT_EQ(proxy.connections(), 0u);
}

TEST(HttpRequest, CutsTheAddressAtTheFirstHash) {
  struct Case {
    std::string prefix;
    std::optional<std::string> path;  // on the test server, after the prefix
    std::vector<std::string> requestLines;
  };
  const Case cases[] = {
      {"", "/a#b", {"GET /a HTTP/1.0"}},
      {"", "/a?x=1#b?c#d", {"GET /a?x=1 HTTP/1.0"}},
      {"", "/a#not part of any address", {"GET /a HTTP/1.0"}},
      {"#", "/a", {}},
      {"#x", std::nullopt, {}},
      {"", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    LocalHttpServer server;
    server.route("/a", Response("A"));
    // A prefix of "#" puts the hash in front of the address, so the cut leaves nothing to fetch.
    // Without a path the address is the prefix alone, which covers the wholly empty address.
    const std::string address = c.prefix + (c.path ? server.url(*c.path) : "");
    SCOPED_TRACE(address);
    const std::vector<uint8_t> body = Get(address);

    std::vector<std::string> lines;
    // For "/a?x=1#b?c#d" the line must stop at "/a?x=1": the query before the first hash stays,
    // and the later '?' and '#' go with the fragment.
    for (const std::string& head : server.requests()) lines.push_back(RequestLine(head));
    EXPECT_EQ(lines, c.requestLines);
    EXPECT_EQ(server.connections(), c.requestLines.size());
    EXPECT_EQ(body, c.requestLines.empty() ? Bytes("") : Bytes("A"));
  }
}

TEST(HttpRequest, AddressesItMayNotFetchMakeNoConnection) {
  LocalHttpServer server;
  server.route("/a", Response("A"));
  const std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
  const std::string cases[] = {
      hostPort + "/a",  // no scheme: not guessed
      "ftp://" + hostPort + "/a",
      "dict://" + hostPort + "/d:a",
      "gopher://" + hostPort + "/a",
      server.url("/a") + std::string(1, '\0') + "/b",  // would reach /a if cut at the NUL
      "http://[127.0.0.1:" + std::to_string(server.port()) + "/a",
      "not an address",
  };
  for (const std::string& address : cases) {
    SCOPED_TRACE(address);
    EXPECT_TRUE(Get(address).empty());
  }
  // An empty body alone could also come from a failed attempt. Zero connections show that the
  // address was turned down before reaching the server.
  EXPECT_EQ(server.connections(), 0u);
}

TEST(HttpBody, IsReturnedAsReceivedUpToTheCap) {
  struct Case {
    const char* name;
    Response response;
    Limits limits;
    std::string expected;
  };
  // Only the cap is changed here; the other limits keep their defaults. Cases with {} run against
  // the default cap, which the 2 MiB case pins at 1 << 20 bytes.
  const Limits smallCap{.maxBodyBytes = 10};
  const Case cases[] = {
      {"text", Response("abc"), {}, "abc"},
      {"zero byte kept", Response(std::string("ab\0cd", 5)), {}, std::string("ab\0cd", 5)},
      {"empty", Response(""), {}, ""},
      {"404 page", Response("no such page", 404), {}, "no such page"},
      {"500 page", Response("broken", 500), {}, "broken"},
      {"over a small cap", Response(Pattern(100)), smallCap, Pattern(10)},
      {"exactly the cap", Response(Pattern(10)), smallCap, Pattern(10)},
      {"2 MiB over the default cap", Response(Pattern(2 << 20)), {}, Pattern(1 << 20)},
  };
  LocalHttpServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the response under the same path, so one server can serve the whole table.
    server.route("/case", c.response);
    EXPECT_EQ(Get(server.url("/case"), c.limits), Bytes(c.expected));
  }
}

TEST(HttpBody, StopsReadingAtTheCap) {
  // The server would keep the connection open long after the cap: only an abort returns soon.
  LocalHttpServer server;
  server.route("/endless", Stalling(Pattern(2 << 20), 1000000000));
  // The total time-out is raised to 60 s so that it cannot be what ends the transfer within the 15
  // s allowed below.
  const Timed result = TimedGet(server.url("/endless"), {.totalTimeoutMs = 60000});
  EXPECT_EQ(result.body, Bytes(Pattern(1 << 20)));
  EXPECT_LT(result.elapsed, 15s);
}

TEST(HttpBody, FileAddressGivesTheFileBytes) {
  // The length 9 is spelled out because the literal holds a zero byte and would otherwise end
  // after "line".
  const std::string contents = std::string("line\0two\n", 9) + Pattern(3000);
  TempFile file(contents);
  EXPECT_EQ(Get(file.url()), Bytes(contents));
  // The fragment is cut from file addresses as well, so it does not become part of the file name.
  EXPECT_EQ(Get(file.url() + "#part"), Bytes(contents));
}

TEST(HttpFailure, RefusedConnectionReturnsEmptyAtOnce) {
  // A bound socket that never listens refuses connections and keeps its port from reuse.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
  // The port was left at 0 for bind, which lets the system pick a free one; this call reads back
  // which it was.
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);

  const Timed result =
      TimedGet("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
  ::close(fd);
  EXPECT_TRUE(result.body.empty());
  EXPECT_LT(result.elapsed, 5s);  // the connect time-out; refusal needs no waiting
}

TEST(HttpFailure, StalledOrDroppedServersReturnWhatArrived) {
  LocalHttpServer server;
  server.hold("/silent");
  server.closeOnRequest("/dropped");
  server.route("/partial", Stalling("abc", 10));
  // Three ways to fail: no answer at all, a connection closed without an answer, and 3 of 10
  // promised bytes. Bytes that did arrive are returned even though the transfer ended in a
  // time-out.
  const struct {
    const char* path;
    std::string expected;
  } cases[] = {{"/silent", ""}, {"/dropped", ""}, {"/partial", "abc"}};
  const Limits shortLimits{.connectTimeoutMs = 1000, .totalTimeoutMs = 1000};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Timed result = TimedGet(server.url(c.path), shortLimits);
    EXPECT_EQ(result.body, Bytes(c.expected));
    EXPECT_LT(result.elapsed, 6s);  // the 1 s limit, generously
  }
}

// /r0 -> /r1 -> ... -> /r<count-1> -> /final, alternating relative and absolute locations.
void Chain(LocalHttpServer& server, int count) {
  for (int i = 0; i < count; ++i) {
    // With a count of 2, /r0 points to the absolute address of /r1, and /r1 to the relative
    // "/final". Even steps are absolute, odd ones relative.
    const std::string next = i + 1 < count ? "/r" + std::to_string(i + 1) : "/final";
    server.redirect("/r" + std::to_string(i), i % 2 ? next : server.url(next));
  }
  server.route("/final", Response("final"));
}

TEST(HttpRedirect, FollowsAtMostFive) {
  const struct {
    int redirects;
    std::string expected;
    // Five redirects take six requests, /r0 to /r4 and then /final. With six, the requests stop at
    // /r5, also the sixth: its redirect is not followed, and the result is empty instead of the
    // last body received.
    size_t requests;
  } cases[] = {{1, "final", 2}, {5, "final", 6}, {6, "", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirects);
    LocalHttpServer server;
    Chain(server, c.redirects);
    EXPECT_EQ(Get(server.url("/r0")), Bytes(c.expected));
    EXPECT_EQ(server.requests().size(), c.requests);
  }
}

TEST(HttpRedirect, FollowsToAnotherServerWithTheSameRequest) {
  LocalHttpServer first;
  LocalHttpServer second;
  // The location brings its own query and fragment: the query must reach the second server, while
  // "#frag" must not appear in the request line.
  first.route("/old", Redirecting(second.url("/new?x=1#frag"), 301));
  second.route("/new", Response("new"));
  EXPECT_EQ(Get(first.url("/old")), Bytes("new"));
  // Stops the test if the second server was not reached, since the next check reads element 0.
  ASSERT_EQ(second.requests().size(), 1u);
  EXPECT_EQ(second.requests()[0],
            "GET /new?x=1 HTTP/1.0\r\n"
            "Host: 127.0.0.1:" + std::to_string(second.port()) + "\r\n"
            "User-Agent: " + std::string(kUserAgent) + "\r\n"
            "Accept: */*\r\n"
            "\r\n");
}

TEST(HttpRedirect, ToOtherProtocolsIsRefusedAndGivesEmpty) {
  // Has known, non-empty contents, so following the redirect to this file would show up as a body.
  TempFile secret("secret contents");
  LocalHttpServer server;
  LocalHttpServer other;
  const std::string otherHost = "127.0.0.1:" + std::to_string(other.port());
  const std::string targets[] = {secret.url(), "file:///etc/hostname", "ftp://" + otherHost + "/",
                                 "dict://" + otherHost + "/d:x"};
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    server.route("/go", Redirecting(target, 302));
    // Neither the target nor the redirect's own body comes back.
    EXPECT_TRUE(Get(server.url("/go")).empty());
  }
  // The ftp and dict targets lead to a real listening port, so an empty body alone would not prove
  // that they were refused; the missing connection does.
  EXPECT_EQ(other.connections(), 0u);
}

// Later GUI tests rely on the server stopping while a client still holds a connection open.
TEST(LocalHttpServer, StopsWhileAClientHoldsAConnection) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  {
    // Lives in an inner scope so that its destructor runs while fd is still open on the client
    // side, which is the situation under test.
    LocalHttpServer server;
    server.hold("/silent");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.port());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string request = "GET /silent HTTP/1.0\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), ssize_t(request.size()));
    // The server handles the request on its own time, so the test polls for it, for at most 10 s.
    // Leaving the scope sooner could stop the server before it holds the connection.
    const auto deadline = Clock::now() + 10s;
    while (server.requests().empty() && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(server.requests(), std::vector<std::string>{request});
  }
  char byte;
  // A result of 0 means the peer closed in an orderly way; a reset would give -1, and a connection
  // left open would block here.
  EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);  // closed by the server, not left hanging
  ::close(fd);
}

}  // namespace
