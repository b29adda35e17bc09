// The gdb remote protocol over TCP, for both programs: a listening socket, at most one client
// at a time (a second is accepted and closed at once), and the bytes between that client and
// its GdbSession. Every socket is non-blocking; Service() does only what is ready and never
// waits, so the window can call it from its event loop (watching ListenFd and ClientFd), and
// Wait() blocks in poll() without using the processor, for quorb-run while the machine is
// paused.
//
// A client that closes the connection, or whose connection fails, is gone: the session hears
// of it and the port keeps listening for the next one.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/gdb/GdbSession.h"

struct GdbEndpoint {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
};

// "[HOST:]PORT": PORT a decimal number from 0 to 65535 (0 picks a free port), HOST a name or
// an address, an IPv6 address in brackets ("[::1]:12000"). nullopt, with error saying why,
// when the text is not of that form; whether HOST names an address shows when listening.
std::optional<GdbEndpoint> ParseGdbEndpoint(std::string_view text, std::string& error);

// Why the server could not listen: the address and the system's reason, in one line.
class GdbServerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GdbServer {
 public:
  // Listens on the endpoint, or throws GdbServerError (a port in use, an unknown host).
  explicit GdbServer(const GdbEndpoint& endpoint);
  ~GdbServer();
  GdbServer(const GdbServer&) = delete;
  GdbServer& operator=(const GdbServer&) = delete;

  // Where it listens, with the port it got: "127.0.0.1:12000", "[::1]:12000".
  const std::string& Address() const { return address_; }
  int Port() const { return port_; }
  // Whether only this computer can reach it.
  bool Loopback() const { return loopback_; }

  // Makes the session that answers clients; before the first Service().
  void Start(GdbRunControl& control, const GdbWatchpoints* watchpoints = GdbWatchpointHooks());
  GdbSession& Session() { return *session_; }

  bool Connected() const { return client_ >= 0; }
  int ListenFd() const { return listener_; }
  int ClientFd() const { return client_; }
  // What a caller watching the sockets should wait for. Nothing more is read while bytes read
  // earlier still wait to be answered.
  bool WantsToRead() const;
  bool WantsToWrite() const;
  // Milliseconds after which Service() has more to do without anything new from the sockets:
  // 0 when received requests wait only for their turn, the rest of the gap after an
  // interrupt, -1 for nothing.
  int ServeAgainIn() const;

  // Accepts or refuses a client, reads and answers (about a megabyte of replies at most),
  // writes what the socket takes, closes a connection that has ended; never waits.
  void Service();
  // Waits for any of that, at most timeoutMs (-1: no limit), then Service().
  void Wait(int timeoutMs);

 private:
  void Accept();
  bool PeerClosed() const;
  void Read();
  void Flush();
  void Drop();
  int HeldFor() const;
  bool CanAnswer() const;

  int listener_ = -1;
  int client_ = -1;
  std::string address_;
  int port_ = 0;
  bool loopback_ = false;
  std::unique_ptr<GdbSession> session_;
  std::string sending_;
  std::size_t sent_ = 0;
  std::optional<std::chrono::steady_clock::time_point> heldSince_;
  bool serving_ = false;
};
