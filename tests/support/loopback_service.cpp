/*
 * Starts a server program as a child process on a loopback port and talks to it over plain
 * sockets. The constructor picks a port, forks, and polls by connecting until the child accepts;
 * HttpGet then opens one connection per request. pid_ is positive only while a child is still to
 * be reaped, and port_ only once a connection has succeeded.
 */
#include "tests/support/loopback_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vtest {

namespace {

int Connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval limit{30, 0};  // a server that stops answering fails the test, not hangs it
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  // The socket is closed by now, so the port is not reserved for the caller; -1 means that the
  // bind or the lookup failed.
  return port;
}

std::string HttpGet(int port, const std::string& target) {
  int fd = Connect(port);
  if (fd < 0) return "";
  std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    ::close(fd);
    return "";
  }
  std::string answer;
  char buffer[65536];
  // An HTTP/1.0 server closes the connection after its answer, so end of input ends the body; a
  // read that reaches Connect's 30-second limit ends the loop too.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  std::size_t body = answer.find("\r\n\r\n");
  if (answer.compare(0, 12, "HTTP/1.1 200") != 0 && answer.compare(0, 12, "HTTP/1.0 200") != 0) return "";
  return body == std::string::npos ? "" : answer.substr(body + 4);
}

std::string UrlEncoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that a byte above 127 still indexes kHex: 0xE9 splits into 14 and 9 and becomes
  // %E9.
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

LoopbackService::LoopbackService(const std::function<std::vector<std::string>(int port)>& args,
                                 const std::string& log) {
  for (int tries = 0; tries < 5 && port_ < 0; ++tries) {
    int port = FreePort();
    std::vector<std::string> words = args(port);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // Killed when the test ends by any way, a crash or a timeout included.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // A parent that died before the prctl call would send no signal; a changed parent id shows
      // that case.
      if (::getppid() != parent) ::_exit(127);
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      if (err >= 0) ::dup2(err, 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (err >= 0) ::close(err);
    if (pid_ < 0) return;
    for (int waited = 0; waited < 30000; waited += 50) {
      if (int fd = Connect(port); fd >= 0) {
        ::close(fd);
        port_ = port;
        break;
      }
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // The child is reaped, so its id may be reused: clearing it keeps Stop from signalling a
        // stranger, and the outer loop tries another port.
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (port_ < 0) Stop();
  }
}

// Polls for 10 seconds after SIGTERM, then kills and waits without limit. A second call, as from
// the destructor, finds pid_ at -1 and returns.
void LoopbackService::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  for (int waited = 0; waited < 10000; waited += 20) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace vtest
