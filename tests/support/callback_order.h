// Records the host callbacks a filter call makes and says whether their
// order keeps the contract. Free of GoogleTest so that fuzz targets can use
// it too; Check gives "" when the order is right, else what went wrong.
#ifndef PICT_CALLBACK_ORDER_H
#define PICT_CALLBACK_ORDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace pict_test {

// beginSave, getRow and endSave of one raster save.
class SaveCallbackLog {
 public:
  void Begin() { events_.push_back(kBegin); }
  void GetRow(int32_t row) { events_.push_back(row); }
  void End() { events_.push_back(kEnd); }
  void Reset() { events_.clear(); }
  int32_t rowsAsked() const {
    int32_t n = 0;
    for (int32_t e : events_) n += e >= 0 ? 1 : 0;
    return n;
  }

  // No callback at all (a refused depth), or: beginSave first and once;
  // endSave once, last, whatever happened between; getRow only between
  // them, for rows 0 .. height - 1 in order (height - 1 first when
  // bottomUp), each at most once.
  std::string Check(int32_t height, bool bottomUp) const {
    if (events_.empty()) return "";
    if (events_.front() != kBegin) return "the first callback is not beginSave";
    if (events_.back() != kEnd) return "endSave is not the last callback";
    int32_t k = 0;
    for (size_t i = 1; i + 1 < events_.size(); ++i) {
      const int32_t e = events_[i];
      if (e == kBegin) return "beginSave called twice";
      if (e == kEnd) return "endSave called more than once";
      const int32_t want = bottomUp ? height - 1 - k : k;
      if (k >= height) return "more rows asked than the bitmap has";
      if (e != want) return "row " + std::to_string(e) + " asked where row " + std::to_string(want) + " was due";
      ++k;
    }
    return "";
  }

 private:
  enum : int32_t { kBegin = -1, kEnd = -2 };
  std::vector<int32_t> events_;  // row indices, or kBegin / kEnd
};

// Row callbacks of one raster load.
class RowCallbackLog {
 public:
  void Row(int32_t index, uint32_t flags, int32_t count) { rows_.push_back({index, flags, count}); }
  void Reset() { rows_.clear(); }
  size_t size() const { return rows_.size(); }

  // Rows come one at a time, with consecutive indices from max(first, 0),
  // below end, each with flags 3, plus 4 on row 0 and 8 on row height - 1.
  std::string Check(int32_t first, int32_t end, int32_t height) const {
    int32_t want = first < 0 ? 0 : first;
    for (const RowCall& r : rows_) {
      if (r.count != 1) return "a call handed over " + std::to_string(r.count) + " rows";
      if (r.index != want) return "row " + std::to_string(r.index) + " delivered where row " + std::to_string(want) + " was due";
      if (r.index >= end) return "row " + std::to_string(r.index) + " lies past the rows asked";
      uint32_t flags = 3;
      if (r.index == 0) flags |= 4;
      if (r.index == height - 1) flags |= 8;
      if (r.flags != flags) return "row " + std::to_string(r.index) + " has flags " + std::to_string(r.flags);
      ++want;
    }
    return "";
  }

 private:
  struct RowCall {
    int32_t index;
    uint32_t flags;
    int32_t count;
  };
  std::vector<RowCall> rows_;
};

}  // namespace pict_test

#endif
