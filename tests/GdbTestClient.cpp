/*
 * Speaks the client's side of the gdb remote protocol over a non-blocking loopback socket.
 * Requests are framed and sent, and incoming bytes collect in one buffer from which
 * acknowledgements and packets are cut in order of arrival. While a send or a read has to wait, an
 * optional pump callback runs between short polls, so a server living on the test's own thread can
 * make progress. A separate class occupies a port for tests that need one in use.
 */
#include "GdbTestClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kSlice = 5;  // milliseconds between two calls of pump

std::string TwoHex(unsigned value) {
  // Two digits and the terminating NUL; the mask keeps the sum modulo 256, so 0x167 gives "67".
  char text[3];
  std::snprintf(text, sizeof text, "%02x", value & 0xFF);
  return text;
}

}  // namespace

GdbTestClient::GdbTestClient(int port, std::function<void()> pump) : pump_(std::move(pump)) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
      errno != EINPROGRESS) {
    close(fd);
    return;
  }
  // A loopback connection completes at once; the server accepts it when it next looks.
  pollfd wait{fd, POLLOUT, 0};
  int error = 0;
  socklen_t length = sizeof error;
  // A failed connect also makes the socket writable, so SO_ERROR has to tell the two apart.
  if (poll(&wait, 1, 5000) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
      error != 0) {
    close(fd);
    return;
  }
  const int on = 1;
  // Sends small packets at once instead of holding them back to be merged.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  fd_ = fd;
}

GdbTestClient::~GdbTestClient() {
  Close();
}

void GdbTestClient::Close() {
  if (fd_ >= 0) close(fd_);
  // Makes a second Close harmless, and later sends and reads return without touching the
  // descriptor.
  fd_ = -1;
}

// "g" becomes "$g#67". Nothing is escaped here: a '#' or '}' in the data is the caller's to
// encode.
std::string GdbTestClient::Frame(std::string_view data) {
  unsigned sum = 0;
  for (const char c : data) sum += static_cast<unsigned char>(c);
  return "$" + std::string(data) + "#" + TwoHex(sum);
}

void GdbTestClient::SendRaw(std::string_view bytes) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (fd_ >= 0 && !bytes.empty()) {
    if (std::chrono::steady_clock::now() >= end) {
      ADD_FAILURE() << "the server takes no more bytes";
      return;
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error here rather than a SIGPIPE
    // that ends the test program.
    const ssize_t put = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The server reads between its ticks or on its event loop: let it.
      if (pump_) pump_();
      pollfd wait{fd_, POLLOUT, 0};
      poll(&wait, 1, kSlice);
    } else {
      ADD_FAILURE() << "send failed";
      return;
    }
  }
}

// Reads whatever is there, waiting at most the time; false when nothing more will come.
bool GdbTestClient::Fill(int milliseconds) {
  if (fd_ < 0 || closed_) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    char buffer[65536];
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got > 0) {
      received_.append(buffer, static_cast<std::size_t>(got));
      return true;
    }
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      closed_ = true;
      return false;
    }
    // Running out of time is also true; the caller tells it from new data by its own deadline.
    if (std::chrono::steady_clock::now() >= end) return true;
    if (pump_) pump_();
    pollfd wait{fd_, POLLIN, 0};
    poll(&wait, 1, kSlice);
  }
}

// Gives "+" or "-", "$" and the data, "!" and the data on a wrong checksum, "" on timeout, or
// "EOF" once the connection has ended and the buffer is empty.
std::string GdbTestClient::Next(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    // Bytes before a '$' that are not acknowledgements are noise; skip them.
    while (!received_.empty() && received_[0] != '$' && received_[0] != '+' &&
           received_[0] != '-') {
      received_.erase(0, 1);
    }
    if (!received_.empty() && received_[0] != '$') {
      const std::string ack(1, received_[0]);
      received_.erase(0, 1);
      return ack;
    }
    const std::size_t hash = received_.find('#');
    // Both checksum digits must be there: "$g#67" has its '#' at 2 and needs 5 bytes.
    if (!received_.empty() && hash != std::string::npos && received_.size() >= hash + 3) {
      const std::string data = received_.substr(1, hash - 1);
      const std::string check = received_.substr(hash + 1, 2);
      received_.erase(0, hash + 3);
      unsigned sum = 0;
      for (const char c : data) sum += static_cast<unsigned char>(c);
      return (check == TwoHex(sum) ? "$" : "!") + data;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    if (!Fill(static_cast<int>(left.count()))) return received_.empty() ? "EOF" : "";
  }
}

// The port is left at zero, so the system picks a free one, which getsockname then reads back.
TakenPort::TakenPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd_, 1) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "no port to take";
    return;
  }
  port_ = ntohs(address.sin_port);
}

TakenPort::~TakenPort() {
  if (fd_ >= 0) close(fd_);
}

// Expects an acknowledgement before the reply, so it doesn't suit a session that has switched them
// off.
std::string GdbTestClient::Exchange(std::string_view data) {
  Send(data);
  const std::string ack = Next();
  EXPECT_EQ(ack, "+") << "for " << data;
  const std::string reply = Next();
  EXPECT_FALSE(reply.empty() || reply[0] != '$') << "for " << data << ": '" << reply << "'";
  return reply.empty() ? reply : reply.substr(1);
}
