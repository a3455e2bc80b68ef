// The vector reader's view of a PICT file: the header check, then one opcode
// and its data at a time, in a buffer that grows to the largest data seen.
#ifndef PICT_OPCODE_STREAM_H
#define PICT_OPCODE_STREAM_H

#include <cstdint>

// Invariant: dataLength <= capacity; data is null exactly when capacity is 0.
struct OpcodeStream {
  int32_t handle;      // file handle from the caller; -1 when closed
  int32_t version;     // 0 before the header is read, then 1 or 2
  int32_t opcode;      // the current opcode; 0 before the first fetch
  uint8_t* data;       // the current opcode's data (from krnAlloc, owned here)
  int32_t dataLength;  // bytes of data of the current opcode; 0 when it has none
  int32_t capacity;    // size of the data block
};

constexpr int32_t kOpcodeStreamInitialCapacity = 1024;
constexpr int32_t kOpcodeEndPicture = 0x00FF;

// Handle -1, everything else 0. Frees nothing.
void OpcodeStreamInit(OpcodeStream* stream);
// Takes the handle (not its ownership) and allocates the first buffer.
// Returns 1, or -1 when the allocation fails.
[[nodiscard]] int32_t OpcodeStreamOpen(OpcodeStream* stream, int32_t handle);
// Frees the buffer and returns to the state of OpcodeStreamInit.
void OpcodeStreamClose(OpcodeStream* stream);
// Checks the header at offset 512 and leaves the file at the first opcode.
// Returns 1 or -7.
[[nodiscard]] int32_t OpcodeStreamReadHeader(OpcodeStream* stream);
// Fetches the next opcode and its data. Returns 1; -7 when the file ends
// early or a length is impossible; -9 for an opcode the reader refuses
// (pixel patterns, bitmaps, pixel maps, QuickTime images); -1
// when the buffer cannot grow.
[[nodiscard]] int32_t OpcodeStreamNext(OpcodeStream* stream);

// How the data of an opcode is found, as the table in the stream has it.
enum class OpcodeData : uint8_t {
  kFixed,         // n bytes
  kRegion,        // size word counting itself (clip, polygons, regions)
  kWordLength,    // length word counting only the bytes after it: 2 + word
  kCountByte,     // n bytes whose last counts the characters after them
  kLongComment,   // kind word, size word, payload: 4 + size
  kLongSkip,      // 4-byte length, then that many bytes, skipped and not kept
  kRefused,       // the read ends with -9
  kHighByteTwice, // reserved two-byte opcodes: (opcode >> 8) * 2 bytes
};

struct OpcodeDataRule {
  OpcodeData kind;
  uint8_t n;
};

// The rule for one opcode; kHighByteTwice comes back as kFixed with its n.
OpcodeDataRule OpcodeStreamRule(uint32_t opcode);

#endif
