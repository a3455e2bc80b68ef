// File services over the operating system's files, plus in-memory files.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "krn_state.h"

#if defined(_WIN32)
#include <io.h>
#define KRN_OS_OPEN _open
#define KRN_OS_CLOSE _close
#define KRN_OS_READ _read
#define KRN_OS_WRITE _write
#define KRN_OS_SEEK _lseeki64
#define KRN_OS_BINARY _O_BINARY
#define KRN_OS_CLOEXEC _O_NOINHERIT
#else
#include <unistd.h>
#define KRN_OS_OPEN ::open
#define KRN_OS_CLOSE ::close
#define KRN_OS_READ ::read
#define KRN_OS_WRITE ::write
#define KRN_OS_SEEK ::lseek
#define KRN_OS_BINARY 0
#define KRN_OS_CLOEXEC O_CLOEXEC
#endif

namespace {

using krn::Handle;
using krn::State;
using krn::state;

constexpr int32_t kKnownFlags = kKrnOpenWriteOnly | kKrnOpenReadWrite | kKrnOpenCreate |
                                kKrnOpenTruncate | kKrnOpenBinary;

bool isMemName(const char* name) { return std::strncmp(name, "mem:", 4) == 0; }

// Caller holds the lock.
Handle* lookup(State& s, int32_t handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= s.handles.size()) return nullptr;
  return s.handles[static_cast<size_t>(handle)].get();
}

// Caller holds the lock.
int32_t addHandle(State& s, std::unique_ptr<Handle> h) {
  for (size_t i = 0; i < s.handles.size(); ++i) {
    if (!s.handles[i]) {
      s.handles[i] = std::move(h);
      ++s.openHandles;
      return static_cast<int32_t>(i);
    }
  }
  if (s.handles.size() >= static_cast<size_t>(INT32_MAX)) return -1;
  s.handles.push_back(std::move(h));
  ++s.openHandles;
  return static_cast<int32_t>(s.handles.size() - 1);
}

int osOpenFlags(int32_t flags) {
  int os = (flags & kKrnOpenReadWrite)   ? O_RDWR
           : (flags & kKrnOpenWriteOnly) ? O_WRONLY
                                         : O_RDONLY;
  if (flags & kKrnOpenCreate) os |= O_CREAT;
  if (flags & kKrnOpenTruncate) os |= O_TRUNC;
  if (flags & kKrnOpenBinary) os |= KRN_OS_BINARY;
  return os | KRN_OS_CLOEXEC;
}

// Permission bits name who may read or write a file we create: the usual
// modes, less the umask, never the literal numbers.
int osCreateMode(int32_t mode) {
#if defined(_WIN32)
  int m = _S_IREAD;
  if (mode & kKrnPermWrite) m |= _S_IWRITE;
  return m;
#else
  return (mode & kKrnPermWrite) ? 0666 : 0444;
#endif
}

int32_t openMem(State& s, const char* name, int32_t flags) {
  auto it = s.memFiles.find(name);
  const bool writable = (flags & (kKrnOpenReadWrite | kKrnOpenWriteOnly)) != 0;
  if (it == s.memFiles.end()) {
    if (!(flags & kKrnOpenCreate)) return -1;
    it = s.memFiles.emplace(name, std::make_shared<krn::MemFile>()).first;
  } else if (flags & kKrnOpenTruncate) {
    it->second->bytes.clear();
  }
  auto h = std::make_unique<Handle>();
  h->mem = it->second;
  h->writable = writable;
  return addHandle(s, std::move(h));
}

}  // namespace

extern "C" {

int32_t PICT_CDECL krnOpen(const char* name, int32_t flags, int32_t mode) {
  State& s = state();
  std::unique_lock<std::mutex> g(s.lock);
  const intptr_t a0 = reinterpret_cast<intptr_t>(name);
  if (krn::takeFault(s, kKrnSvcOpen)) {
    krn::logCall(s, kKrnSvcOpen, a0, flags, mode, 0, -1, true);
    return -1;
  }
  int32_t result = -1;
  if (name != nullptr && (flags & ~kKnownFlags) == 0) {
    if (isMemName(name)) {
      result = openMem(s, name, flags);
    } else {
      g.unlock();
      const int fd = KRN_OS_OPEN(name, osOpenFlags(flags), osCreateMode(mode));
      g.lock();
      if (fd >= 0) {
        auto h = std::make_unique<Handle>();
        h->fd = fd;
        h->writable = (flags & (kKrnOpenReadWrite | kKrnOpenWriteOnly)) != 0;
        result = addHandle(s, std::move(h));
        if (result < 0) KRN_OS_CLOSE(fd);
      }
    }
  }
  krn::logCall(s, kKrnSvcOpen, a0, flags, mode, 0, result, false);
  return result;
}

int32_t PICT_CDECL krnClose(int32_t handle) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  krn::takeFault(s, kKrnSvcClose);
  Handle* h = lookup(s, handle);
  int32_t result = -1;
  if (h != nullptr) {
    if (h->fd >= 0) KRN_OS_CLOSE(h->fd);
    s.handles[static_cast<size_t>(handle)].reset();
    --s.openHandles;
    result = 0;
  }
  krn::logCall(s, kKrnSvcClose, handle, 0, 0, 0, result, false);
  return result;
}

int32_t PICT_CDECL krnRead(int32_t handle, void* buffer, int32_t count) {
  State& s = state();
  std::unique_lock<std::mutex> g(s.lock);
  const bool fault = krn::takeFault(s, kKrnSvcRead);
  const intptr_t a1 = reinterpret_cast<intptr_t>(buffer);
  Handle* h = lookup(s, handle);
  int32_t want = count > 0 ? count : 0;
  if (fault) want /= 2;
  int32_t got = 0;
  if (h == nullptr || (buffer == nullptr && want > 0)) {
    got = -1;
  } else if (h->mem) {
    const auto& bytes = h->mem->bytes;
    const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(bytes.size()) - h->pos);
    got = static_cast<int32_t>(std::min<int64_t>(want, left));
    if (got > 0) std::memcpy(buffer, bytes.data() + h->pos, static_cast<size_t>(got));
    h->pos += got;
  } else {
    const int fd = h->fd;
    g.unlock();
    auto* out = static_cast<char*>(buffer);
    while (got < want) {
      const auto n = KRN_OS_READ(fd, out + got, static_cast<unsigned>(want - got));
      if (n < 0 && errno == EINTR) continue;  // a signal of the host's, not a failure
      if (n <= 0) break;
      got += static_cast<int32_t>(n);
    }
    g.lock();
  }
  krn::logCall(s, kKrnSvcRead, handle, a1, count, 0, got, fault);
  return got;
}

int32_t PICT_CDECL krnSeek(int32_t handle, int32_t offset, int32_t origin) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const bool fault = krn::takeFault(s, kKrnSvcSeek);
  Handle* h = lookup(s, handle);
  int64_t result = -1;
  if (!fault && h != nullptr && origin >= kKrnSeekSet && origin <= kKrnSeekEnd) {
    if (h->mem) {
      const int64_t base = origin == kKrnSeekSet   ? 0
                           : origin == kKrnSeekCur ? h->pos
                                                   : static_cast<int64_t>(h->mem->bytes.size());
      if (base + offset >= 0) result = h->pos = base + offset;
    } else {
      const int whence = origin == kKrnSeekSet ? SEEK_SET : origin == kKrnSeekCur ? SEEK_CUR : SEEK_END;
      result = KRN_OS_SEEK(h->fd, offset, whence);
    }
  }
  if (result > INT32_MAX) result = -1;  // positions are 32-bit at this interface
  krn::logCall(s, kKrnSvcSeek, handle, offset, origin, 0, result, fault);
  return static_cast<int32_t>(result);
}

int32_t PICT_CDECL krnWrite(int32_t handle, const void* buffer, int32_t count) {
  State& s = state();
  std::unique_lock<std::mutex> g(s.lock);
  const bool fault = krn::takeFault(s, kKrnSvcWrite);
  const intptr_t a1 = reinterpret_cast<intptr_t>(buffer);
  Handle* h = lookup(s, handle);
  int32_t want = count > 0 ? count : 0;
  if (fault) want /= 2;
  int32_t put = 0;
  if (h == nullptr || !h->writable || (buffer == nullptr && want > 0)) {
    put = -1;
  } else if (h->mem) {
    auto& bytes = h->mem->bytes;
    const auto end = static_cast<size_t>(h->pos) + static_cast<size_t>(want);
    if (bytes.size() < end) bytes.resize(end);
    if (want > 0) std::memcpy(bytes.data() + h->pos, buffer, static_cast<size_t>(want));
    h->pos += want;
    put = want;
  } else {
    const int fd = h->fd;
    g.unlock();
    const auto* in = static_cast<const char*>(buffer);
    while (put < want) {
      const auto n = KRN_OS_WRITE(fd, in + put, static_cast<unsigned>(want - put));
      if (n < 0 && errno == EINTR) continue;  // a signal of the host's, not a failure
      if (n <= 0) break;
      put += static_cast<int32_t>(n);
    }
    g.lock();
  }
  krn::logCall(s, kKrnSvcWrite, handle, a1, count, 0, put, fault);
  return put;
}

int32_t krnMemFileSet(const char* name, const void* data, int32_t size) {
  if (name == nullptr || !isMemName(name) || size < 0 || (data == nullptr && size > 0)) return -1;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto file = std::make_shared<krn::MemFile>();
  const auto* p = static_cast<const uint8_t*>(data);
  file->bytes.assign(p, p + size);
  s.memFiles[name] = std::move(file);
  return 1;
}

int32_t krnMemFileGet(const char* name, const uint8_t** data, int32_t* size) {
  if (name == nullptr) return -1;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.memFiles.find(name);
  if (it == s.memFiles.end()) return -1;
  if (data != nullptr) *data = it->second->bytes.data();
  if (size != nullptr) *size = static_cast<int32_t>(it->second->bytes.size());
  return 1;
}

void krnMemFileRemove(const char* name) {
  if (name == nullptr) return;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.memFiles.erase(name);
}

}  // extern "C"
