// A gdb remote protocol client of the tests' own, written from the protocol's description:
// it frames packets ("$DATA#CS", CS the sum of DATA's bytes modulo 256 in two hex digits),
// and splits what comes back into acknowledgements and packets, checking each checksum. It
// never acknowledges the server's packets, as the editor's debugger does not; a server must
// not wait for that.
//
// Every wait is bounded. While waiting it calls `pump` (a window test lets the window's event
// loop run there, since the window serves the client from it).
#pragma once

#include <functional>
#include <string>
#include <string_view>

class GdbTestClient {
 public:
  explicit GdbTestClient(int port, std::function<void()> pump = {});
  ~GdbTestClient();
  GdbTestClient(const GdbTestClient&) = delete;
  GdbTestClient& operator=(const GdbTestClient&) = delete;

  bool Connected() const { return fd_ >= 0; }

  // DATA framed as it stands: nothing escaped or run-length encoded.
  static std::string Frame(std::string_view data);
  void SendRaw(std::string_view bytes);
  void Send(std::string_view data) { SendRaw(Frame(data)); }

  // What came next: "+" or "-", "$DATA" for a packet with the right checksum, "!DATA" for one
  // with a wrong checksum, "EOF" once the server has closed the connection, "" when nothing
  // came within the time.
  std::string Next(int milliseconds = 5000);
  // Sends a packet and returns its reply's DATA; a test failure unless "+" and a packet came.
  std::string Exchange(std::string_view data);
  // Closes the connection from this side.
  void Close();

 private:
  bool Fill(int milliseconds);

  int fd_ = -1;
  std::function<void()> pump_;
  std::string received_;
  bool closed_ = false;
};

// A port of 127.0.0.1 that this process listens on while the object lives: a port in use,
// for the program under test.
class TakenPort {
 public:
  TakenPort();
  ~TakenPort();
  TakenPort(const TakenPort&) = delete;
  TakenPort& operator=(const TakenPort&) = delete;
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};
