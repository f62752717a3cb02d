// The screen the console keeps, against a terminal emulator fed the same
// bytes; the colour filter; and the console's writes to standard output:
// repaint, note, a non-blocking output, several writers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/messages.h"
#include "console/output.h"
#include "console/templates.h"
#include "os/console.h"
#include "os/no_colour.h"
#include "os/screen_model.h"
#include "tests/support/test_backend.h"
#include "tests/support/vterm_screen.h"

namespace {

using os::ScreenModel;
using vtest::VtermScreen;

// Feeds the same bytes to the console's ScreenModel and to a terminal emulator, VtermScreen, and
// compares the two. Scenes supplies the bytes in code page 437, partly by running the console
// routines on a test backend through Sent. The model tests feed them whole or cut and check that a
// repaint brings a terminal to the same cells, cursor and colours; the NoColour tests do the like
// for DropColours. The ConsoleScreen tests put a socket or a pipe in place of standard output,
// write through the console, put standard output back and then check what arrived.
std::string Bytes(console::Text t) { return std::string(t.bytes, t.count); }

// The pointer is into the string itself, so it holds while the string lives unchanged.
const unsigned char* Raw(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// What the program's own routines hand to the console for a piece of work.
template <typename F>
std::string Sent(F work) {
  // The backend has to exist before the work starts, as it is what catches the output.
  vtest::TestBackend backend;
  work();
  return backend.screen();
}

std::string Utf8(const std::string& cp437) {
  // ConsoleMaxOut gives the room the conversion may need, and the string is then cut to what was
  // used: the one byte 0xCE, for example, becomes three in UTF-8.
  std::string out(os::ConsoleMaxOut(cp437.size()), '\0');
  out.resize(os::ConsoleConvert(Raw(cp437), cp437.size(), out.data()));
  return out;
}

std::string Repaint(const ScreenModel& model) {
  // Sized for the largest repaint, then cut to the length returned; the "motley" scene is the one
  // that comes near that limit.
  std::string out(ScreenModel::kRepaintMax, '\0');
  out.resize(model.Repaint(out.data()));
  return out;
}

// What a shell may leave on the terminal while the run is stopped.
const std::string kShellJunk = "\x1b[2J\x1b[H\x1b[1;35;42m$ jobs\r\n[1]+ Stopped vorla\r\n\x1b[7;9H";

struct Scene {
  // The pieces stay apart because the console tests expect one write to the terminal for each of
  // them.
  const char* name;
  std::vector<std::string> writes;  // code page 437, one string per SENDIT
};

std::vector<Scene> Scenes() {
  using namespace console;
  const std::string bg = Bytes(MSG01A()), form = Bytes(MSG10A()), erase = Bytes(MSG11A()),
                    results = Bytes(MSG05A());
  // The header and a form field: colours, cursor moves, blanked fields
  // with BS, the bell.
  std::string header = Sent([] {
    SENDIT(MSG03A);
    SHOWLJ(5, 2, 0x0A13);
    SENDIT(MSG12A);
    SHOWLJ(3, 2, kAtCursor);
    SENDIT(MSG19A);
    SHOWLJ(7, 3, kAtCursor);
    SENDIT(MSG17A);
    SETCRS(0x0C1B);
    SENDIT("Quantum", 7);
  });
  // The workers' times, each update whole, and the figures.
  std::string times = Sent([] {
    SENDIT(MSG03A);
    SHOWLJ(12, 7, 0x0A38);
    // A position has its row in the high byte and its column in the low one, so adding 0x100 goes
    // one row down: 0x0D00 to 0x1100 is five rows, with 0x20 and 0x3A as the two columns.
    for (std::uint16_t row = 0x0D00; row <= 0x1100; row += 0x100) {
      SENDIT(MSG07A);
      // The shifts just make numbers that differ between rows and columns: the first row shows 208
      // and 52, the last 272 and 68.
      SHOWRJ(row >> 4, 6, static_cast<std::uint16_t>(row | 0x20));
      SENDIT(MSG07A);
      SHOWRJ(row >> 6, 6, static_cast<std::uint16_t>(row | 0x3A));
    }
  });
  std::string end = Sent([] {
    SENDIT(MSG04A);
    SETCRS(0x1800);
    SENDIT("VORLA.LOG: Permission denied", 28);
    SETCRS(0x1700);
    SENDIT(MSG04A);
  });
  // In the wrapping line, "last r" fills columns 75 to 80 of row 25; the o then wraps and scrolls
  // the screen, w and 0xCE follow it, and after two BS the ! replaces the w.
  std::string edges =
      "\x1b[0;40;37m\x1b[2J"
      "\x1b[5;9Hunpadded\x1b[Hhome\x1b[;7Hseven"           // digits without zeros, absent ones
      "\x1b[?25l\x1b[3;3H\x1b[22;39;49mplain\a\x1b[4mx"    // tolerated, ignored
      "\x1b[1;31m\x1b[25;75Hlast row\xCE\b\b!"             // wraps and scrolls, BS
      "\x1b[20;79H\x1b[44mab\bc\x1b[12;80Hz\b\by"          // BS from the wrap position
      "\x1b[0;32m\x1b[15;1Hfifteen text\x1b[15;10H\x1b[K"  // erasing parts of the screen
      "\x1b[16;1Hsixteen text\x1b[16;5H\x1b[1K\x1b[17;1Hseventeen\x1b[17;3H\x1b[2K"
      "\x1b[2;5H\x1b[1J\x1b[22;40H\x1b[J"
      "\r\n\x1b[33;46;1m";
  // Every cell in colours of its own, in the longest glyphs: the most a
  // repaint can be.
  std::string motley = "\x1b[2J\x1b[H";
  // 1,999 cells, one fewer than the screen has, so the last corner is never written and no wrap or
  // scroll can follow.
  for (int i = 0; i < 25 * 80 - 1; ++i) {
    // The beginnings lack their last digit, which i % 8 adds: i = 0 gives "\x1b[0;30m" and i = 5
    // gives "\x1b[1;45m". They set the foreground or the background, with and without a reset or
    // bold.
    const char* sgr[] = {"\x1b[0;3", "\x1b[1;4", "\x1b[0m\x1b[4", "\x1b[3"};
    motley += sgr[i % 4] + std::to_string(i % 8) + "m" + (i % 3 ? "\xCE" : "\xDB");
  }
  // The scenes from background to end follow a run, each built from the same pieces in the order
  // they are drawn. In "message" the escapes are split from the 7 and the 8, which would otherwise
  // be read as further hexadecimal digits, and the d after them must land in the field at the
  // restored cursor.
  return {
      {"background", {bg}},
      {"motley", {motley}},
      {"form", {bg, form, header}},
      {"results", {bg, form, header, erase, results, times}},
      {"end", {bg, form, erase, results, times, end}},
      {"edges", {edges}},
      // A message on row 25 between a save and a restore of the cursor
      // and its colours, in the middle of a field being typed.
      {"message",
       {bg, form, header,
        "\x1b"
        "7\x1b[25;01H\x1b[0mdrive q: VORLA_DRIVE_Q is not set\x1b"
        "8",
        "d"}},
      {"white on black", {"\x1b[0;37;40m\x1b[2J\x1b[10;10H\x1b[0;30;47m box \x1b[0;37;40m"}},
  };
}

Scene Named(const std::string& name) {
  for (Scene& s : Scenes())
    if (s.name == name) return s;
  // A wrong name is reported and gives an empty scene, so the calling test goes on to fail rather
  // than crash.
  ADD_FAILURE() << "no scene " << name;
  return {};
}

std::string Joined(const Scene& s) {
  std::string all;
  for (const std::string& w : s.writes) all += w;
  return all;
}

TEST(ScreenModel, RepaintGivesTheTerminalTheSameScreenAndState) {
  for (const Scene& scene : Scenes()) {
    SCOPED_TRACE(scene.name);
    ScreenModel model;
    VtermScreen shown;
    for (const std::string& w : scene.writes) {
      // The model and the emulator get the same piece, in code page 437, so they can be compared
      // after the last one.
      model.Feed(Raw(w), w.size());
      shown.feedCp437(w);
    }
    VtermScreen again;
    // The repaint has to overcome whatever text, colours and cursor position it finds, not just
    // fill a blank terminal.
    again.feed(kShellJunk);
    again.feed(Repaint(model));
    EXPECT_EQ(again.difference(shown), "");
    EXPECT_EQ(again.cursor(), shown.cursor());
    EXPECT_EQ((vtest::Position{model.row(), model.col()}), shown.cursor());
    // The program goes on without setting a colour: its text must look as
    // it would have, wrapping included.
    const std::string next = "Go on\b!";
    // Colours in force and a waiting wrap do not show in the cells, so a difference in them comes
    // out only with new text. The BS takes the cursor back onto the n, and "Go o!" results.
    shown.feedCp437(next);
    again.feedCp437(next);
    EXPECT_EQ(again.difference(shown), "") << "after text written once repainted";
    EXPECT_EQ(again.cursor(), shown.cursor());
  }
}

TEST(ScreenModel, HoldsCellsColoursAndTheWaitingWrap) {
  ScreenModel model;
  std::string bg = Bytes(console::MSG01A());
  model.Feed(Raw(bg), bg.size());
  const ScreenModel::Cell& corner = model.cell(1, 1);
  // Cells keep the code page 437 byte as it was fed; it becomes UTF-8 when a repaint is made.
  EXPECT_EQ(corner.byte, 0xC9);
  // A pen is foreground, background and bold, the colours by the last digit of their codes: 7 on 0
  // is the white on black checked below.
  EXPECT_EQ(corner.pen, (ScreenModel::Pen{3, 1, true}));
  EXPECT_EQ(model.cell(24, 80).byte, ' ');
  EXPECT_EQ(model.cell(24, 79).byte, 0xBC);
  EXPECT_EQ(model.cell(25, 40).pen, (ScreenModel::Pen{7, 0, false})) << "erased in white on black";
  EXPECT_EQ(model.row(), 24);
  // Writing the last column leaves the cursor on it with the wrap still to come; the next
  // character would go to row 25. A repaint has to bring this state back as well as the position.
  EXPECT_EQ(model.col(), 80);
  EXPECT_TRUE(model.pendingWrap()) << "row 24 is written to its last column";
  EXPECT_EQ(model.pen(), ScreenModel::Pen{});
}

TEST(ScreenModel, SequencesCutAnywhereGiveTheSameScreen) {
  for (const Scene& scene : Scenes()) {
    SCOPED_TRACE(scene.name);
    std::string all = Joined(scene);
    ScreenModel whole;
    whole.Feed(Raw(all), all.size());
    ScreenModel bytewise;
    // One byte at a time leaves every sequence unfinished between calls, so the model has to carry
    // it over.
    for (std::size_t i = 0; i < all.size(); ++i) bytewise.Feed(Raw(all) + i, 1);
    // Comparing the repaints covers cells, cursor and colours in one string.
    EXPECT_EQ(Repaint(bytewise), Repaint(whole));
    // Cut in two at every byte of the first sequences.
    for (std::size_t cut = 1; cut < 40 && cut < all.size(); ++cut) {
      // The cut is at least 1 and below the length, so neither half is empty.
      ScreenModel two;
      two.Feed(Raw(all), cut);
      two.Feed(Raw(all) + cut, all.size() - cut);
      EXPECT_EQ(Repaint(two), Repaint(whole)) << "cut at " << cut;
    }
  }
}

TEST(NoColour, LeavesOutColoursOnly) {
  // A sequence that held colours alone goes entirely, since an empty "\x1b[m" would be a reset. 38
  // and 48 take their arguments with them: in "38;5;196;1" the 1 is bold and stays, while 5 and
  // 196 go. Parameters that stay keep their spelling, as in "01;22", and sequences that do not set
  // colours pass unchanged.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\x1b[0;34;47m", "\x1b[0m"},
      {"\x1b[33;41;1m", "\x1b[1m"},
      {"\x1b[36;44m", ""},
      {"\x1b[0;30;40;1m", "\x1b[0;1m"},
      {"\x1b[39;49;90;107m", ""},
      {"\x1b[38;5;196;1m", "\x1b[1m"},
      {"\x1b[48;2;10;20;30m", ""},
      {"\x1b[1;38:5:2m", "\x1b[1m"},
      {"\x1b[m", "\x1b[m"},  // a reset stays a reset
      {"\x1b[0m", "\x1b[0m"},
      {"\x1b[01;22m", "\x1b[01;22m"},
      {"\x1b[05;09H\x1b[2J\x1b[H", "\x1b[05;09H\x1b[2J\x1b[H"},
      {"\x1b[?25l\x1b[>4;1m", "\x1b[?25l\x1b[>4;1m"},
      {"Disk \xCE\xCD\b\a 12", "Disk \xCE\xCD\b\a 12"},
      {"a\x1b[31mb\x1b[0;47mc\x1b[36;44m\xCE", "ab\x1b[0mc\xCE"},
      {"\x1b"
       "c\x1b(B\x1b\x1b[32m",
       "\x1b"
       "c\x1b(B\x1b"},
      {"\x1b[3\b1m", "\x1b[3\b1m"},  // a control inside: passes as it is
  };
  for (const auto& c : cases) {
    std::string in = c.in;
    // Whole, and cut in two at every byte: the same text.
    for (std::size_t cut = 0; cut <= in.size(); ++cut) {
      // Carries a sequence that is unfinished at the cut from the first call to the second, so it
      // must be the same object for both.
      os::ColourCut state;
      // Bytes held back in one call can come out in the next beside that call's own, hence the
      // kHeld bytes of room beyond the input.
      std::string out(in.size() + os::ColourCut::kHeld, '\0');
      std::size_t n = os::DropColours(state, Raw(in), cut, reinterpret_cast<unsigned char*>(out.data()));
      // The second half is written right behind the n bytes of the first. Cuts at 0 and at the end
      // make one of the calls an empty one.
      n += os::DropColours(state, Raw(in) + cut, in.size() - cut,
                           reinterpret_cast<unsigned char*>(out.data()) + n);
      EXPECT_EQ(out.substr(0, n), c.out) << "input " << testing::PrintToString(in) << " cut at " << cut;
      // Every input ends outside a sequence, so nothing may be left waiting.
      EXPECT_EQ(state.count, 0u);
    }
  }
}

TEST(NoColour, TemplatesKeepTheirTextWithoutColour) {
  std::string all = Bytes(console::MSG01A()) + Bytes(console::MSG10A()) + Bytes(console::MSG07A) + "12";
  os::ColourCut state;
  std::string plain(all.size() + os::ColourCut::kHeld, '\0');
  plain.resize(os::DropColours(state, Raw(all), all.size(), reinterpret_cast<unsigned char*>(plain.data())));
  VtermScreen coloured, uncoloured;
  coloured.feedCp437(all);
  uncoloured.feedCp437(plain);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(uncoloured.row(r), coloured.row(r)) << "row " << r;
    for (int c = 1; c <= 80; ++c) {
      vtest::Cell cell = uncoloured.cell(r, c);
      EXPECT_EQ(cell.fg, vtest::kDefaultColour) << r << "," << c;
      EXPECT_EQ(cell.bg, vtest::kDefaultColour) << r << "," << c;
      // Bold is no colour and has to survive the filter, cell by cell.
      EXPECT_EQ(cell.bold, coloured.cell(r, c).bold) << r << "," << c;
    }
  }
  EXPECT_EQ(uncoloured.cursor(), coloured.cursor());
}

// Standard output replaced for the test's lifetime; gtest itself writes
// there, so checks come after it is put back.
class Stdout {
 public:
  // The old output is copied before it is replaced. The descriptor passed in remains the caller's
  // to close.
  explicit Stdout(int fd) : saved_(::dup(STDOUT_FILENO)) { ::dup2(fd, STDOUT_FILENO); }
  ~Stdout() { Restore(); }
  void Restore() {
    // Restore is called both by tests and by the destructor; the second call finds -1 and does
    // nothing.
    if (saved_ < 0) return;
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

 private:
  int saved_;
};

// A sequenced-packet socket on standard output keeps each write a record
// of its own; a thread collects them until the program's side is closed.
class Records {
 public:
  Records() {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
    ours_ = sv[0];
    theirs_ = sv[1];
    // Started last, as the thread uses theirs_ from its first step.
    reader_ = std::thread([this] {
      // A record longer than the buffer would be cut by recv, so this has to exceed the longest
      // write: 1 << 17 is 131,072 bytes.
      std::vector<char> record(1 << 17);
      for (;;) {
        ssize_t n = ::recv(theirs_, record.data(), record.size(), 0);
        // 0 comes once the program's side is shut down, and an error ends the loop too, so the
        // join in Close can return.
        if (n <= 0) break;
        got_.emplace_back(record.data(), static_cast<std::size_t>(n));
      }
    });
  }
  ~Records() { Close(); }
  int fd() const { return ours_; }
  // Ends the stream and hands back every record, in order.
  std::vector<std::string> Close() {
    // The first call ends the stream, later ones just hand back the records. The shutdown acts on
    // the socket itself, so the reader ends even while standard output is still a copy of it.
    if (ours_ >= 0) {
      ::shutdown(ours_, SHUT_WR);
      ::close(ours_);
      ours_ = -1;
      // The thread adds to got_ until it ends, so the records may be read only after this.
      reader_.join();
      ::close(theirs_);
    }
    return got_;
  }

 private:
  int ours_ = -1, theirs_ = -1;
  std::thread reader_;
  std::vector<std::string> got_;
};

void Write(const std::string& cp437) {
  // The length is passed in 16 bits, so a piece may have at most 65,535 bytes.
  std::uint16_t actual = 0;
  os::ConsoleWrite(Raw(cp437), static_cast<std::uint16_t>(cp437.size()), &actual);
}

// What the console sends for each piece in turn: the piece itself, or,
// for one that erases the whole screen, the repaint of the screen it
// leaves, which paints the screen's cells alone.
std::vector<std::string> AsSent(const std::vector<std::string>& pieces) {
  ScreenModel model;
  std::vector<std::string> sent;
  for (const std::string& p : pieces) {
    unsigned erases = model.erases();
    model.Feed(Raw(p), p.size());
    sent.push_back(model.erases() != erases ? Repaint(model) : Utf8(p));
  }
  return sent;
}

// On a terminal larger than the screen, the screen's erase leaves the
// rest of it in the terminal's own colours.
TEST(ConsoleScreen, AnEraseOfTheScreenPaintsNothingBeyondIt) {
  Records records;
  Stdout out(records.fd());
  Write(Bytes(console::MSG01A()));
  out.Restore();
  std::vector<std::string> got = records.Close();
  ASSERT_EQ(got.size(), 1u);
  VtermScreen large(40, 120);
  large.feed(got[0]);
  VtermScreen exact;
  exact.feedCp437(Bytes(console::MSG01A()));
  for (int r = 1; r <= 40; ++r)
    for (int c = 1; c <= 120; ++c) {
      vtest::Cell cell = large.cell(r, c);
      if (r <= 25 && c <= 80) {
        ASSERT_EQ(cell, exact.cell(r, c)) << r << "," << c;
      } else {
        ASSERT_EQ(cell.bg, vtest::kDefaultColour) << r << "," << c;
      }
    }
}

TEST(ConsoleScreen, RepaintIsOneWriteOfTheScreenAsDrawn) {
  const Scene scene = Named("end");
  Records records;
  Stdout out(records.fd());
  for (const std::string& w : scene.writes) Write(w);
  os::ConsoleRepaint();
  out.Restore();
  std::vector<std::string> got = records.Close();
  ASSERT_EQ(got.size(), scene.writes.size() + 1) << "each piece one write, the repaint one more";
  VtermScreen shown, again;
  std::vector<std::string> sent = AsSent(scene.writes);
  for (std::size_t i = 0; i < scene.writes.size(); ++i) {
    EXPECT_EQ(got[i], sent[i]) << "piece " << i;
    shown.feed(got[i]);
  }
  again.feed(kShellJunk);
  again.feed(got.back());
  EXPECT_EQ(again.difference(shown), "");
  EXPECT_EQ(again.cursor(), shown.cursor());
}

TEST(ConsoleScreen, NoteHoldsTheTerminalUntilTheRepaint) {
  const Scene scene = Named("results");
  // Stands for a time that a worker shows while the note is on the terminal.
  std::string later = Sent([] {
    console::SENDIT(console::MSG07A);
    console::SHOWRJ(4321, 6, 0x0D20);
  });
  Records records;
  Stdout out(records.fd());
  for (const std::string& w : scene.writes) Write(w);
  os::ConsoleNote("The terminal is smaller than 80 x 25; the run goes on.");
  // While the note stands this must not reach the terminal, but it must be kept for the repaint.
  // The count below shows it: the writes, the note, the repaint and the "!" make size + 3, with no
  // record for this one.
  Write(later);
  os::ConsoleRepaint();
  Write("!");
  out.Restore();
  std::vector<std::string> got = records.Close();
  ASSERT_EQ(got.size(), scene.writes.size() + 3) << "the note, the repaint, the write after it";
  const std::string& note = got[scene.writes.size()];
  EXPECT_NE(note.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(note.find("smaller than 80 x 25; the run goes on."), std::string::npos);

  VtermScreen shown, again;
  for (const std::string& w : scene.writes) shown.feedCp437(w);
  // The reference terminal gets the same writes in the same order without the note between them.
  shown.feedCp437(later + "!");
  again.feed(note);
  again.feed(got[got.size() - 2]);
  again.feed(got.back());
  EXPECT_EQ(again.difference(shown), "") << "the writes made meanwhile are in the repaint";
  EXPECT_EQ(again.cursor(), shown.cursor());
}

TEST(ConsoleScreen, NoColourDrawsAndRepaintsWithoutColour) {
  std::string all = Bytes(console::MSG01A()) + Bytes(console::MSG10A()) + Bytes(console::MSG03A) + "05";
  Records records;
  Stdout out(records.fd());
  os::ConsoleNoColour(true);
  // Cut inside a colour sequence.
  std::size_t cut = all.find("\x1b[0;36;44m") + 5;
  // The cut falls five bytes into the sequence: the first write ends with "\x1b[0;3" and the
  // second begins with "6;44m". The filter has to join them, as neither half can be judged alone.
  Write(all.substr(0, cut));
  Write(all.substr(cut));
  os::ConsoleRepaint();
  // The setting outlives this test's objects, so it is turned off again for the tests that expect
  // colours.
  os::ConsoleNoColour(false);
  out.Restore();
  std::vector<std::string> got = records.Close();
  ASSERT_EQ(got.size(), 3u);
  VtermScreen coloured, shown, again;
  coloured.feedCp437(all);
  shown.feed(got[0] + got[1]);
  again.feed(got[2]);
  EXPECT_EQ(again.difference(shown), "");
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(shown.row(r), coloured.row(r)) << "row " << r;
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(shown.cell(r, c).fg, vtest::kDefaultColour) << r << "," << c;
      EXPECT_EQ(shown.cell(r, c).bg, vtest::kDefaultColour) << r << "," << c;
    }
  }
}

TEST(ConsoleScreen, OutputThatWouldBlockLosesNoByte) {
  int pipefd[2];
  ASSERT_EQ(::pipe(pipefd), 0);
  ::fcntl(pipefd[1], F_SETPIPE_SZ, 4096);
  ASSERT_EQ(::fcntl(pipefd[1], F_SETFL, ::fcntl(pipefd[1], F_GETFL) | O_NONBLOCK), 0);
  std::string got;
  std::thread reader([&] {
    char buf[700];
    for (;;) {
      ssize_t n = ::read(pipefd[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  // Each template is more than the pipe holds.
  std::vector<std::string> pieces;
  std::vector<std::string> faults;
  {
    Stdout out(pipefd[1]);
    ::close(pipefd[1]);
    for (int i = 0; i < 3; ++i) {
      for (console::Text t : {console::MSG01A(), console::MSG10A(), console::MSG07A}) {
        std::uint16_t actual = 0;
        std::uint16_t rc =
            os::ConsoleWrite(reinterpret_cast<const unsigned char*>(t.bytes), t.count, &actual);
        if (rc != os::kNoError || actual != t.count)
          faults.push_back("code " + std::to_string(rc) + ", " + std::to_string(actual) + " of " +
                           std::to_string(t.count));
        pieces.push_back(Bytes(t));
      }
    }
  }
  reader.join();
  std::string expected;
  for (const std::string& p : AsSent(pieces)) expected += p;
  ::close(pipefd[0]);
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "every byte, in order";
}

TEST(ConsoleScreen, SeveralWritersAndRepaintsStayInStep) {
  std::string bg = Bytes(console::MSG01A()) + Bytes(console::MSG10A());
  Records records;
  Stdout out(records.fd());
  Write(bg);
  // Each writer paints the same cells in its own colour, so that the order
  // of the writes decides the screen.
  constexpr int kWriters = 4, kPieces = 300;
  std::atomic<int> running{kWriters};
  std::vector<std::thread> writers;
  for (int t = 0; t < kWriters; ++t) {
    writers.emplace_back([t, &running] {
      for (int i = 0; i < kPieces; ++i) {
        std::string piece = "\x1b[0;3" + std::to_string(t + 1) + ";47m\x1b[14;33H" + std::to_string(t) +
                            std::string(5, static_cast<char>('a' + i % 26));
        Write(piece);
      }
      running.fetch_sub(1);
    });
  }
  int repaints = 0;
  while (running.load() > 0 && repaints < 200) {
    os::ConsoleRepaint();
    ++repaints;
  }
  for (std::thread& w : writers) w.join();
  os::ConsoleRepaint();
  out.Restore();
  std::vector<std::string> got = records.Close();
  ASSERT_EQ(got.size(), 1u + kWriters * kPieces + repaints + 1);
  // Every repaint shows what the terminal had been sent before it.
  const std::string repaint_start = "\x1b[0m\x1b[";
  VtermScreen shown;
  int checked = 0;
  for (const std::string& record : got) {
    // The first piece, the background, is sent as a repaint of its own.
    if (&record != &got.front() && record.compare(0, repaint_start.size(), repaint_start) == 0) {
      VtermScreen again;
      again.feed(record);
      std::string difference = again.difference(shown);
      if (difference.empty() && again.cursor() != shown.cursor()) difference = "the cursor";
      if (!difference.empty()) {
        ADD_FAILURE() << "repaint " << checked << " differs from the screen sent before it at " << difference;
        break;
      }
      ++checked;
    }
    shown.feed(record);
  }
  EXPECT_EQ(checked, repaints + 1);
}

}  // namespace
