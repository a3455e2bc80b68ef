// Buffered reading of pixel rows: the file buffer, row byte counts, and the
// packed or stored bytes of one row.
#ifndef PICT_ROW_READER_H
#define PICT_ROW_READER_H

#include <cstddef>
#include <cstdint>

// Reads the file through one buffer. Invariant: 0 <= pos <= count <= cap.
// A fill reads at the file's current position; a fill of 0 bytes means the
// file data has ended, and a reader that failed stays failed.
struct PictByteReader {
  int32_t handle = -1;
  uint8_t* data = nullptr;  // the file buffer, cap bytes
  int32_t cap = 0;
  int32_t pos = 0;          // next byte to take
  int32_t count = 0;        // bytes the buffer holds
  int32_t ask = 0;          // bytes the next fill asks for
  bool failed = false;
};

// Forgets what the buffer holds; the next fill asks for the whole buffer.
void PictReaderRestart(PictByteReader* r);
// Fills the buffer from the file. Returns false when 0 bytes arrived.
bool PictReaderFill(PictByteReader* r);

// Takes one byte. Returns 1, or -7 when the file data has ended.
[[nodiscard]] inline int32_t PictReaderByte(PictByteReader* r, uint32_t* out) {
  if (r->pos == r->count && !PictReaderFill(r)) return -7;
  *out = r->data[r->pos++];
  return 1;
}

// Moves n bytes out of the reader into dst, or only past them when dst is
// null. Returns 1, or -7 when the file data ends first.
[[nodiscard]] int32_t PictReaderMove(PictByteReader* r, uint8_t* dst, size_t n);

// How a pixel map stores its row byte counts.
enum class PictCountForm : uint8_t {
  kByte,       // one byte
  kWord,       // big-endian word, slid forward until it lies in 2 .. 2 * rowLength
  kByteOrWord  // a first byte of 0 starts a word, any other value is the count
};

// How one pixel map stores its rows, and the bytes one row unpacks to.
struct PictRowForm {
  bool stored = false;        // rows kept as they are: rowLength bytes, no count
  PictCountForm count = PictCountForm::kByte;
  int itemBytes = 1;          // PackBits item: 2 for 16-bit pixels
  size_t rowLength = 0;       // bytes of one unpacked row
};

// Reads one row's byte count. Returns 1 or -7.
[[nodiscard]] int32_t PictReadRowCount(PictByteReader* r, const PictRowForm& form, size_t* count);

// Reads one row of a packed map: its count, then its packed bytes. For a
// wanted row *data and *len give the packed bytes, which lie in the file
// buffer when they were wholly there and are otherwise gathered into
// packed (packedCap bytes; a longer row is refused). Returns 1 or -7.
[[nodiscard]] int32_t PictReadPackedRow(PictByteReader* r, const PictRowForm& form, bool wanted,
                                        uint8_t* packed, size_t packedCap, const uint8_t** data,
                                        size_t* len);

#endif
