// The built program run without a keyboard: --batch with no terminal and
// no standard input, --rounds, --quiet; and --drive and --describe given
// to a run typed in a pseudo-terminal. A run given its inputs writes the
// report and the record that a run typed in writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/pty_run.h"
#include "tests/support/test_backend.h"

namespace {

const std::string kProgram = VORLA_BINARY;
constexpr int kWaitMs = 60000;  // a bound for a hung program, not a measurement

struct Ran {
  int code = -1;
  std::string out, err;
};

// Runs the program in dir with no terminal (a session of its own) and
// nothing on standard input; env is put before it ("NAME=value ...").
Ran RunBatch(const vtest::TempDir& dir, const std::string& sub, const std::string& args,
             const std::string& env = "") {
  std::string at = dir.path() + "/" + sub;
  std::string command = "cd '" + at + "' && env " + env + " setsid -w timeout -s KILL 300 " + kProgram + " " +
                        args + " </dev/null >../.out 2>../.err";
  int status = std::system(command.c_str());
  Ran r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = dir.read(".out");
  r.err = dir.read(".err");
  return r;
}

// The reports of a VORLA.LOG, split at the separators.
// Whether text has the closing line of a figure's spread over the rounds:
// its median, or "not rated" where no round defined it; over fewer rounds
// ("4 of 5 rounds") where some round did not.
bool HasSpreadLine(const std::string& text, const std::string& figure, int rounds) {
  const std::string all = std::to_string(rounds) + " rounds: ";
  for (std::size_t at = text.find(figure + ", "); at != std::string::npos;
       at = text.find(figure + ", ", at + 1)) {
    std::string rest = text.substr(at + figure.size() + 2);
    std::size_t digits = rest.find_first_not_of("0123456789");
    if (digits != 0 && digits != std::string::npos && rest.compare(digits, 4, " of ") == 0)
      rest.erase(0, digits + 4);
    if (rest.rfind(all, 0) != 0) continue;
    rest.erase(0, all.size());
    if (rest.rfind("median ", 0) == 0 || rest.rfind("not rated", 0) == 0) return true;
  }
  return false;
}

std::vector<std::string> Reports(const std::string& log) {
  const std::string separator = std::string(80, '-') + "\r\n";
  std::vector<std::string> reports;
  std::size_t start = 0;
  for (std::size_t at; (at = log.find(separator, start)) != std::string::npos; start = at + separator.size())
    reports.push_back(log.substr(start, at - start));
  if (start < log.size()) reports.push_back(log.substr(start));
  return reports;
}

// A report with what differs from one run to the next (the date and time,
// the figures, the times) as "#"; everything else byte for byte.
std::string Masked(const std::string& report) {
  const std::string heads[] = {"Date: ",
                               "CPU Performance (relative to 8 MHz 80286): ",
                               "Disk Subsystem Performance (relative to type 1): ",
                               "1         3,000    ",
                               "10        2,000    ",
                               "100       1,000    ",
                               "1,000     300      ",
                               "10,000    100      "};
  std::istringstream in(report);
  std::string masked;
  for (std::string line; std::getline(in, line, '\n');) {
    for (const std::string& head : heads)
      if (line.rfind(head, 0) == 0 && line.size() > head.size()) line = head + "#\r";
    masked += line + "\n";
  }
  return masked;
}

// A record with what differs from one run to the next left out: every
// number, the start and end, the figures as shown.
nlohmann::json Shape(nlohmann::json j) {
  if (j.is_number()) return 0;
  if (j.is_object()) {
    for (const char* varying : {"start", "end", "shown"})
      if (j.contains(varying) && j[varying].is_string()) j[varying] = "";
    // A loaded machine may leave a figure unrated (its loop took longer
    // than the tests' share): the record has the same keys all the same.
    if (j.contains("figure") && j["figure"].is_null()) j["figure"] = 0;
  }
  if (j.is_structured())
    for (auto& item : j) item = Shape(item);
  return j;
}

std::vector<nlohmann::json> Records(const std::string& text) {
  std::vector<nlohmann::json> records;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) records.push_back(nlohmann::json::parse(line));
  return records;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

TEST(Batch, FiveRoundsWithNoTerminalAndNoInputEachARunOfItsOwn) {
  vtest::TempDir dir;
  ASSERT_EQ(::mkdir("here", 0755), 0);
  ASSERT_EQ(::mkdir("disk", 0755), 0);
  Ran r = RunBatch(dir, "here",
                   "--batch --drive=../disk '--describe=Test System=Rack 12, node 3' "
                   "'--describe=remarks 3=f\xc3\xbcr N\xc2\xba 5' --json=run.json --rounds=5");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "") << "standard error is no terminal: no progress";
  std::vector<std::string> reports = Reports(dir.read("here/VORLA.LOG"));
  ASSERT_EQ(reports.size(), 5u);
  EXPECT_NE(reports[4].find("Test System: Rack 12, node 3" + std::string(23, ' ') + "   Drive: C\r\n"),
            std::string::npos)
      << reports[4];
  EXPECT_NE(reports[4].find("\r\nf\x81r N\xa7 5" + std::string(43, ' ') + "\r\nCPU"), std::string::npos)
      << "typed as the form takes it: code page 437";
  std::vector<nlohmann::json> records = Records(dir.read("here/run.json"));
  ASSERT_EQ(records.size(), 5u);
  for (const nlohmann::json& record : records) {
    EXPECT_EQ(record["status"], "complete");
    EXPECT_EQ(record["fields"][0], "Rack 12, node 3");
    EXPECT_EQ(record["drive"]["path"], std::filesystem::canonical(dir.path() + "/disk").string());
  }
  // The lines: each round, what it tested, its results, where they went;
  // then the spread of the five.
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "no screen";
  EXPECT_EQ(Count(r.out, "\nStatus: complete\n"), 5u) << r.out;
  for (const char* part :
       {"Round 1 of 5\nDrive C: ", "\nFile system: ", "\nDevice: ",
        "\nMode: cached writes and reads (the file cache)\n",
        "CPU Speed (relative to 8 MHz 80286):", "Rec Size  Records  msec     Rec Size", "\n10,000    100    ",
        "Disk Subsystem Speed (relative to type 1):", "\nexact: CPU ", "the digits that fit)\n",
        "\nReport: VORLA.LOG (appended)\nRecord: run.json (appended)\nRound 5 of 5\n"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  // A round on a loaded machine may leave an exact figure undefined (its
  // loop took longer than the tests); the spread then says over how many.
  for (const char* figure : {"CPU", "disk"})
    EXPECT_TRUE(HasSpreadLine(r.out, figure, 5)) << figure << "\n" << r.out;
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path() + "/disk"), std::filesystem::directory_iterator())
      << "no test file left";
}

// In a terminal of any type: no screen, no key read, the lines with the
// bytes of a path escaped, and the progress drawn over itself on standard
// error and gone at the end.
TEST(Batch, InATerminalNoScreenAndTheLinesEscaped) {
  vtest::TempDir dir;
  const std::string odd = "disk\x1b[31m";
  ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
  vtest::PtyOptions o;
  o.program = kProgram;
  o.dir = dir.path();
  o.env = vtest::TerminalEnvironment();
  o.env->push_back("TERM=dumb");
  o.args = {"--batch", "--drive=" + odd};
  o.timeout_ms = kWaitMs;
  vtest::PtyResult r = vtest::RunInPty(o);
  ASSERT_EQ(r.error, "");
  ASSERT_TRUE(r.exit.exited && r.exit.code == 0) << vtest::Describe(r.exit) << r.output;
  EXPECT_EQ(r.output.find("\x1b[2J"), std::string::npos) << "no screen";
  EXPECT_EQ(r.output.find("\x1b[31m"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("/disk\\033[31m\r\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\r\x1b[Kthe disk tests"), std::string::npos) << r.output;
  std::string shown;
  for (int row = 1; row <= r.screen.rows(); ++row) shown += r.screen.row(row) + "\n";
  EXPECT_NE(shown.find("Status: complete"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("the disk tests"), std::string::npos) << "the progress is cleared\n" << shown;
}

// A drive that is not ready ends the start before anything is written; a
// drive whose tests fail ends the rounds with the first; --quiet says the
// failure all the same, and nothing at all when all went well.
TEST(Batch, AFailureEndsTheRoundsAndIsSaidQuietOrNot) {
  vtest::TempDir dir;
  ASSERT_EQ(::mkdir("here", 0755), 0);
  ASSERT_EQ(::mkdir("disk", 0755), 0);
  // A test file that cannot be removed: its test fails, root or not.
  ASSERT_EQ(::mkdir("disk/VORLA003.TMP", 0755), 0);
  dir.write("disk/VORLA003.TMP/kept", "");
  const std::string kept =
      "vorla: VORLA003.TMP: create failed: an earlier file cannot be removed: Is a\n  directory\n";
  const struct {
    std::string args;
    int code;
    std::string err;
    std::size_t reports;
  } cases[] = {
      {"--drive=../missing", 1, "vorla: drive C: ../missing: No such file or directory\n", 0},
      {"--drive=q", 1, "vorla: drive q: VORLA_DRIVE_Q is not set\n", 0},
      {"--drive=../disk", 1, kept, 1},
      {"--quiet --drive=../disk", 1, kept, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ::unlink("here/VORLA.LOG");
    ::unlink("here/run.json");
    Ran r = RunBatch(dir, "here", "--batch --rounds=5 --json=run.json " + c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.err, c.err);
    std::vector<std::string> reports = Reports(dir.read("here/VORLA.LOG"));
    EXPECT_EQ(reports.size(), c.reports);
    EXPECT_EQ(Records(dir.read("here/run.json")).size(), c.reports);
    if (c.reports > 0) {
      bool quiet = c.args.find("--quiet") != std::string::npos;
      EXPECT_EQ(r.out.empty(), quiet) << r.out;
      if (!quiet) {
        EXPECT_NE(r.out.find("\nStatus: failed\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Round 2"), std::string::npos) << "the rounds ended";
      }
    }
  }
  std::filesystem::remove_all("disk/VORLA003.TMP");
  ::unlink("here/VORLA.LOG");
  Ran quiet = RunBatch(dir, "here", "--batch --quiet --rounds=2 --drive=../disk --json=run.json");
  EXPECT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(Reports(dir.read("here/VORLA.LOG")).size(), 2u);
}

// The same inputs typed in, given to a run in a terminal (which shows them
// in the prompt and the form and runs a second round by itself), and given
// to a batch run: the same reports and records, the varying parts aside.
TEST(Batch, GivenInputsWriteTheReportAndRecordOfARunTypedIn) {
  vtest::TempDir dir;
  for (const char* sub : {"typed", "given", "batch", "disk"}) ASSERT_EQ(::mkdir(sub, 0755), 0);
  const std::string disk = dir.path() + "/disk";
  vtest::PtyOptions o;
  o.program = kProgram;
  o.env = vtest::TerminalEnvironment();
  o.env->push_back("VORLA_DRIVE_D=" + disk);
  o.timeout_ms = 4 * kWaitMs;

  o.dir = dir.path() + "/typed";
  o.args = {"--json=run.json"};
  {
    vtest::PtySession typed(o);
    ASSERT_TRUE(typed.started()) << typed.error();
    ASSERT_TRUE(typed.waitForRawInput(kWaitMs)) << typed.output();
    typed.send(
        "\x7f"
        "d\r");
    ASSERT_TRUE(typed.waitForText("OS/2", kWaitMs)) << typed.output();
    typed.send(
        "Rack 12, node 3\r\rACME \xc3\xbc"
        "ber\r\x1b");
    vtest::PtyExit exit = typed.finish();
    ASSERT_TRUE(exit.exited && exit.code == 0) << vtest::Describe(exit) << typed.output();
  }

  const std::string given =
      "--drive=d '--describe=test system=Rack 12, node 3' "
      "'--describe=controller type=ACME \xc3\xbc"
      "ber' --json=run.json";
  o.dir = dir.path() + "/given";
  o.args = {"--drive=d", "--describe=test system=Rack 12, node 3",
            "--describe=controller type=ACME \xc3\xbc"
            "ber",
            "--json=run.json", "--rounds=2"};
  {
    vtest::PtySession run(o);
    ASSERT_TRUE(run.started()) << run.error();
    ASSERT_TRUE(run.waitForRawInput(kWaitMs)) << run.output();
    // The given texts are drawn after the terminal is set up: wait for the
    // last of them, not for a moment.
    ASSERT_TRUE(
        run.waitForText("ACME \xc3\xbc"
                        "ber",
                        kWaitMs))
        << run.output();
    vtest::VtermScreen screen = run.render();
    EXPECT_EQ(screen.text(11, 56), "d") << "the prompt holds the drive given";
    EXPECT_EQ(screen.text(13, 28, 38), "Rack 12, node 3" + std::string(23, '_'));
    EXPECT_EQ(screen.text(15, 32, 34),
              "ACME \xc3\xbc"
              "ber" +
                  std::string(25, '_'));
    run.send("\r");
    ASSERT_TRUE(run.waitForText("OS/2", kWaitMs)) << run.output();
    run.send("\x1b");
    EXPECT_TRUE(run.waitForText("round 2 of 2", kWaitMs)) << "on row 25 while the round runs";
    vtest::PtyExit exit = run.finish();
    ASSERT_TRUE(exit.exited && exit.code == 0) << vtest::Describe(exit) << run.output();
    screen = run.render();
    std::string bottom = screen.row(23) + "\n" + screen.row(24);
    for (const char* figure : {"CPU", "disk"})
      EXPECT_TRUE(HasSpreadLine(bottom, figure, 2)) << figure << "\n" << bottom;
  }

  Ran batch = RunBatch(dir, "batch", "--batch " + given, "VORLA_DRIVE_D='" + disk + "'");
  ASSERT_EQ(batch.code, 0) << batch.err;

  std::vector<std::string> typed = Reports(dir.read("typed/VORLA.LOG"));
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_NE(typed[0].find("Drive: d\r\n"), std::string::npos) << typed[0];
  std::vector<std::string> reports = Reports(dir.read("given/VORLA.LOG"));
  ASSERT_EQ(reports.size(), 2u);
  for (const std::string& other : Reports(dir.read("batch/VORLA.LOG"))) reports.push_back(other);
  ASSERT_EQ(reports.size(), 3u);
  nlohmann::json shape = Shape(Records(dir.read("typed/run.json")).at(0));
  std::vector<nlohmann::json> records = Records(dir.read("given/run.json"));
  for (const nlohmann::json& other : Records(dir.read("batch/run.json"))) records.push_back(other);
  ASSERT_EQ(records.size(), 3u);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Masked(reports[i]), Masked(typed[0]));
    EXPECT_EQ(Shape(records[i]), shape);
  }
}

}  // namespace
