/*
 * Walks the text once, gathering bytes into a field, fields into a row and rows into the result;
 * malformed input adds a non-fatal test failure, and rows are still returned.
 */
#include "tests/support/csv_reader.h"

#include <gtest/gtest.h>

namespace vtest {

std::vector<std::vector<std::string>> ParseCsv(const std::string& s) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  std::size_t i = 0;
  auto end_field = [&] {
    row.push_back(field);
    field.clear();
  };
  while (i < s.size()) {
    if (s[i] == '"' && field.empty()) {
      for (++i;; ++i) {
        if (i >= s.size()) {
          ADD_FAILURE() << "quoted field not closed";
          return rows;
        }
        // Steps past the first quote of a pair, and the loop past the second: "a""b" reads as a"b.
        if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') field += s[i++];
        else if (s[i] == '"') break;
        else field += s[i];
      }
      ++i;
      if (i < s.size() && s[i] != ',' && s[i] != '\r') ADD_FAILURE() << "text after a closing quote at " << i;
      // The field is not pushed yet; the comma or CR LF met next does that.
      continue;
    }
    if (s[i] == ',') {
      end_field();
      ++i;
    } else if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      end_field();
      rows.push_back(row);
      row.clear();
      i += 2;
    } else if (s[i] == '"' || s[i] == '\r' || s[i] == '\n') {
      ADD_FAILURE() << "bare quote or line end in a field at " << i;
      // Drops the offending byte so that reading goes on.
      ++i;
    } else {
      field += s[i++];
    }
  }
  if (!row.empty() || !field.empty()) ADD_FAILURE() << "last record without CR LF";
  return rows;
}

}  // namespace vtest
