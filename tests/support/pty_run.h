// Runs a program in a pseudo-terminal, as a user would in a terminal of a
// given size: feeds it keys, reads everything it writes, and renders that
// with the terminal emulator. Every wait has a deadline; a child still
// running at the end of it is killed, so a hung program fails its test
// instead of hanging it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/vterm_screen.h"

namespace vtest {

// Bytes written to the terminal after a pause (counted from the previous
// input, or from the start for the first).
struct PtyInput {
  int delay_ms = 0;
  std::string bytes;
};

struct PtyOptions {
  std::string program;
  std::vector<std::string> args;
  std::string dir;                              // working directory; "" keeps ours
  std::optional<std::vector<std::string>> env;  // whole environment; unset inherits ours
  int rows = 25;
  int cols = 80;
  std::vector<PtyInput> input;
  int timeout_ms = 120000;  // for the whole run, from the start
};

struct PtyExit {
  bool exited = false;  // ended by exit: code holds its result code
  int code = -1;
  int signal = 0;          // ended by this signal
  bool timed_out = false;  // still running at the deadline, then killed
};

std::string Describe(const PtyExit& exit);

class PtySession {
 public:
  // Starts the program; started() says whether that worked.
  explicit PtySession(PtyOptions options);
  // Kills a child still running.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }

  // Types bytes into the terminal.
  void send(std::string_view bytes);
  // Sends a signal to the child.
  void signal(int sig);
  // Closes the terminal's master side, as a terminal window closed by its
  // user: the program's terminal hangs up. Its output is not read after.
  void hangUp();
  // Gives the terminal a new size; the program is told with SIGWINCH.
  void resize(int rows, int cols);
  // The terminal's settings as the program left them at this moment (the
  // master answers for the slave side).
  std::optional<termios> settings() const;

  // Reads the output until `ready` holds for what arrived so far, the
  // program ends or ms pass (bounded by the run's deadline). True when
  // `ready` held.
  bool waitFor(const std::function<bool(const std::string& output)>& ready, int ms);
  // Until the rendered screen shows text somewhere.
  bool waitForText(std::string_view utf8, int ms);
  // Until the program has switched the terminal to non-canonical input,
  // which it does when it first wants a key: keys typed before would be
  // echoed and edited by the line discipline.
  bool waitForRawInput(int ms);

  // Reads the rest of the output until the program ends (killing it at the
  // deadline) and collects its status. Later calls return the same.
  PtyExit finish();

  // Everything the program wrote so far, as the terminal received it.
  const std::string& output() const { return output_; }
  VtermScreen render() const;

 private:
  int readSome(int ms);  // bytes read, 0 if none came, -1 once the output has ended
  bool reap(bool block_until_deadline);
  int remainingMs() const;

  PtyOptions options_;
  pid_t pid_ = -1;
  int master_ = -1;
  bool output_ended_ = false;
  std::optional<PtyExit> exit_;
  std::string output_;
  std::string error_;
  long long deadline_ms_ = 0;
};

struct PtyResult {
  PtyExit exit;
  std::string output;
  VtermScreen screen;
  std::string error;  // why the program could not be started, if so
};

// Our environment as a user's terminal would give it to the program: no
// drive settings (drive C is the directory it starts in), no preloads, no
// NO_COLOR, and TERM set to a terminal that places the cursor.
std::vector<std::string> TerminalEnvironment();

// Starts the program, types options.input at its times, and waits for the
// end.
PtyResult RunInPty(const PtyOptions& options);

}  // namespace vtest
