/*
 * Moves bytes between one TCP client and a GdbSession over non-blocking sockets. The constructor
 * opens the listening socket, and Start() must make the session before the first Service(), which
 * reads, accepts, lets held input through, answers and writes, in that order. Received bytes go
 * straight to the session; its replies move into sending_, where sent_ marks how far the socket
 * has taken them. Unanswered requests or too many unsent replies stop further reading, so TCP
 * itself slows a client that sends without taking its replies.
 */
#include "host/gdb/GdbServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

// Work done in one Service(), so that a client sending without pause cannot hold up the
// window: at most 256 KiB read; the rest waits in the socket for the next call.
constexpr std::size_t kReadPerService = 0x40000;
// Replies not yet taken by the client (4 MiB) beyond which no more requests are answered.
constexpr std::size_t kMostUnsent = 0x400000;

std::string Describe(const sockaddr* address) {
  char host[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
    port = ntohs(in6->sin6_port);
    return std::string("[") + host + "]:" + std::to_string(port);
  }
  const auto* in4 = reinterpret_cast<const sockaddr_in*>(address);
  inet_ntop(AF_INET, &in4->sin_addr, host, sizeof host);
  port = ntohs(in4->sin_port);
  return std::string(host) + ":" + std::to_string(port);
}

bool IsLoopback(const sockaddr* address) {
  if (address->sa_family == AF_INET6) {
    return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
  }
  return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
}

// Puts back the brackets that ParseGdbEndpoint took off, so an error message shows the address as
// it was typed.
std::string Endpoint(const GdbEndpoint& endpoint) {
  const bool v6 = endpoint.host.find(':') != std::string::npos;
  return (v6 ? "[" + endpoint.host + "]" : endpoint.host) + ":" + std::to_string(endpoint.port);
}

}  // namespace

// Splits at the last colon, as an IPv6 host has colons of its own: "[::1]:12000" gives "[::1]" and
// "12000". Text without a colon is all port and keeps the default host, while ":12000" is refused
// for its empty host. An unbracketed "::1" splits into ":" and "1", and the colon left in the host
// refuses it.
std::optional<GdbEndpoint> ParseGdbEndpoint(std::string_view text, std::string& error) {
  GdbEndpoint endpoint;
  std::string_view portText = text;
  const std::size_t colon = text.rfind(':');
  if (colon != std::string_view::npos) {
    std::string_view host = text.substr(0, colon);
    portText = text.substr(colon + 1);
    if (!host.empty() && host.front() == '[') {
      if (host.size() < 3 || host.back() != ']') {
        error = "not a host: '" + std::string(host) + "'";
        return std::nullopt;
      }
      host = host.substr(1, host.size() - 2);
    } else if (host.find_first_of("[]:") != std::string_view::npos) {
      error = "an IPv6 address goes in brackets, as in [::1]:PORT: '" + std::string(text) + "'";
      return std::nullopt;
    }
    if (host.empty() || host.find_first_of(" \t/") != std::string_view::npos) {
      error = "not a host: '" + std::string(host) + "'";
      return std::nullopt;
    }
    endpoint.host = std::string(host);
  }
  int port = -1;
  const char* end = portText.data() + portText.size();
  const auto [ptr, ec] = std::from_chars(portText.data(), end, port);
  // from_chars stops at the first character that is no digit, so "12x" fails on ptr != end. It
  // takes a minus sign, hence the test that refuses "-0". A number too big for an int still has
  // ptr at the end and goes on to the range message below, as does 70000, which fits an int but no
  // port.
  if (portText.empty() || ptr != end || portText.front() == '-' ||
      (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    error = "not a port number: '" + std::string(portText) + "'";
    return std::nullopt;
  }
  if (ec == std::errc::result_out_of_range || port > 65535) {
    error = "port out of range: '" + std::string(portText) + "' (0 to 65535)";
    return std::nullopt;
  }
  endpoint.port = port;
  return endpoint;
}

// Tries the addresses the lookup found, in order, until one can be listened on; if none can, the
// exception carries the reason of the last failure. The destructor does not run after a throw
// here, so each socket that fails is closed inside the loop.
GdbServer::GdbServer(const GdbEndpoint& endpoint) {
  const std::string where = Endpoint(endpoint);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(endpoint.port);
  const int lookup = getaddrinfo(endpoint.host.c_str(), port.c_str(), &hints, &found);
  if (lookup != 0) throw GdbServerError(where + ": " + gai_strerror(lookup));
  int error = 0;
  for (addrinfo* entry = found; entry != nullptr && listener_ < 0; entry = entry->ai_next) {
    const int fd = socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      error = errno;
      continue;
    }
    // Lets the port be listened on again at once after a program that used it ends; a port
    // some program still listens on stays refused.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, entry->ai_addr, entry->ai_addrlen) != 0 || listen(fd, 4) != 0) {
      // Saved before close(), which may change errno.
      error = errno;
      close(fd);
      continue;
    }
    listener_ = fd;
  }
  freeaddrinfo(found);
  if (listener_ < 0) throw GdbServerError(where + ": " + std::strerror(error));
  // Asks the system for the address really bound: with port 0 the number is known only now.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
  address_ = Describe(reinterpret_cast<const sockaddr*>(&bound));
  loopback_ = IsLoopback(reinterpret_cast<const sockaddr*>(&bound));
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

GdbServer::~GdbServer() {
  if (client_ >= 0) close(client_);
  if (listener_ >= 0) close(listener_);
}

// The session keeps a reference to control, which must therefore outlive it.
void GdbServer::Start(GdbRunControl& control, const GdbWatchpoints* watchpoints) {
  session_ = std::make_unique<GdbSession>(control, watchpoints);
}

bool GdbServer::WantsToRead() const {
  return client_ >= 0 && !session_->HasPending() && !session_->CloseRequested() &&
         sending_.size() - sent_ < kMostUnsent;
}

bool GdbServer::WantsToWrite() const {
  return client_ >= 0 && sent_ < sending_.size();
}

// True when requests wait for nothing but their turn. Held input does not count: time releases it,
// through HeldFor().
bool GdbServer::CanAnswer() const {
  return client_ >= 0 && session_->HasPending() && !session_->InputHeld() &&
         sending_.size() - sent_ < kMostUnsent;
}

int GdbServer::ServeAgainIn() const {
  return CanAnswer() ? 0 : HeldFor();
}

// Milliseconds left of the gap, or -1 when none is being timed: 5 ms after the start, 15 of the 20
// are left. Elapsed time is rounded down, so 19.9 ms still leaves 1 and the gap is not cut short.
int GdbServer::HeldFor() const {
  if (!heldSince_) return -1;
  using namespace std::chrono;
  const auto left = milliseconds(kGdbInterruptGap) -
                    duration_cast<milliseconds>(steady_clock::now() - *heldSince_);
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void GdbServer::Service() {
  // A stop reported from inside a reply's run control (an interrupt pausing the window) asks
  // for a Service of its own; the one under way sends it.
  if (serving_) return;
  serving_ = true;
  // Reading first: a client that has just gone is seen to be gone before the next one is
  // taken for a second client.
  if (client_ >= 0 && WantsToRead()) Read();
  Accept();
  if (client_ >= 0 && session_->InputHeld()) {
    if (!heldSince_) heldSince_ = std::chrono::steady_clock::now();
    if (HeldFor() == 0) {
      // Cleared before the release, because the released bytes may bring another interrupt that
      // stops a run; that one gets a full gap of its own.
      heldSince_.reset();
      session_->ReleaseInput();
      if (session_->InputHeld()) heldSince_ = std::chrono::steady_clock::now();
    }
  }
  // Takes the session's output away first, which gives ProcessPending() room to work and lets
  // CanAnswer() judge by what the socket has really left unsent.
  if (client_ >= 0) Flush();
  if (CanAnswer()) {
    session_->ProcessPending();
    Flush();
  }
  // Waits until all is sent, so that the OK to a 'D' reaches the client before the close.
  if (client_ >= 0 && session_->CloseRequested() && sent_ == sending_.size()) Drop();
  serving_ = false;
}

void GdbServer::Wait(int timeoutMs) {
  const int again = ServeAgainIn();
  // The shorter wait wins: with no limit given and 15 ms of the gap left, poll() returns after 15
  // ms at the latest.
  if (again >= 0 && (timeoutMs < 0 || again < timeoutMs)) timeoutMs = again;
  pollfd fds[2] = {{listener_, POLLIN, 0}, {client_, 0, 0}};
  nfds_t count = 1;
  if (client_ >= 0) {
    fds[1].events =
        static_cast<short>((WantsToRead() ? POLLIN : 0) | (WantsToWrite() ? POLLOUT : 0));
    count = 2;
  }
  poll(fds, count, timeoutMs);  // EINTR: a signal came; Service sees what is there
  Service();
}

void GdbServer::Accept() {
  for (;;) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (client_ >= 0 && PeerClosed()) {
      Read();  // what it sent before it went, then its end
      // Read() may stop before the end of the stream, as when requests are still unanswered, so
      // the old client is dropped here in any case; a second Drop() does nothing.
      Drop();
    }
    if (client_ >= 0) {  // one client at a time: the newcomer is refused
      close(fd);
      continue;
    }
    // Replies are small and answer one request each: send them at once.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    client_ = fd;
    sending_.clear();
    sent_ = 0;
    heldSince_.reset();
    session_->Connected();
  }
}

// POLLRDHUP shows that the peer has closed even while its last bytes are unread; recv() would
// return 0 only after those.
bool GdbServer::PeerClosed() const {
  pollfd check{client_, POLLRDHUP, 0};
  return poll(&check, 1, 0) == 1 && (check.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void GdbServer::Read() {
  char buffer[64 * 1024];
  std::size_t total = 0;
  // Tested again for each read: the session may have left bytes unanswered or asked to close, and
  // Flush() may have dropped the client.
  while (client_ >= 0 && total < kReadPerService && WantsToRead()) {
    const ssize_t got = recv(client_, buffer, sizeof buffer, 0);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      Drop();
      return;
    }
    if (got < 0) return;
    total += static_cast<std::size_t>(got);
    session_->Received(std::string_view(buffer, static_cast<std::size_t>(got)));
    if (session_->InputHeld() && !heldSince_) heldSince_ = std::chrono::steady_clock::now();
    Flush();  // each read's replies go out before the next read's
  }
}

// Appends new output behind what is still unsent and sends until the socket is full. With 10 of 30
// bytes sent and 5 new ones, sending_ holds 35 and sending goes on from 10. MSG_NOSIGNAL turns a
// write to a closed connection into an error, which drops the client, instead of a SIGPIPE that
// would end the program.
void GdbServer::Flush() {
  std::string& output = session_->Output();
  if (!output.empty()) {
    if (sent_ == sending_.size()) {
      sending_.clear();
      sent_ = 0;
    }
    sending_ += output;
    output.clear();
  }
  while (client_ >= 0 && sent_ < sending_.size()) {
    const ssize_t put =
        send(client_, sending_.data() + sent_, sending_.size() - sent_, MSG_NOSIGNAL);
    if (put < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      Drop();
      return;
    }
    sent_ += static_cast<std::size_t>(put);
  }
}

// client_ is -1 before the session hears of it, so Connected() is already false when the program
// gets ClientGone().
void GdbServer::Drop() {
  if (client_ < 0) return;
  close(client_);
  client_ = -1;
  sending_.clear();
  sent_ = 0;
  heldSince_.reset();
  session_->Disconnected();
}
