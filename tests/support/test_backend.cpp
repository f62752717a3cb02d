/*
 * Runs the program against recorded output and scripted input: standard output is appended to a
 * string, keys and main-thread times come from queues, and writes to other handles go on to
 * ForwardingBackend. One mutex guards the screen, the scripted times and the keys, while the
 * worker time and the nanosecond clock are atomics. The free functions and TempDir prepare
 * directories and find out what this user and machine allow. TempDir moves the whole process, so
 * nested ones must be destroyed in reverse order: each goes back to the directory it was made in.
 */
#include "tests/support/test_backend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/console_words.h"

namespace vtest {

TestBackend::TestBackend() : main_(std::this_thread::get_id()) {}

std::string TestBackend::screen() const {
  std::lock_guard<std::mutex> g(mu_);
  return screen_;
}

void TestBackend::clearScreen() {
  std::lock_guard<std::mutex> g(mu_);
  screen_.clear();
}

void TestBackend::scriptMainClock(std::vector<std::uint32_t> values) {
  std::lock_guard<std::mutex> g(mu_);
  clock_.assign(values.begin(), values.end());
}

void TestBackend::scriptKeys(std::vector<std::uint16_t> keys) {
  std::lock_guard<std::mutex> g(mu_);
  keys_.assign(keys.begin(), keys.end());
}

std::uint16_t TestBackend::DosWrite(os::FileHandle h, const void* b, std::uint16_t n, std::uint16_t* a) {
  if (h != os::kStdout) return ForwardingBackend::DosWrite(h, b, n, a);
  std::lock_guard<std::mutex> g(mu_);
  // The whole block counts as written, so the program sees no short write on the screen.
  screen_.append(static_cast<const char*>(b), n);
  *a = n;
  return os::kNoError;
}

// The recorded screen is a file, whatever the test's own output is.
std::uint16_t TestBackend::DosQHandType(os::FileHandle h, std::uint16_t* type, std::uint16_t* attribute) {
  if (h != os::kStdout) return ForwardingBackend::DosQHandType(h, type, attribute);
  *type = os::HANDTYPE_FILE;
  *attribute = 0;
  return os::kNoError;
}

std::uint16_t TestBackend::KbdCharIn(os::KBDKEYINFO* key, std::uint16_t, std::uint16_t) {
  std::uint16_t word = kEsc;
  {
    std::lock_guard<std::mutex> g(mu_);
    if (!keys_.empty()) {
      word = keys_.front();
      keys_.pop_front();
    } else {
      ADD_FAILURE() << "the run asked for more keys than the test scripted";
    }
  }
  // The low byte is the character and the high byte the scan code: 0x1C0D gives chChar 0x0D and
  // chScan 0x1C.
  key->chChar = static_cast<std::uint8_t>(word & 0xFF);
  key->chScan = static_cast<std::uint8_t>(word >> 8);
  return os::kNoError;
}

// Unlike a real exit this returns to its caller; ending the process would end the test program
// too.
void TestBackend::DosExit(std::uint16_t action, std::uint16_t code) {
  ADD_FAILURE() << "the run called DosExit(" << action << ", " << code << ") in-process";
}

std::uint32_t TestBackend::stamp(std::uint64_t* nanos) {
  // The step is loaded once and used twice. fetch_add returns the value before the addition, so
  // with a step of 5 from 0 the readings are 5, 10, 15, and two threads do not share one.
  if (std::uint64_t step = nanos_step.load()) {
    *nanos = nanos_now.fetch_add(step) + step;
    return os::MsecsOfNanos(*nanos);
  }
  return Backend::stamp(nanos);
}

std::uint32_t TestBackend::msecs() {
  if (nanos_step.load() != 0) {
    std::uint64_t nanos = 0;
    return stamp(&nanos);
  }
  // Other threads leave the queue alone, so their timing cannot shift the script. With {1000,
  // 3500} the main thread reads 1000, 3500, 3500.
  if (std::this_thread::get_id() != main_) return worker_msecs.load();
  std::lock_guard<std::mutex> g(mu_);
  if (!clock_.empty()) {
    last_ = clock_.front();
    clock_.pop_front();
  }
  return last_;
}

namespace {

// An empty TMPDIR counts as unset; otherwise the directory would be made in the root.
std::string DefaultBase() {
  const char* base = std::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

}  // namespace

TempDir::TempDir() : TempDir(DefaultBase()) {}

TempDir::TempDir(const std::string& base) {
  char buf[4096];
  previous_ = getcwd(buf, sizeof buf) ? buf : ".";
  std::string tmpl = base + "/vorla-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable copy with its own
  // terminator.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) std::abort();
  path_ = name.data();
  // Going on after a failure would let the test write into the directory it was started from.
  if (chdir(path_.c_str()) != 0) std::abort();
}

TempDir::~TempDir() {
  // The process leaves the directory before removing it. The error code keeps remove_all from
  // throwing out of a destructor.
  if (chdir(previous_.c_str()) != 0) std::abort();
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TempDir::exists(const std::string& name) const {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat((path_ + "/" + name).c_str(), &st) == 0;
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ + "/" + name, std::ios::binary);
  out << bytes;
}

std::string ReadAndClose(std::FILE* f) {
  std::string s;
  // After writing, the position is at the end, and C requires repositioning between a write and a
  // read.
  std::rewind(f);
  char b[4096];
  for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) s.append(b, n);
  std::fclose(f);
  return s;
}

namespace {
constexpr char kAsNobody[] = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
}  // namespace

bool CanRunAsNobody() {
  // Running "true" shows that setpriv is installed and may change the user; a process that is not
  // root does not try.
  return geteuid() == 0 && std::system((std::string(kAsNobody) + "true").c_str()) == 0;
}

int AsNobody(const std::string& command) {
  // The command is put in single quotes, so it must contain none itself.
  std::string line = std::string(kAsNobody) + "sh -c '" + command + "'";
  return std::system(line.c_str());
}

bool Writable(const std::string& dir) {
  std::string name = dir + "/.vorla-writable-XXXXXX";
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(name.c_str());
  return true;
}

bool Executable(const char* path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::file_status st = fs::status(path, error);
  constexpr fs::perms kRun = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  return !error && fs::is_regular_file(st) && (st.permissions() & kRun) != fs::perms::none;
}

// Judged apart from the program: by coreutils' name of the file system.
bool InMemory(const std::string& dir) {
  std::string quoted = "'";
  // A quote closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
  for (char c : dir) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  std::FILE* p = ::popen(("stat -f -c %T " + quoted + " 2>/dev/null").c_str(), "r");
  if (!p) return false;
  char type[64] = {};
  bool read = std::fgets(type, sizeof type, p) != nullptr;
  ::pclose(p);
  std::string fs = read ? std::string(type) : "";
  // fgets keeps the newline, so the names are compared with it. If stat fails, the text is empty
  // and the answer is false.
  return fs == "tmpfs\n" || fs == "ramfs\n";
}

std::string MemoryDirectory() {
  const std::string shm = "/dev/shm";
  return InMemory(shm) && Writable(shm) ? shm : "";
}

}  // namespace vtest
