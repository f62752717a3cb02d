#include "control/cpu.h"

#include "console/arith.h"
#include "console/output.h"
#include "control/data.h"
#include "control/run_state.h"
#include "control/showlog.h"
#include "report/report.h"
#include "report/texts.h"

namespace control {

namespace {

constexpr std::uint16_t kRounds = 10000;
constexpr std::uint16_t kInner = 50;
constexpr std::uint32_t kReferenceMs = 10000;  // the reference machine's loop time
// Over the loop time in ms: the figure in thousandths.
constexpr std::uint32_t kReference = kReferenceMs * 1000;
constexpr std::uint16_t kHundred = 100;
constexpr std::uint16_t kFigurePos = 0x0A38;  // row 11, column 57

// The program's data whose odd byte address 1 the loop reads a word from.
alignas(4) volatile unsigned char program_data[4];

}  // namespace

#if defined(__x86_64__)
#define VORLA_X86_64_LOOP 1

// The body as machine instructions, so that no optimiser can remove or
// merge any of them: every memory access, both branches, the push and pop,
// the call and the jump happen on every repetition. The red zone below the
// stack pointer is stepped over because the call and push use the stack.
void X86Loop() {
  // Laid out by hand: one instruction a line, its comment beside it.
  // clang-format off
  asm volatile(
      "lea -128(%%rsp), %%rsp\n\t"
      "movw %[rounds], (%[ctr])\n"
      "1:\n\t"
      "movl %[inner], %%ecx\n"
      "2:\n\t"
      "movw (%[temp]), %%ax\n\t"      // read TEMP1
      "movw %%ax, (%[temp])\n\t"      // and store it back twice
      "movw %%ax, (%[temp])\n\t"
      "movw %%ax, %%dx\n\t"           // copy into the second working variable
      "addw $0, %%dx\n\t"             // and add 0
      "movw (%[gseg]), %%ax\n\t"      // first word of the information segment
      "movw %%dx, %%ax\n\t"           // second into first, twice
      "movw %%dx, %%ax\n\t"
      "movw $0, %%dx\n\t"             // second to 0, twice
      "movw $0, %%dx\n\t"
      "movw (%[odd]), %%ax\n\t"       // word at an odd address
      "jz 3f\n"                       // conditional branch to the next operation
      "3:\n\t"
      "cmpw $0, %%ax\n\t"
      "jnz 4f\n"                      // and again after the compare
      "4:\n\t"
      "pushq %%rax\n\t"
      "popq %%rax\n\t"
      "call 6f\n\t"                   // a subroutine that returns at once
      "jmp 5f\n\t"                    // over one no-operation
      "nop\n"
      "5:\n\t"
      "decl %%ecx\n\t"                // count the inner repetition
      "jnz 2b\n\t"
      "nop\n\t"
      "decw (%[ctr])\n\t"
      "jnz 1b\n\t"
      "jmp 7f\n"
      "6:\n\t"
      "ret\n"
      "7:\n\t"
      "lea 128(%%rsp), %%rsp\n\t"
      :
      : [ctr] "r"(&CTR1), [temp] "r"(&TEMP1), [gseg] "r"(info_segment), [odd] "r"(program_data + 1),
        [rounds] "i"(kRounds), [inner] "i"(kInner)
      : "rax", "rcx", "rdx", "cc", "memory");
  // clang-format on
}

#endif

namespace {

volatile std::uint16_t first_work, second_work;

// A 16-bit word that may lie at an odd address: the compiler reads it as
// one unaligned load where the processor has one, as the loop asks.
using OddWord = std::uint16_t __attribute__((aligned(1), may_alias));

[[gnu::noinline]] void ReturnAtOnce() { asm volatile(""); }

}  // namespace

// A jump over one no-operation instruction, in the processor's own words
// where they are known; elsewhere a branch the compiler cannot drop.
#if defined(__aarch64__) || defined(__arm__) || defined(__powerpc__)
#define VORLA_JUMP_OVER_NOP() asm volatile("b 1f\n\tnop\n1:")
#elif defined(__riscv) || defined(__mips__) || defined(__loongarch__)
#define VORLA_JUMP_OVER_NOP() asm volatile("j 1f\n\tnop\n1:")
#elif defined(__i386__) || defined(__x86_64__)
#define VORLA_JUMP_OVER_NOP() asm volatile("jmp 1f\n\tnop\n1:")
#else
#define VORLA_JUMP_OVER_NOP()        \
  do {                               \
    if (second_work == 0) goto skip; \
    asm volatile("nop");             \
  skip:;                             \
  } while (0)
#endif

// Portable body: every access through volatile, the subroutine never
// inlined, the branches kept by empty asm statements.
void PortableLoop() {
  const volatile std::uint16_t* gseg = info_segment->time;
  const volatile OddWord* odd = reinterpret_cast<const volatile OddWord*>(program_data + 1);
  CTR1 = kRounds;
  do {
    for (std::uint16_t n = kInner; n != 0; --n) {
      std::uint16_t v = TEMP1;
      TEMP1 = v;
      TEMP1 = v;
      second_work = v;
      second_work = static_cast<std::uint16_t>(second_work + 0);
      first_work = *gseg;
      first_work = second_work;
      first_work = second_work;
      second_work = 0;
      second_work = 0;
      first_work = *odd;
      if (first_work == 0) asm volatile("");
      if (first_work != 0) asm volatile("");
      volatile std::uint16_t saved = first_work;
      first_work = saved;
      ReturnAtOnce();
      VORLA_JUMP_OVER_NOP();
    }
    asm volatile("nop");
    CTR1 = static_cast<std::uint16_t>(CTR1 - 1);
  } while (CTR1 != 0);
}

void CpuLoop() {
#if VORLA_X86_64_LOOP
  X86Loop();
#else
  PortableLoop();
#endif
}

void TimeCpu() {
  TIME0 = info_segment->msecs(&time0_ns);
  CpuLoop();
  TIME1 = info_segment->msecs(&time1_ns);
}

void CpuFigure() {
  using console::DIVLW;
  console::SENDIT(console::MSG03A);
  std::uint32_t t = TIME1 - TIME0;
  report::LOGIT(report::MSG32A);
  // A stop in the loop is in its time: nothing to rate.
  if (cpu_stopped.load()) {
    console::SETCRS(kFigurePos);
    console::SENDIT(report::kNotRatedShort);
    report::LOGIT(report::kNotRatedShort);
    report::LOGIT(report::MSG02A);
    return;
  }
  TEMP1 = static_cast<std::uint16_t>(t);
  std::uint32_t q = console::RoundedTenth(DIVLW(kReference, TEMP1).quotient);
  console::QuotientRemainder ih = DIVLW(q, kHundred);
  CaptureInto(&cpu_shown);
  ShowAndLog(ih.quotient, 3, kFigurePos);
  SendAndLog(console::MSG06A);
  if (ih.remainder < 10) SendAndLog(console::MSG08A);
  ShowAndLog(ih.remainder, 2, console::kAtCursor);
  CaptureInto(nullptr);
  report::LOGIT(report::MSG02A);
}

std::optional<double> ExactCpuFigure() {
  std::uint64_t loop_ns = time1_ns - time0_ns;
  if (loop_ns == 0 || cpu_stopped.load()) return std::nullopt;
  return kReferenceMs * 1e6 / static_cast<double>(loop_ns);
}

}  // namespace control
