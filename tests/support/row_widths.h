// Row widths for tests of wide (word or vector) row loops: every width up
// to 40, so each tail length is met, and a few around and well past the
// loop widths.
#ifndef PICT_TEST_ROW_WIDTHS_H
#define PICT_TEST_ROW_WIDTHS_H

#include <cstddef>
#include <vector>

namespace pict_test {

inline std::vector<size_t> RowWidths() {
  std::vector<size_t> widths;
  for (size_t w = 0; w <= 40; ++w) widths.push_back(w);
  for (size_t w : {47, 48, 49, 63, 64, 65, 1000, 4095}) widths.push_back(w);
  return widths;
}

}  // namespace pict_test

#endif
