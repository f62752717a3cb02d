// The files the command line names, through the system's own services:
// what stands at the name, the verdict given before the run, and what the
// write at the end does, which must agree with it; the temporaries beside
// a file replaced whole, and the mode and owner it keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "os/errors.h"
#include "os/output.h"
#include "os/posix_backend.h"
#include "report/file_write.h"
#include "report/record.h"
#include "tests/support/fault_backend.h"
#include "tests/support/test_backend.h"

namespace {

using os::OutputUse;
using os::OutputWay;

constexpr char kText[] = "new text\n";

// The system's own services, made with or without unnamed files.
class Services {
 public:
  explicit Services(bool unnamed) {
    posix_.unnamed_files = unnamed;
    previous_ = os::InstallBackend(&posix_);
  }
  ~Services() { os::InstallBackend(previous_); }
  os::PosixBackend& posix() { return posix_; }

 private:
  os::PosixBackend posix_;
  os::Backend* previous_;
};

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// What stands at a name: its type, and a link's target or a file's text.
std::string Looks(const vtest::TempDir& dir, const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) return "link to " + std::filesystem::read_symlink(name).string();
  if (S_ISREG(st.st_mode)) return "file " + dir.read(name);
  return "type " + std::to_string(st.st_mode & S_IFMT);
}

// What a use of a name should give: a way, or a refusal in these words.
struct Verdict {
  OutputWay way = OutputWay::kCreate;
  const char* refused = nullptr;
  const char* write_fails = nullptr;  // the reason the write itself meets (a full device)
};
Verdict Way(OutputWay way) { return {way, nullptr, nullptr}; }
Verdict No(const char* reason) { return {OutputWay::kCreate, reason, nullptr}; }

struct Case {
  const char* what;
  // Puts the thing in place and returns the name the option gives; "" to
  // skip the case where the thing cannot be made.
  std::function<std::string()> make;
  Verdict whole, append;
  // The file a whole write lands in, when not the name itself.
  const char* target = nullptr;
};

// Standard output, held in a file for the write.
class CapturedOutput {
 public:
  CapturedOutput() : file_(std::tmpfile()) {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(file_), STDOUT_FILENO);
  }
  std::string Take() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    return vtest::ReadAndClose(file_);
  }

 private:
  std::FILE* file_;
  int saved_;
};

// A reader that has the FIFO open, so that a write to it is taken.
class FifoReader {
 public:
  FifoReader() = default;
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  ~FifoReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  void Open(const std::string& name) { fd_ = ::open(name.c_str(), O_RDONLY | O_NONBLOCK); }
  bool open() const { return fd_ >= 0; }
  std::string Read() {
    char buffer[8192];
    ssize_t n = fd_ >= 0 ? ::read(fd_, buffer, sizeof buffer) : -1;
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
  }

 private:
  int fd_ = -1;
};

void Put(const std::string& name, const std::string& text) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  ASSERT_NE(f, nullptr) << name;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// A character device of the kind /dev holds (1, minor: 3 null, 7 full):
// made here where this process may (root), so that no fault of the code
// under test can put a file in place of the system's own; else the
// system's, which such a process cannot replace. "" when neither opens.
std::string Device(const char* name, unsigned minor) {
  std::string path = name;
  if (::mknod(name, S_IFCHR | 0666, makedev(1, minor)) != 0) path = std::string("/dev/") + name;
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) return "";
  ::close(fd);
  return path;
}

report::RunRecord SomeRun() {
  report::RunRecord run;
  run.version = "1.1.0";
  return run;
}

// One case and use, in its own directory: the verdict, then the write,
// which must agree with it and leave what it refused as it was.
void Judge(const vtest::TempDir& dir, const Case& c, OutputUse use, FifoReader& reader) {
  const bool whole = use == OutputUse::kWhole;
  const Verdict& want = whole ? c.whole : c.append;
  std::string name = c.make();
  if (name.empty()) return;
  SCOPED_TRACE(std::string(c.what) + (whole ? ", whole" : ", appended"));
  const std::string file = c.target ? c.target : name;  // where a regular file's text is
  std::string before = Looks(dir, name);
  std::string old = c.target || before.rfind("file ", 0) == 0 ? dir.read(file) : "";
  std::vector<std::string> names = Names(dir.path());

  os::OutputPlan plan;
  std::uint16_t rc = os::QueryOutput(name.c_str(), use, &plan);
  if (want.refused) {
    EXPECT_NE(rc, os::kNoError);
    EXPECT_STREQ(os::ErrorReason(rc), want.refused);
  } else {
    ASSERT_EQ(rc, os::kNoError) << os::ErrorReason(rc);
    EXPECT_EQ(plan.way, want.way);
  }

  char why[600] = "";
  std::optional<CapturedOutput> out;
  if (name == os::kStandardOutputName) out.emplace();
  std::uint16_t wrote = whole ? report::ReplaceWithText(name.c_str(), kText, why, sizeof why)
                              : report::AppendRecord(name.c_str(), SomeRun(), why, sizeof why);
  std::string captured = out ? out->Take() : "";
  if (const char* fails = want.refused ? want.refused : want.write_fails) {
    EXPECT_NE(wrote, os::kNoError);
    EXPECT_EQ(std::string(why), name + ": " + fails) << "the same words before the run and at its end";
  } else {
    EXPECT_EQ(wrote, os::kNoError) << why;
  }

  const std::string written = whole ? kText : report::RecordJson(SomeRun()) + "\n";
  if (want.refused) {
    EXPECT_EQ(Looks(dir, name), before) << "left as it was";
  } else if (want.way == OutputWay::kStandardOutput) {
    EXPECT_EQ(captured, written);
  } else if (want.way == OutputWay::kStream) {
    if (reader.open()) {
      EXPECT_EQ(reader.Read(), written) << "the FIFO's reader gets the line";
    }
  } else {
    EXPECT_EQ(dir.read(file), (whole ? "" : old) + written);
    if (c.target) {
      EXPECT_EQ(Looks(dir, name), before) << "the link is kept";
    }
  }
  if (before == "missing" && !want.refused && !out) names.push_back(name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Names(dir.path()), names) << "nothing left beside";
}

// Every kind of thing at the name, for a whole write (--metrics, --svg)
// and an appended one (--json), with unnamed temporaries and without.
TEST(OutputFile, WhatStandsAtTheNameIsJudgedOnceAndWrittenSo) {
  constexpr std::size_t kLongestName = 255;  // what every Linux file system takes
  const std::string long_name(kLongestName - 12, 'n');
  const char* kCharacter = "a character device: only a regular file is replaced";
  FifoReader* reader = nullptr;
  const Case cases[] = {
      {"nothing", [] { return std::string("out"); }, Way(OutputWay::kCreate), Way(OutputWay::kAppend)},
      {"a file",
       [] {
         Put("out", "old\n");
         return std::string("out");
       },
       Way(OutputWay::kReplace), Way(OutputWay::kAppend)},
      {"a link to a file elsewhere",
       [] {
         ::mkdir("keep", 0755);
         Put("keep/file", "old\n");
         ::symlink("keep/file", "out");
         return std::string("out");
       },
       Way(OutputWay::kReplace), Way(OutputWay::kAppend), "keep/file"},
      {"a link to that link",
       [] {
         ::mkdir("keep", 0755);
         Put("keep/file", "old\n");
         ::symlink("file", "keep/link");
         ::symlink("keep/link", "out");
         return std::string("out");
       },
       Way(OutputWay::kReplace), Way(OutputWay::kAppend), "keep/file"},
      {"a link to nothing",
       [] {
         ::symlink("nowhere", "out");
         return std::string("out");
       },
       No("a link to nothing, not followed"), No("a link to nothing, not followed")},
      {"a directory",
       [] {
         ::mkdir("out", 0755);
         return std::string("out");
       },
       No("Is a directory"), No("Is a directory")},
      {"a FIFO with a reader",
       [&reader] {
         ::mkfifo("out", 0644);
         reader->Open("out");
         return std::string("out");
       },
       No("a FIFO: only a regular file is replaced"), Way(OutputWay::kStream)},
      {"a link to a null device",
       [] {
         std::string null = Device("null", 3);
         return null.empty() || ::symlink(null.c_str(), "out") != 0 ? "" : std::string("out");
       },
       No(kCharacter), Way(OutputWay::kStream)},
      {"a full device",
       [] { return Device("full", 7); },
       No(kCharacter),
       {OutputWay::kStream, nullptr, "No space left on device"}},
      {"a socket",
       [] {
         int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un at{};
         at.sun_family = AF_UNIX;
         std::snprintf(at.sun_path, sizeof at.sun_path, "out");
         EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
         ::close(s);
         return std::string("out");
       },
       No("a socket: only a regular file is replaced"),
       No("a socket: only a regular file, a FIFO or a character device is written")},
      {"a block device (made where this process may)",
       [] { return ::mknod("out", S_IFBLK | 0600, makedev(7, 200)) == 0 ? std::string("out") : ""; },
       No("a block device: only a regular file is replaced"),
       No("a block device: only a regular file, a FIFO or a character device is written")},
      {"a name too long with its temporary's ending", [&long_name] { return long_name; },
       No("File name too long"), Way(OutputWay::kAppend)},
      {"-", [] { return std::string("-"); }, Way(OutputWay::kStandardOutput),
       Way(OutputWay::kStandardOutput)},
      {"a name ending in /", [] { return std::string("out/"); }, No("No such file or directory"),
       No("No such file or directory")},
  };
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
    for (const Case& c : cases)
      for (OutputUse use : {OutputUse::kWhole, OutputUse::kAppend}) {
        vtest::TempDir dir;
        Services services(unnamed);
        FifoReader fifo;
        reader = &fifo;
        Judge(dir, c, use, fifo);
      }
  }
}

// A replaced file keeps its mode whatever the umask (a node exporter of
// its own user still reads it), and its owner where this process may give
// it; a new one gets 0644 less the umask.
TEST(OutputFile, AReplacedFileKeepsItsModeAndOwnerANewOneTakesTheUmask) {
  const bool root = ::geteuid() == 0;
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
    vtest::TempDir dir;
    Services services(unnamed);
    ::mkdir("keep", 0755);
    Put("kept.prom", "old\n");
    Put("keep/target.prom", "old\n");
    ::symlink("keep/target.prom", "link.prom");
    ASSERT_EQ(::chmod("kept.prom", 0644), 0);
    ASSERT_EQ(::chmod("keep/target.prom", 0604), 0);
    if (root) {
      ASSERT_EQ(::chown("kept.prom", 65534, 65534), 0);
    }
    mode_t umask = ::umask(077);
    char why[300];
    for (const char* name : {"kept.prom", "link.prom", "new.prom"})
      EXPECT_EQ(report::ReplaceWithText(name, kText, why, sizeof why), os::kNoError) << why;
    ::umask(002);
    EXPECT_EQ(report::ReplaceWithText("new-002.prom", kText, why, sizeof why), os::kNoError) << why;
    ::umask(umask);
    struct Want {
      const char* file;
      mode_t mode;
      uid_t user;
    };
    for (const Want& w :
         {Want{"kept.prom", 0644, root ? 65534u : ::geteuid()}, Want{"keep/target.prom", 0604, ::geteuid()},
          Want{"new.prom", 0600, ::geteuid()}, Want{"new-002.prom", 0644, ::geteuid()}}) {
      struct stat st {};
      ASSERT_EQ(::stat(w.file, &st), 0) << w.file;
      EXPECT_EQ(st.st_mode & 07777, w.mode) << w.file;
      EXPECT_EQ(st.st_uid, w.user) << w.file;
      EXPECT_EQ(dir.read(w.file), kText) << w.file;
    }
  }
}

// Temporaries that killed runs of this user left beside the file are
// removed once their process is gone; others' (another user's, a live
// process's, older names, another file's) are left, and however many
// there are, none stops the write.
TEST(OutputFile, TemporariesOfKilledRunsAreRemovedAndNoneStopsTheWrite) {
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = "out." + std::to_string(gone) + ".";
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
    vtest::TempDir dir;
    Services services(unnamed);
    std::vector<std::string> removed, kept;
    for (const char* bits : {"000000000000", "0123456789ab", "ffffffffffff"})
      removed.push_back(dead + bits + ".tmp");
    for (int n = 1; n <= 16; ++n) kept.push_back("out." + std::to_string(n) + ".tmp");
    kept.push_back("out.1.0123456789ab.tmp");  // process 1 is alive
    kept.push_back("other." + std::to_string(gone) + ".0123456789ab.tmp");
    kept.push_back(dead + "0123456789ab.tmp.old");
    for (const std::string& name : removed) Put(name, "left by a killed run\n");
    for (const std::string& name : kept) Put(name, "not ours to remove\n");
    if (vtest::CanRunAsNobody()) {
      ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
      std::string nobodys = dead + "aaaaaaaaaaaa.tmp";
      ASSERT_EQ(vtest::AsNobody("printf x > " + nobodys), 0);
      kept.push_back(nobodys);
    }
    char why[300];
    ASSERT_EQ(report::ReplaceWithText("out", kText, why, sizeof why), os::kNoError) << why;
    EXPECT_EQ(dir.read("out"), kText);
    kept.push_back("out");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(dir.path()), kept);
  }
}

// A whole write that fails at any of its calls leaves the old file as it
// was and nothing beside it, and says the file the user named.
TEST(OutputFile, AFailedWholeWriteLeavesTheOldFileAndNothingBeside) {
  using vtest::Call;
  for (bool unnamed : {true, false})
    for (Call call : {Call::kQueryOutput, Call::kOpenOutput, Call::kWrite, Call::kCloseOutput}) {
      SCOPED_TRACE(std::string(unnamed ? "unnamed: " : "named: ") + vtest::CallName(call));
      vtest::TempDir dir;
      Services services(unnamed);
      vtest::FaultBackend faults(services.posix());
      vtest::Fault f;
      f.call = call;
      f.file = "out";
      f.error = ENOSPC;
      faults.fail(f);
      Put("out", "old\n");
      char why[300];
      EXPECT_EQ(report::ReplaceWithText("out", kText, why, sizeof why), os::ERROR_DISK_FULL);
      EXPECT_EQ(faults.hits(), 1);
      EXPECT_STREQ(why, "out: No space left on device");
      EXPECT_EQ(dir.read("out"), "old\n");
      EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out"});
    }
}

// In a sticky world-writable directory (such as /tmp) what another user
// put at the name is neither followed nor written, for either use; a link
// of this user's own is. This process (root) runs, nobody plants.
TEST(OutputFile, InASharedDirectoryAnotherUsersThingsAreRefused) {
  if (!vtest::CanRunAsNobody()) GTEST_SKIP() << "needs root, and setpriv to plant files as nobody";
  const Case cases[] = {
      {"nobody's link",
       [] {
         EXPECT_EQ(vtest::AsNobody("ln -s keep/file out"), 0);
         return std::string("out");
       },
       No("a link made by another user, not followed"), No("a link made by another user, not followed")},
      {"nobody's file",
       [] {
         EXPECT_EQ(vtest::AsNobody("printf old > out"), 0);
         return std::string("out");
       },
       No("a file of another user, not replaced"), No("a file of another user, not written")},
      {"nobody's FIFO",
       [] {
         EXPECT_EQ(vtest::AsNobody("mkfifo out"), 0);
         return std::string("out");
       },
       No("a FIFO: only a regular file is replaced"), No("a file of another user, not written")},
      {"our own link",
       [] {
         ::symlink("keep/file", "out");
         return std::string("out");
       },
       Way(OutputWay::kReplace), Way(OutputWay::kAppend), "keep/file"},
      {"nothing", [] { return std::string("out"); }, Way(OutputWay::kCreate), Way(OutputWay::kAppend)},
  };
  FifoReader none;
  for (bool unnamed : {true, false})
    for (const Case& c : cases)
      for (OutputUse use : {OutputUse::kWhole, OutputUse::kAppend}) {
        SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
        vtest::TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        ::mkdir("keep", 0755);
        Put("keep/file", "old\n");
        Services services(unnamed);
        Judge(dir, c, use, none);
      }
}

}  // namespace
