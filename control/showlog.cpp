/*
 * Puts figures and texts on the screen, then writes the same bytes to the report and, between
 * CaptureInto calls, to a buffer for the run's record.
 */
#include "control/showlog.h"

#include "console/output.h"
#include "report/report.h"

namespace control {

namespace {

ShownText* capture = nullptr;

void Keep(const char* bytes, unsigned short count) {
  if (!capture) return;
  // Stops at 23 characters, leaving the last of the 24 bytes for the terminator; anything beyond
  // is dropped from the capture only.
  for (unsigned short i = 0; i < count && capture->count + 1u < sizeof capture->text; ++i)
    capture->text[capture->count++] = bytes[i];
  capture->text[capture->count] = '\0';
}

}  // namespace

void CaptureInto(ShownText* into) {
  capture = into;
  if (into) {
    into->count = 0;
    into->text[0] = '\0';
  }
}

void ShowAndLog(std::uint32_t value, std::uint16_t width, std::uint16_t position) {
  std::uint16_t n = console::SHOWLJ(value, width, position);
  report::LOGIT(console::DBUF, n);
  Keep(console::DBUF, n);
}

void SendAndLog(console::Text text) {
  console::SENDIT(text);
  report::LOGIT(text);
  Keep(text.bytes, text.count);
}

}  // namespace control
