// A server the tests start on 127.0.0.1 (a node exporter, Prometheus): on a
// free port, its standard error in a file, killed with the test however it
// ends, and asked over plain HTTP.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vtest {

// A port nobody listens on now: the system's choice for port 0.
int FreePort();

// The body of GET target from 127.0.0.1:port, or "" when the answer is not
// 200 or does not come.
std::string HttpGet(int port, const std::string& target);

// The text with every byte but letters, digits and -_.~ as %XX, for a
// query string.
std::string UrlEncoded(const std::string& text);

class LoopbackService {
 public:
  // Runs args(port) (the program's path first) with its standard error
  // appended to log, until it takes connections on the port. Another
  // process may take the port between our look and the server's bind:
  // then the server ends, and another port is tried.
  LoopbackService(const std::function<std::vector<std::string>(int port)>& args, const std::string& log);
  ~LoopbackService() { Stop(); }
  LoopbackService(const LoopbackService&) = delete;
  LoopbackService& operator=(const LoopbackService&) = delete;

  bool up() const { return port_ > 0; }
  int port() const { return port_; }
  std::string Get(const std::string& target) const { return HttpGet(port_, target); }
  // Asks it to end (SIGTERM), then kills it when it is still there after a
  // few seconds.
  void Stop();

 private:
  pid_t pid_ = -1;
  int port_ = -1;
};

}  // namespace vtest
