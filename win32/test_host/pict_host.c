/* A foreign host for the PICT filter, in C.
 *
 * It knows the filter only as a 32-bit host does: three exported entry
 * points, records at fixed byte offsets (declared here as byte arrays with
 * offset constants of our own, not from the filter's headers), the kernel's
 * services reached through the kernel library (by ordinal on Windows), and
 * the calling conventions of the interface. Every call into the filter and
 * the kernel goes through host_call, which measures how many argument bytes
 * the callee removed from the stack, so a wrong convention shows up as a
 * failure rather than as luck.
 *
 * Usage: pict_host LIBDIR OUTDIR FILE...
 *   LIBDIR holds the filter, the kernel and the vector library; OUTDIR
 *   receives the saved pictures. One line per operation and file goes to
 *   standard output, the same on Windows and on Linux for the same files.
 *   The exit status is 1 when a convention, a record or the kernel's
 *   resource counts are wrong (not for files the filter refuses).
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#define HOST_CDECL __cdecl
#define HOST_CALL_NAME "_host_call"
/* Hosts from other compilers keep the stack 4-byte aligned only; the
 * filter must cope, so calls are made that way here. */
#define HOST_CALL_MISALIGN "  subl $4, %esp\n"
#else
#define HOST_CALL_MISALIGN ""
#include <dlfcn.h>
#define HOST_CDECL
#define HOST_CALL_NAME "host_call"
#endif

typedef char host_needs_32bit_pointers[sizeof(void*) == 4 ? 1 : -1];

/* ---- Calls with a measured stack ----------------------------------------
 * host_call(fn, args, n, &popped) pushes n 32-bit arguments (args[0] last,
 * so it lands nearest the return address), calls fn with the stack aligned
 * to 16 bytes (on Windows to 4 bytes only, off by 4 from 16), and reports
 * in popped how many argument bytes fn removed: 0 for cdecl, 4 * n for
 * stdcall. The result is fn's 32-bit result. */
uint32_t HOST_CDECL host_call(const void* fn, const uint32_t* args, int32_t n, int32_t* popped);
__asm__(
    ".text\n"
    ".globl " HOST_CALL_NAME "\n" HOST_CALL_NAME ":\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  pushl %ebx\n"
    "  movl 16(%ebp), %ecx\n"          /* n */
    "  movl 12(%ebp), %esi\n"          /* args */
    "  leal 0(,%ecx,4), %eax\n"
    "  subl %eax, %esp\n"
    "  andl $-16, %esp\n"              /* room for the arguments, aligned at the call */
    HOST_CALL_MISALIGN
    "  movl %esp, %edi\n"
    "  xorl %edx, %edx\n"
    "1:\n"
    "  cmpl %ecx, %edx\n"
    "  jge 2f\n"
    "  movl (%esi,%edx,4), %eax\n"
    "  movl %eax, (%edi,%edx,4)\n"
    "  incl %edx\n"
    "  jmp 1b\n"
    "2:\n"
    "  movl %edi, %esi\n"              /* esi: stack pointer at the call (callee-saved) */
    "  call *8(%ebp)\n"
    "  movl %esp, %ecx\n"
    "  subl %esi, %ecx\n"              /* bytes the callee removed */
    "  movl 20(%ebp), %edx\n"
    "  movl %ecx, (%edx)\n"
    "  leal -12(%ebp), %esp\n"
    "  popl %ebx\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebp\n"
    "  ret\n");

static int g_failures;

static void fail(const char* what) {
  ++g_failures;
  printf("FAIL %s\n", what);
}

#if defined(_WIN32)
enum { kStdcallPops = 1 };
#else
enum { kStdcallPops = 0 };
#endif

/* Calls fn with n arguments; stdcall says whether the interface wants the
 * callee to remove them (on Windows; elsewhere there is one convention). */
static uint32_t call_checked(const char* name, const void* fn, int stdcall, int32_t n, const uint32_t* args) {
  int32_t popped = -1;
  const uint32_t r = host_call(fn, args, n, &popped);
  const int32_t want = (stdcall && kStdcallPops) ? 4 * n : 0;
  if (popped != want) {
    char text[128];
    snprintf(text, sizeof text, "convention of %s: removed %d argument bytes, want %d", name, (int)popped, (int)want);
    fail(text);
  }
  return r;
}

static uint32_t ptr32(const void* p) { return (uint32_t)(uintptr_t)p; }

/* ---- Records, by byte offset ------------------------------------------- */
static void put32(uint8_t* rec, int off, uint32_t v) {
  rec[off] = (uint8_t)v;
  rec[off + 1] = (uint8_t)(v >> 8);
  rec[off + 2] = (uint8_t)(v >> 16);
  rec[off + 3] = (uint8_t)(v >> 24);
}
static uint32_t get32(const uint8_t* rec, int off) {
  return (uint32_t)rec[off] | (uint32_t)rec[off + 1] << 8 | (uint32_t)rec[off + 2] << 16 | (uint32_t)rec[off + 3] << 24;
}
static int32_t geti(const uint8_t* rec, int off) { return (int32_t)get32(rec, off); }

enum { /* InfoRequest */
  IR_STREAM = 0x04, IR_INFO = 0x08, IR_VXRES = 0x10, IR_VYRES = 0x14, IR_VWIDTH = 0x3C, IR_VHEIGHT = 0x40,
  IR_VSIZEOPT = 0x44, IR_VMODE = 0x48, IR_SIZE = 0x60
};
enum { /* ImageInfo */
  II_FORMAT = 0x00, II_WIDTH = 0x14, II_HEIGHT = 0x18, II_BPP = 0x1C, II_IMAGESIZE = 0x24, II_COMPRESSION = 0x28,
  II_COMPRESSION_LEN = 20, II_3C = 0x3C, II_COLORORDER = 0x40, II_XRES = 0x4C, II_YRES = 0x50, II_SIZE = 0x80
};
enum { /* LoadRequest */
  LR_FILENAME = 0x00, LR_BITMAP = 0x04, LR_CALLBACK = 0x08, LR_USERDATA = 0x0C, LR_READBUF = 0x34,
  LR_ROWRANGE = 0x3C, LR_FIRSTROW = 0x44, LR_ROWCOUNT = 0x4C, LR_INFO = 0x58, LR_VECTOR = 0x78, LR_SIZE = 0x100
};
enum { /* BitmapRecord */
  BM_WIDTH = 0x08, BM_HEIGHT = 0x0C, BM_BPP = 0x10, BM_FLAGS = 0x20, BM_PALCOUNT = 0x24, BM_PALETTE = 0x28,
  BM_ROWORDER = 0x2C, BM_COLORORDER = 0x30, BM_SIZE = 0x40
};
enum { /* SaveRequest (byte-packed) */
  SR_FILENAME = 0x000, SR_BITMAP = 0x004, SR_BPP = 0x008, SR_FLAGS = 0x010, SR_PARAM1 = 0x014, SR_PARAM2 = 0x018,
  SR_BEGIN = 0x58F, SR_END = 0x593, SR_GETROW = 0x597, SR_VECTOR = 0x5B3, SR_SIZE = 0x600
};
enum { /* VectorDrawing of the vector library */
  VD_SIZE = 304, VD_OBJECTS = 64, VD_POINTS = 88, VD_PENS = 112, VD_BRUSHES = 160, VA_COUNT = 4
};
/* Bytes the filter must leave alone around each record: the host's own. */
enum { kGuard = 0xC3 };

/* ---- The libraries ------------------------------------------------------- */
typedef struct Libs {
  void* kernel;
  void* filter;
  void* vec;
  const void* fltInfo;
  const void* fltLoad;
  const void* fltSave;
  const void* krnOpen;   /* cdecl (name, flags, mode) */
  const void* krnClose;  /* cdecl (handle) */
  const void* krnRead;   /* cdecl (handle, buffer, count) */
  const void* krnSeek;   /* cdecl (handle, offset, origin) */
  const void* krnWrite;  /* cdecl (handle, buffer, count) */
  const void* krnAlloc;  /* stdcall (count) */
  const void* krnFree;   /* stdcall (block) */
  const void* krnInitBitmap;     /* stdcall (bitmap, width, height, bpp) */
  const void* krnCreatePalette;  /* stdcall (entries, count) */
  void (HOST_CDECL* krnFreePalette)(void*);
  int32_t (HOST_CDECL* krnPaletteCount)(const void*);
  const uint8_t* (HOST_CDECL* krnPaletteEntries)(const void*);
  int32_t (HOST_CDECL* krnDiagOpenHandles)(void);
  int32_t (HOST_CDECL* krnDiagLiveBlocks)(void);
  int32_t (HOST_CDECL* krnDiagLivePalettes)(void);
  const void* Q_VecInit;  /* cdecl (drawing), like every entry of the vector library */
  const void* Q_VecFree;  /* cdecl (drawing) */
} Libs;

static void* lib_open(const char* dir, const char* file) {
  char path[1024];
  snprintf(path, sizeof path, "%s/%s", dir, file);
#if defined(_WIN32)
  return (void*)LoadLibraryA(path);
#else
  return dlopen(path, RTLD_NOW | RTLD_GLOBAL);
#endif
}

static void* lib_sym(void* lib, const char* name) {
  void* p = NULL;
#if defined(_WIN32)
  FARPROC f = GetProcAddress((HMODULE)lib, name);
  memcpy(&p, &f, sizeof p);
#else
  p = dlsym(lib, name);
#endif
  if (p == NULL) {
    char text[128];
    snprintf(text, sizeof text, "missing export %s", name);
    fail(text);
  }
  return p;
}

/* The kernel's services: by ordinal where the platform has them, and the
 * name must lead to the same function. */
static const void* kernel_service(void* kernel, const char* name, int ordinal) {
  void* byName = lib_sym(kernel, name);
#if defined(_WIN32)
  void* byOrdinal = NULL;
  FARPROC f = GetProcAddress((HMODULE)kernel, (LPCSTR)(uintptr_t)ordinal);
  memcpy(&byOrdinal, &f, sizeof byOrdinal);
  if (byOrdinal == NULL || byOrdinal != byName) {
    char text[128];
    snprintf(text, sizeof text, "kernel ordinal %d is not %s", ordinal, name);
    fail(text);
  }
  return byOrdinal;
#else
  (void)ordinal;
  return byName;
#endif
}

static int libs_load(Libs* l, const char* dir) {
#if defined(_WIN32)
  const char* kernelFile = "ZQKRN11n.dll";
  const char* filterFile = "pictfilter.dll";
  const char* vecFile = "QVKRN11N.DLL";
#else
  const char* kernelFile = "libZQKRN11n.so";
  const char* filterFile = "libpictfilter.so";
  const char* vecFile = "libQVKRN11N.so";
#endif
  /* The kernel first: the filter's import of it then finds this copy. */
  void* kernel = lib_open(dir, kernelFile);
  void* filter = kernel ? lib_open(dir, filterFile) : NULL;
#if defined(_WIN32)
  /* Once more with the address it first took held by us: the loader must
   * move the filter, so its relocations (needed under address space
   * layout randomisation) are proved to work. */
  if (filter != NULL) {
    void* base = filter;
    void* held;
    FreeLibrary((HMODULE)filter);
    held = VirtualAlloc(base, 0x10000, MEM_RESERVE, PAGE_NOACCESS);
    filter = lib_open(dir, filterFile);
    if (held == NULL || filter == NULL || filter == base) fail("the filter did not load at a second address");
  }
#endif
  /* The host needs the vector library only to hand the filter drawings; a
   * run without one beside the filter proves the filter finds no other. */
  void* vec = filter ? lib_open(dir, vecFile) : NULL;
  if (filter == NULL) {
    fail("cannot load the filter or the kernel");
    return 0;
  }
  memset(l, 0, sizeof *l);
  l->kernel = kernel;
  l->filter = filter;
  l->vec = vec;
  l->fltInfo = lib_sym(filter, "fltInfo");
  l->fltLoad = lib_sym(filter, "fltLoad");
  l->fltSave = lib_sym(filter, "fltSave");
  l->krnOpen = kernel_service(kernel, "krnOpen", 189);
  l->krnClose = kernel_service(kernel, "krnClose", 188);
  l->krnAlloc = kernel_service(kernel, "krnAlloc", 174);
  l->krnFree = kernel_service(kernel, "krnFree", 179);
  l->krnRead = kernel_service(kernel, "krnRead", 190);
  l->krnSeek = kernel_service(kernel, "krnSeek", 191);
  l->krnWrite = kernel_service(kernel, "krnWrite", 192);
  l->krnInitBitmap = kernel_service(kernel, "krnInitBitmap", 134);
  l->krnCreatePalette = kernel_service(kernel, "krnCreatePalette", 163);
  *(void**)&l->krnFreePalette = lib_sym(kernel, "krnFreePalette");
  *(void**)&l->krnPaletteCount = lib_sym(kernel, "krnPaletteCount");
  *(void**)&l->krnPaletteEntries = lib_sym(kernel, "krnPaletteEntries");
  *(void**)&l->krnDiagOpenHandles = lib_sym(kernel, "krnDiagOpenHandles");
  *(void**)&l->krnDiagLiveBlocks = lib_sym(kernel, "krnDiagLiveBlocks");
  *(void**)&l->krnDiagLivePalettes = lib_sym(kernel, "krnDiagLivePalettes");
  if (vec != NULL) {
    l->Q_VecInit = lib_sym(vec, "Q_VecInit");
    l->Q_VecFree = lib_sym(vec, "Q_VecFree");
  }
  return g_failures == 0;
}

/* Unloads in the reverse order; the filter's DllMain sees the detach. */
static void libs_free(Libs* l) {
  void* mods[3];
  int i;
  mods[0] = l->vec;
  mods[1] = l->filter;
  mods[2] = l->kernel;
  for (i = 0; i < 3; ++i) {
    if (mods[i] == NULL) continue;
#if defined(_WIN32)
    if (!FreeLibrary((HMODULE)mods[i])) fail("FreeLibrary");
#else
    if (dlclose(mods[i]) != 0) fail("dlclose");
#endif
  }
  memset(l, 0, sizeof *l);
}

static int32_t krn_open(const Libs* l, const char* name, int32_t flags, int32_t mode) {
  const uint32_t a[3] = {ptr32(name), (uint32_t)flags, (uint32_t)mode};
  return (int32_t)call_checked("krnOpen", l->krnOpen, 0, 3, a);
}
static void krn_close(const Libs* l, int32_t handle) {
  const uint32_t a[1] = {(uint32_t)handle};
  call_checked("krnClose", l->krnClose, 0, 1, a);
}
/* Byte ranges of a host record the filter may write; every other byte must
 * come back as the host left it. */
typedef struct Span {
  int off, len;
} Span;

static void check_untouched(const char* what, const uint8_t* before, const uint8_t* after, int size,
                            const Span* allowed, int nAllowed) {
  int i, k;
  for (i = 0; i < size; ++i) {
    int free_byte = 0;
    for (k = 0; k < nAllowed; ++k)
      if (i >= allowed[k].off && i < allowed[k].off + allowed[k].len) free_byte = 1;
    if (!free_byte && before[i] != after[i]) {
      char text[128];
      snprintf(text, sizeof text, "%s: byte 0x%02X changed", what, (unsigned)i);
      fail(text);
      return;
    }
  }
}

/* Calls an entry point (stdcall, one argument) with its request record,
 * which the filter may change only in the allowed spans. */
static int32_t flt_call(const char* name, const void* fn, uint8_t* request, int size, const Span* allowed,
                        int nAllowed) {
  uint8_t before[SR_SIZE];
  const uint32_t a[1] = {ptr32(request)};
  int32_t r;
  memcpy(before, request, (size_t)size);
  r = (int32_t)call_checked(name, fn, 1, 1, a);
  check_untouched(name, before, request, size, allowed, nAllowed);
  return r;
}

static void check_kernel(const Libs* l, const char* when);

/* ---- Checksums ----------------------------------------------------------- */
static uint32_t fnv(uint32_t h, const uint8_t* p, size_t n) {
  size_t i;
  for (i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}
enum { kFnvStart = 2166136261u };

static int file_sum(const char* path, uint32_t* sum, long* size) {
  uint8_t buf[4096];
  size_t n;
  FILE* f = fopen(path, "rb");
  if (f == NULL) return 0;
  *sum = kFnvStart;
  *size = 0;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    *sum = fnv(*sum, buf, n);
    *size += (long)n;
  }
  fclose(f);
  return 1;
}

static const char* base_name(const char* path) {
  const char* b = path;
  const char* p;
  for (p = path; *p; ++p)
    if (*p == '/' || *p == '\\') b = p + 1;
  return b;
}

/* ---- An image held by the host ------------------------------------------ */
typedef struct Image {
  int32_t width, height, bpp;
  int32_t rowBytes;     /* bytes of one row as the filter hands it over */
  uint8_t* pixels;      /* height * rowBytes */
  uint8_t palette[256 * 4];  /* blue, green, red, 0 */
  int32_t paletteCount;
  int32_t rowsSeen;
  int32_t badCalls;     /* callback arguments that broke the contract */
  uint32_t sum;
  uint8_t* info;        /* the ImageInfo of the load, to check the callback's first argument */
  uint8_t bitmap[BM_SIZE];  /* the BitmapRecord of the load */
  uintptr_t frame;          /* where the callback's frame sat at its first call */
  int32_t first, end;       /* rows asked for: first up to end (exclusive) */
} Image;

/* A callback that the filter calls with the wrong convention leaves the
 * stack a few bytes off after each call: the callback's own frame then
 * moves from one row to the next. Records the first position, and tells
 * whether a later call found its frame elsewhere. */
static int frame_moved(uintptr_t* first) {
  volatile char probe = 0;
  const uintptr_t here = (uintptr_t)&probe;
  if (*first == 0) *first = here;
  return *first != here;
}

static int32_t row_bytes(int32_t width, int32_t bpp) {
  switch (bpp) {
    case 1: return (width + 7) / 8;
    case 4: return (width + 1) / 2;
    case 8: return width;
    case 2: return (width + 3) / 4; /* refused by the filter, asked anyway */
    case 16: return 2 * width;
    case 24: return 3 * width;
    case 32: return 4 * width;
    default: return 0;
  }
}

static int32_t HOST_CDECL on_row(uint32_t info, uint32_t bitmap, uint32_t row, uint32_t flags, int32_t index,
                                 int32_t count, uint32_t user) {
  Image* im = (Image*)(uintptr_t)user;
  const uint8_t* bytes = (const uint8_t*)(uintptr_t)row;
  uint32_t want = 3;
  if (index == 0) want |= 4;
  if (index == im->height - 1) want |= 8;
  /* Rows arrive in order, each once, only those asked for. */
  if (info != ptr32(im->info) || bitmap != ptr32(im->bitmap) || count != 1 || flags != want ||
      index != im->first + im->rowsSeen || index >= im->end || index >= im->height || frame_moved(&im->frame)) {
    ++im->badCalls;
    return -1000;
  }
  im->sum = fnv(im->sum, bytes, (size_t)im->rowBytes);
  memcpy(im->pixels + (size_t)index * (size_t)im->rowBytes, bytes, (size_t)im->rowBytes);
  ++im->rowsSeen;
  return 1;
}

/* ---- Raster save callbacks ---------------------------------------------- */
typedef struct SaveState {
  uint8_t requestBitmap[BM_SIZE];  /* first: endSave finds the state through it */
  const Image* image;
  uint8_t saveBitmap[BM_SIZE];
  uint8_t rowBuffer[4 * 4096];
  uint8_t colours[8 + 256 * 4];
  int32_t begins, ends, rows, badCalls;
  int bottomUp;  /* rowOrder 2: rows asked from the last to the first */
  uintptr_t frame;
} SaveState;

static int32_t HOST_CDECL on_begin(uint32_t bitmap, uint32_t saveBitmapOut, int32_t bpp, uint32_t flagsAddr,
                                   uint32_t rowBufferOut, int32_t one, uint32_t p1, uint32_t p2,
                                   uint32_t colourOut) {
  SaveState* st = (SaveState*)(uintptr_t)p1;
  (void)flagsAddr;
  ++st->begins;
  if (bitmap != ptr32(st->requestBitmap)) ++st->badCalls;
  if (one != 1 || p2 != 0x5A5A1234u || bpp != st->image->bpp) ++st->badCalls;
  memset(st->saveBitmap, 0, sizeof st->saveBitmap);
  put32(st->saveBitmap, BM_WIDTH, (uint32_t)st->image->width);
  put32(st->saveBitmap, BM_HEIGHT, (uint32_t)st->image->height);
  put32(st->saveBitmap, BM_BPP, (uint32_t)st->image->bpp);
  put32(st->saveBitmap, BM_PALCOUNT, (uint32_t)st->image->paletteCount);
  memset(st->colours, 0, sizeof st->colours);
  memcpy(st->colours + 8, st->image->palette, sizeof st->image->palette);
  *(uint32_t*)(uintptr_t)saveBitmapOut = ptr32(st->saveBitmap);
  *(uint32_t*)(uintptr_t)rowBufferOut = ptr32(st->rowBuffer);
  *(uint32_t*)(uintptr_t)colourOut = ptr32(st->colours);
  return 1;
}

static int32_t HOST_CDECL on_get_row(uint32_t bitmap, uint32_t saveBitmap, uint32_t destination, int32_t row,
                                     int32_t one, uint32_t flags, uint32_t p1, uint32_t p2, uint32_t colours) {
  SaveState* st = (SaveState*)(uintptr_t)p1;
  const Image* im = st->image;
  uint8_t* out = (uint8_t*)(uintptr_t)destination;
  (void)bitmap;
  if (saveBitmap != ptr32(st->saveBitmap) || colours != ptr32(st->colours) || one != 1 || p2 != 0x5A5A1234u ||
      row < 0 || row >= im->height || ((flags & 0x1000u) != 0) != (im->bpp == 24) || frame_moved(&st->frame)) {
    ++st->badCalls;
    return -1001;
  }
  if (im->bpp != 24 && out != st->rowBuffer) {
    ++st->badCalls;
    return -1002;
  }
  /* One row per call, in the order the bitmap's rowOrder asks for. */
  if (row != (st->bottomUp ? im->height - 1 - st->rows : st->rows)) {
    ++st->badCalls;
    return -1003;
  }
  ++st->rows;
  memcpy(out, im->pixels + (size_t)row * (size_t)im->rowBytes, (size_t)im->rowBytes);
  return 1;
}

static int32_t HOST_CDECL on_end(uint32_t bitmap, uint32_t saveBitmapAddr, uint32_t flagsAddr,
                                 uint32_t rowBufferAddr, uint32_t colourAddr) {
  SaveState* st = (SaveState*)(uintptr_t)bitmap;
  (void)flagsAddr;
  if (*(uint32_t*)(uintptr_t)saveBitmapAddr != ptr32(st->saveBitmap) ||
      *(uint32_t*)(uintptr_t)rowBufferAddr != ptr32(st->rowBuffer) ||
      *(uint32_t*)(uintptr_t)colourAddr != ptr32(st->colours))
    ++st->badCalls;
  ++st->ends;
  return 1;
}

/* ---- Operations ---------------------------------------------------------- */
static void print_info(const char* what, const char* name, int32_t r, const uint8_t* ii) {
  char comp[II_COMPRESSION_LEN + 1];
  memcpy(comp, ii + II_COMPRESSION, II_COMPRESSION_LEN);
  comp[II_COMPRESSION_LEN] = '\0';
  if (r != 1) {
    printf("%s %s r=%d\n", what, name, (int)r);
    return;
  }
  printf("%s %s r=1 format=%d size=%dx%d bpp=%d imageSize=%d compression=\"%s\" colorOrder=%d res=%dx%d\n", what,
         name, (int)geti(ii, II_FORMAT), (int)geti(ii, II_WIDTH), (int)geti(ii, II_HEIGHT), (int)geti(ii, II_BPP),
         (int)geti(ii, II_IMAGESIZE), comp, (int)geti(ii, II_COLORORDER), (int)geti(ii, II_XRES),
         (int)geti(ii, II_YRES));
}

/* The ImageInfo fields fltInfo fills; the vector path also clears 0x3C. */
static const Span kInfoFields[] = {{II_FORMAT, 4}, {II_WIDTH, 12}, {II_IMAGESIZE, 4}, {II_COMPRESSION, II_COMPRESSION_LEN},
                                   {II_COLORORDER, 4}, {II_XRES, 8}, {II_3C, 4}};
/* The BitmapRecord fields a raster load writes (size and depth, the bytes
 * per line and the set-up flag through krnInitBitmap). */
static const Span kLoadBitmapFields[] = {{BM_WIDTH, 16}, {BM_FLAGS, 20}};

static int32_t do_info(const Libs* l, const char* path, int vector, uint8_t* ii) {
  uint8_t ir[IR_SIZE];
  uint8_t before[II_SIZE];
  int32_t r;
  const int32_t h = krn_open(l, path, 0x8000, 0x100);
  memset(ii, kGuard, II_SIZE);
  if (h < 0) return -10000;
  memset(ir, kGuard, sizeof ir);
  put32(ir, IR_STREAM, (uint32_t)h);
  put32(ir, IR_INFO, ptr32(ii));
  put32(ir, IR_VXRES, 72);
  put32(ir, IR_VYRES, 96);
  put32(ir, IR_VWIDTH, 0);
  put32(ir, IR_VHEIGHT, 300);
  put32(ir, IR_VSIZEOPT, 0);
  put32(ir, IR_VMODE, vector ? 1 : 0);
  memcpy(before, ii, II_SIZE);
  r = flt_call("fltInfo", l->fltInfo, ir, IR_SIZE, NULL, 0);
  krn_close(l, h);
  check_untouched(vector ? "ImageInfo of a vector fltInfo" : "ImageInfo of a raster fltInfo", before, ii, II_SIZE,
                  kInfoFields, vector ? 7 : 6);
  if (vector && r == 1 && get32(ii, II_3C) != 0) fail("vector fltInfo leaves ImageInfo 0x3C set");
  return r;
}

/* Raster load into im, all rows or (count 0 or more) count rows from first;
 * returns the filter's result. */
static int32_t do_load(const Libs* l, const char* path, uint8_t* ii, Image* im, int32_t first, int32_t count) {
  uint8_t lr[LR_SIZE];
  uint8_t bmBefore[BM_SIZE];
  uint8_t iiBefore[II_SIZE];
  uint8_t* bm;
  int32_t r;
  const int32_t bpp = geti(ii, II_BPP);
  memset(im, 0, sizeof *im);
  im->width = geti(ii, II_WIDTH);
  im->height = geti(ii, II_HEIGHT);
  im->bpp = bpp;
  im->rowBytes = row_bytes(im->width, bpp);
  im->sum = kFnvStart;
  im->info = ii;
  bm = im->bitmap;
  if (im->width <= 0 || im->height <= 0 || im->rowBytes <= 0 || im->rowBytes > 4 * 4096 ||
      (double)im->rowBytes * im->height > 256.0 * 1024 * 1024)
    return -20000;
  im->pixels = (uint8_t*)calloc((size_t)im->height, (size_t)im->rowBytes);
  if (im->pixels == NULL) return -20001;
  memset(bm, kGuard, BM_SIZE);
  put32(bm, BM_WIDTH, (uint32_t)im->width);
  put32(bm, BM_BPP, (uint32_t)bpp);
  put32(bm, BM_FLAGS, 0); /* not set up: the filter has the kernel do it */
  put32(bm, BM_PALCOUNT, 0);
  memset(lr, kGuard, sizeof lr);
  put32(lr, LR_FILENAME, ptr32(path));
  put32(lr, LR_BITMAP, ptr32(bm));
  put32(lr, LR_CALLBACK, ptr32((const void*)(uintptr_t)&on_row));
  put32(lr, LR_USERDATA, ptr32(im));
  put32(lr, LR_READBUF, 4096);
  put32(lr, LR_ROWRANGE, count >= 0 ? 1 : 0);
  put32(lr, LR_FIRSTROW, (uint32_t)first);
  put32(lr, LR_ROWCOUNT, (uint32_t)count);
  put32(lr, LR_INFO, ptr32(ii));
  im->first = count >= 0 ? first : 0;
  im->end = count >= 0 ? first + count : im->height;
  memcpy(bmBefore, bm, BM_SIZE);
  memcpy(iiBefore, ii, II_SIZE);
  r = flt_call("fltLoad", l->fltLoad, lr, LR_SIZE, NULL, 0);
  check_untouched("BitmapRecord of fltLoad", bmBefore, bm, BM_SIZE, kLoadBitmapFields, 2);
  check_untouched("ImageInfo of fltLoad", iiBefore, ii, II_SIZE, NULL, 0);
  if (get32(bm, BM_FLAGS) & 1u) {
    if (geti(bm, BM_HEIGHT) != im->height) fail("krnInitBitmap left a wrong height");
  }
  {
    const void* palette = (const void*)(uintptr_t)get32(bm, BM_PALETTE);
    const int32_t colours = geti(bm, BM_PALCOUNT);
    if (r == 1 && bpp <= 8 && colours > 0 && colours <= 256 && palette != NULL) {
      if (l->krnPaletteCount(palette) != colours) fail("palette count differs from the bitmap's");
      im->paletteCount = colours;
      memcpy(im->palette, l->krnPaletteEntries(palette), (size_t)colours * 4);
    }
    if (colours > 0 && palette != NULL) l->krnFreePalette((void*)palette);
  }
  if (im->badCalls) fail("row callback arguments");
  return r;
}

static const Span kSaveFlagsField[] = {{SR_FLAGS, 4}};

static void do_save(const Libs* l, const char* label, const char* outPath, const Image* im, int bottomUp) {
  uint8_t sr[SR_SIZE];
  SaveState* st = (SaveState*)calloc(1, sizeof *st);
  uint8_t* bm;
  uint32_t sum = 0;
  long size = 0;
  int32_t r;
  if (st == NULL) return;
  st->image = im;
  st->bottomUp = bottomUp;
  bm = st->requestBitmap;
  memset(bm, kGuard, BM_SIZE);
  put32(bm, BM_WIDTH, (uint32_t)im->width);
  put32(bm, BM_HEIGHT, (uint32_t)im->height);
  put32(bm, BM_ROWORDER, bottomUp ? 2 : 0);
  memset(sr, kGuard, sizeof sr);
  put32(sr, SR_FILENAME, ptr32(outPath));
  put32(sr, SR_BITMAP, ptr32(bm));
  put32(sr, SR_BPP, (uint32_t)im->bpp);
  put32(sr, SR_FLAGS, 0x20);
  put32(sr, SR_PARAM1, ptr32(st));
  put32(sr, SR_PARAM2, 0x5A5A1234u);
  put32(sr, SR_BEGIN, ptr32((const void*)(uintptr_t)&on_begin));
  put32(sr, SR_END, ptr32((const void*)(uintptr_t)&on_end));
  put32(sr, SR_GETROW, ptr32((const void*)(uintptr_t)&on_get_row));
  put32(sr, SR_VECTOR, 0);
  r = flt_call("fltSave", l->fltSave, sr, SR_SIZE, kSaveFlagsField, 1);
  if (st->badCalls) fail("save callback arguments");
  if (st->begins != st->ends) fail("endSave not called once per beginSave");
  {
    const uint32_t flags = get32(sr, SR_FLAGS);
    if ((flags & ~0x1000u) != 0x20 || (im->bpp == 24 && st->begins > 0 && !(flags & 0x1000u)))
      fail("save flags");
  }
  if (r == 1 && file_sum(outPath, &sum, &size))
    printf("save %s r=1 bpp=%d rows=%d bytes=%ld sum=%08x\n", label, (int)im->bpp, (int)st->rows, size,
           (unsigned)sum);
  else
    printf("save %s r=%d bpp=%d\n", label, (int)r, (int)im->bpp);
  free(st);
}

static void do_vector(const Libs* l, const char* path, const char* name, const char* outDir) {
  uint8_t ii[II_SIZE];
  uint8_t lr[LR_SIZE];
  uint8_t drawing[VD_SIZE];
  int32_t r = do_info(l, path, 1, ii);
  print_info("vinfo", name, r, ii);
  if (r != 1 || l->vec == NULL) return;
  memset(drawing, 0, sizeof drawing);
  {
    const uint32_t a[1] = {ptr32(drawing)};
    call_checked("Q_VecInit", l->Q_VecInit, 0, 1, a);
  }
  memset(lr, kGuard, sizeof lr);
  put32(lr, LR_FILENAME, ptr32(path));
  put32(lr, LR_BITMAP, 0);
  put32(lr, LR_VECTOR, ptr32(drawing));
  r = flt_call("fltLoad", l->fltLoad, lr, LR_SIZE, NULL, 0);
  if (r != 1) {
    printf("vload %s r=%d\n", name, (int)r);
  } else {
    uint8_t sr[SR_SIZE];
    char outPath[1024];
    uint32_t sum = 0;
    long size = 0;
    printf("vload %s r=1 objects=%d points=%d pens=%d brushes=%d\n", name, (int)geti(drawing, VD_OBJECTS + VA_COUNT),
           (int)geti(drawing, VD_POINTS + VA_COUNT), (int)geti(drawing, VD_PENS + VA_COUNT),
           (int)geti(drawing, VD_BRUSHES + VA_COUNT));
    snprintf(outPath, sizeof outPath, "%s/vector-%s", outDir, name);
    memset(sr, kGuard, sizeof sr);
    put32(sr, SR_FILENAME, ptr32(outPath));
    put32(sr, SR_VECTOR, ptr32(drawing));
    r = flt_call("fltSave", l->fltSave, sr, SR_SIZE, NULL, 0);
    if (r == 1 && file_sum(outPath, &sum, &size))
      printf("vsave %s r=1 bytes=%ld sum=%08x\n", name, size, (unsigned)sum);
    else
      printf("vsave %s r=%d\n", name, (int)r);
  }
  {
    const uint32_t a[1] = {ptr32(drawing)};
    call_checked("Q_VecFree", l->Q_VecFree, 0, 1, a);
  }
}

/* Each of the nine services once, as the filter calls them, so their
 * conventions and effects are proved at this interface too: a file written,
 * sought and read back, a block, a bitmap set up and a palette. */
static void check_kernel_services(const Libs* l, const char* outDir) {
  char path[1024];
  uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t back[8];
  uint8_t bm[BM_SIZE];
  const uint8_t entries[8] = {10, 20, 30, 0, 40, 50, 60, 0};
  int32_t h;
  snprintf(path, sizeof path, "%s/kernel-check.bin", outDir);
  h = krn_open(l, path, 0x8302, 0x80);
  if (h < 0) {
    fail("krnOpen for writing");
    return;
  }
  {
    const uint32_t w[3] = {(uint32_t)h, ptr32(bytes), 8};
    const uint32_t sk[3] = {(uint32_t)h, 3, 0};
    const uint32_t rd[3] = {(uint32_t)h, ptr32(back), 5};
    if (call_checked("krnWrite", l->krnWrite, 0, 3, w) != 8) fail("krnWrite");
    if (call_checked("krnSeek", l->krnSeek, 0, 3, sk) != 3) fail("krnSeek");
    if (call_checked("krnRead", l->krnRead, 0, 3, rd) != 5 || memcmp(back, bytes + 3, 5) != 0) fail("krnRead");
  }
  krn_close(l, h);
  {
    const uint32_t count = 16;
    const uint32_t block = call_checked("krnAlloc", l->krnAlloc, 1, 1, &count);
    if (block == 0) fail("krnAlloc");
    call_checked("krnFree", l->krnFree, 1, 1, &block);
  }
  {
    uint32_t a[4];
    memset(bm, 0, sizeof bm);
    a[0] = ptr32(bm);
    a[1] = 9;
    a[2] = 7;
    a[3] = 4;
    call_checked("krnInitBitmap", l->krnInitBitmap, 1, 4, a);
    if (geti(bm, BM_WIDTH) != 9 || geti(bm, BM_HEIGHT) != 7 || geti(bm, BM_BPP) != 4 || !(get32(bm, BM_FLAGS) & 1u))
      fail("krnInitBitmap");
  }
  {
    const uint32_t a[2] = {ptr32(entries), 2};
    void* palette = (void*)(uintptr_t)call_checked("krnCreatePalette", l->krnCreatePalette, 1, 2, a);
    if (palette == NULL || l->krnPaletteCount(palette) != 2 || memcmp(l->krnPaletteEntries(palette), entries, 8) != 0)
      fail("krnCreatePalette");
    if (palette != NULL) l->krnFreePalette(palette);
  }
  check_kernel(l, "the kernel's own check");
}

static void check_kernel(const Libs* l, const char* when) {
  const int32_t h = l->krnDiagOpenHandles(), b = l->krnDiagLiveBlocks(), p = l->krnDiagLivePalettes();
  if (h != 0 || b != 0 || p != 0) {
    char text[160];
    snprintf(text, sizeof text, "kernel holds %d handles, %d blocks, %d palettes after %s", (int)h, (int)b, (int)p,
             when);
    fail(text);
  }
}

static void do_file(const Libs* l, const char* path, const char* outDir) {
  const char* name = base_name(path);
  uint8_t ii[II_SIZE];
  int32_t r = do_info(l, path, 0, ii);
  print_info("info", name, r, ii);
  if (r == 1) {
    Image im;
    r = do_load(l, path, ii, &im, 0, -1);
    if (r == 1)
      printf("load %s r=1 rows=%d palette=%d sum=%08x\n", name, (int)im.rowsSeen, (int)im.paletteCount,
             (unsigned)im.sum);
    else
      printf("load %s r=%d rows=%d\n", name, (int)r, (int)im.rowsSeen);
    if (r == 1 && (im.bpp == 1 || im.bpp == 4 || im.bpp == 8 || im.bpp == 24) && im.rowsSeen == im.height) {
      char outPath[1024];
      snprintf(outPath, sizeof outPath, "%s/resave-%s", outDir, name);
      do_save(l, base_name(outPath), outPath, &im, 0);
    }
    free(im.pixels);
    if (r == 1 && im.height > 2) {
      /* Two rows from the second one: the row range fields of the request. */
      r = do_load(l, path, ii, &im, 1, 2);
      printf("range %s r=%d rows=%d sum=%08x\n", name, (int)r, (int)im.rowsSeen, (unsigned)im.sum);
      free(im.pixels);
    }
  }
  do_vector(l, path, name, outDir);
  check_kernel(l, name);
}

/* Pictures made by the host itself, saved at every depth the writer takes,
 * then read back. */
static void do_synthetic(const Libs* l, const char* outDir) {
  static const int32_t depths[] = {1, 4, 8, 24};
  size_t d;
  for (d = 0; d < sizeof depths / sizeof depths[0]; ++d) {
    Image im;
    char label[32];
    char outPath[1024];
    int32_t x, y, i;
    memset(&im, 0, sizeof im);
    im.width = 37;
    im.height = 11;
    im.bpp = depths[d];
    im.rowBytes = row_bytes(im.width, im.bpp);
    im.pixels = (uint8_t*)calloc((size_t)im.height, (size_t)im.rowBytes);
    if (im.pixels == NULL) return;
    for (y = 0; y < im.height; ++y)
      for (x = 0; x < im.rowBytes; ++x) im.pixels[y * im.rowBytes + x] = (uint8_t)(x < 9 ? 0x11 * y : x * 7 + y * 13);
    im.paletteCount = im.bpp == 24 ? 0 : 1 << (im.bpp > 8 ? 8 : im.bpp);
    for (i = 0; i < im.paletteCount; ++i) {
      im.palette[4 * i] = (uint8_t)(i * 3);
      im.palette[4 * i + 1] = (uint8_t)(255 - i);
      im.palette[4 * i + 2] = (uint8_t)(i * 5);
    }
    snprintf(label, sizeof label, "synthetic-%d.pict", (int)im.bpp);
    snprintf(outPath, sizeof outPath, "%s/%s", outDir, label);
    do_save(l, label, outPath, &im, 0);
    {
      /* The same rows handed over bottom up (rowOrder 2). */
      char upPath[1024];
      snprintf(upPath, sizeof upPath, "%s/up-%s", outDir, label);
      do_save(l, base_name(upPath), upPath, &im, 1);
    }
    free(im.pixels);
    do_file(l, outPath, outDir);
  }
}

int main(int argc, char** argv) {
  Libs libs;
  int i;
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY); /* the same bytes as on Linux */
#endif
  setvbuf(stdout, NULL, _IOLBF, 4096);
  if (argc < 3) {
    fprintf(stderr, "usage: pict_host LIBDIR OUTDIR [FILE...]\n");
    return 2;
  }
  if (!libs_load(&libs, argv[1])) return 1;
  check_kernel_services(&libs, argv[2]);
  do_synthetic(&libs, argv[2]);
  for (i = 3; i < argc; ++i) do_file(&libs, argv[i], argv[2]);
  check_kernel(&libs, "all files");
  libs_free(&libs);
  printf("done failures=%d\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
