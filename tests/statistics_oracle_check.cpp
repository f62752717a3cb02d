// Checks the rank statistics against SciPy's for the cases in the JSON
// document statistics_oracle.py printed (the file named as the argument):
// U exactly, the p-value to 1e-9 of itself, the method the same, the
// interval's ends exactly (the cases' values are whole numbers). Says
// each difference, and exits 1 on any.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "history/statistics.h"

namespace {

constexpr double kRelative = 1e-9;

bool Close(double ours, double theirs) {
  return std::fabs(ours - theirs) <= kRelative * std::fabs(theirs) || std::fabs(ours - theirs) < 1e-300;
}

std::string End(const nlohmann::json& v) {
  return v.is_null() ? "unbounded" : std::to_string(v.get<double>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: statistics_oracle_check ORACLE.json\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1]);
  nlohmann::json oracle = nlohmann::json::parse(in, nullptr, false);
  if (oracle.is_discarded() || !oracle.contains("cases") || oracle["cases"].empty()) {
    std::fprintf(stderr, "%s: no cases\n", argv[1]);
    return 1;
  }
  int differ = 0;
  for (const nlohmann::json& c : oracle["cases"]) {
    std::vector<double> a = c["a"], b = c["b"];
    std::string name = c["name"];
    auto say = [&](const char* what, const std::string& ours, const std::string& theirs) {
      std::fprintf(stderr, "%s: %s: ours %s, SciPy's %s\n", name.c_str(), what, ours.c_str(), theirs.c_str());
      ++differ;
    };
    history::RankTest t = history::MannWhitney(a, b);
    double u = c["u"], p = c["p"];
    if (t.u != u) say("U", std::to_string(t.u), std::to_string(u));
    if (!Close(t.p, p)) say("p", std::to_string(t.p), std::to_string(p));
    if ((t.exact ? "exact" : "normal") != c["method"].get<std::string>())
      say("method", t.exact ? "exact" : "normal", c["method"]);
    history::Shift s = history::HodgesLehmann(a, b, 0.95);
    std::string low = s.bounded ? std::to_string(s.low) : "unbounded";
    std::string high = s.bounded ? std::to_string(s.high) : "unbounded";
    if (low != End(c["low"]) || high != End(c["high"]))
      say("interval", low + " to " + high, End(c["low"]) + " to " + End(c["high"]));
    if ((s.exact ? "exact" : "normal") != c["interval_method"].get<std::string>())
      say("interval's method", s.exact ? "exact" : "normal", c["interval_method"]);
  }
  std::printf("%zu cases against SciPy %s: %d differences\n", oracle["cases"].size(),
              oracle.value("scipy", "?").c_str(), differ);
  return differ == 0 ? 0 : 1;
}
