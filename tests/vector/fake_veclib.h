// A recording stand-in for the vector library, bound into a VectorApi the
// way VectorApiLoad binds the real one: every call is logged, every record
// kept, and any call can be made to fail with a chosen result.
#ifndef PICT_FAKE_VECLIB_H
#define PICT_FAKE_VECLIB_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pict_vector_api.h"

namespace pict_test {

struct FakeText {
  VecTextDesc desc;
  std::string text;
};

struct FakeVec {
  std::vector<std::string> calls;  // entry point names, in call order
  std::vector<VecPenDesc> pens;
  std::vector<VecBrushDesc> brushes;
  std::vector<VecFontDesc> fonts;
  std::vector<VecLineDesc> lines;
  std::vector<FakeText> texts;
  std::vector<VecPolygonDesc> polygons;
  std::vector<VecEllipticalDesc> ellipticals;
  std::vector<int32_t> kinds;        // object kinds in the order added
  std::vector<int32_t> trigAngles;   // arguments of Q_VecCos / Q_VecSin, in order
  int32_t createResult = 1;
  // The failAt-th call (1-based) of failName returns failValue instead.
  std::string failName;
  int32_t failAt = 0;
  int32_t failValue = -1;
  int32_t seen = 0;

  bool Fails(const char* name) {
    calls.push_back(name);
    if (failName != name) return false;
    return ++seen == failAt;
  }
  int32_t Count(const std::string& name) const {
    int32_t n = 0;
    for (const auto& c : calls) n += c == name;
    return n;
  }
};

inline FakeVec& Fake() {
  static FakeVec fake;
  return fake;
}
inline void FakeReset() { Fake() = FakeVec{}; }

namespace fake_detail {

inline int32_t QVEC_CALL Init(VectorDrawing* d) {
  Fake().Fails("Q_VecInit");
  std::memset(d, 0, sizeof *d);
  return 1;
}
inline int32_t QVEC_CALL Free(VectorDrawing*) {
  Fake().Fails("Q_VecFree");
  return 1;
}
inline int32_t QVEC_CALL Copy(VectorDrawing*, const VectorDrawing*) {
  return Fake().Fails("Q_VecCopy") ? Fake().failValue : 1;
}
inline int32_t QVEC_CALL SetPan(VectorDrawing*, float, float) { return 1; }
inline int32_t QVEC_CALL SetCamera(VectorDrawing*, float) { return 1; }
inline void* QVEC_CALL ArrayGet(const VecArray*, int32_t) { return nullptr; }
inline int32_t QVEC_CALL PointCopy(VecPoint* to, const VecPoint* from) {
  Fake().Fails("Q_VecPointCopy");
  *to = *from;
  return 1;
}
// Exact values for the angles the tests use, so points compare exactly.
inline double Unit(int32_t deg, bool sine) {
  int32_t d = ((deg % 360) + 360) % 360;
  if (sine) d = (d + 270) % 360;  // sin(a) = cos(a - 90)
  switch (d) {
    case 0: return 1.0;
    case 90: return 0.0;
    case 180: return -1.0;
    case 270: return 0.0;
    default: return 0.5;  // not a real cosine; tests only check that it is used
  }
}
inline double QVEC_CALL Sin(int32_t deg) {
  Fake().Fails("Q_VecSin");
  Fake().trigAngles.push_back(deg);
  return Unit(deg, true);
}
inline double QVEC_CALL Cos(int32_t deg) {
  Fake().Fails("Q_VecCos");
  Fake().trigAngles.push_back(deg);
  return Unit(deg, false);
}
inline int32_t QVEC_CALL GetSize(VectorDrawing*, int32_t, int32_t*, int32_t*) { return 1; }
inline int32_t QVEC_CALL AddPen(VectorDrawing*, const VecPenDesc* p) {
  if (Fake().Fails("Q_VecAddPen")) return Fake().failValue;
  Fake().pens.push_back(*p);
  return static_cast<int32_t>(Fake().pens.size() - 1);
}
inline int32_t QVEC_CALL AddFont(VectorDrawing*, const VecFontDesc* f) {
  if (Fake().Fails("Q_VecAddFont")) return Fake().failValue;
  Fake().fonts.push_back(*f);
  return static_cast<int32_t>(Fake().fonts.size() - 1);
}
inline int32_t QVEC_CALL AddBrush(VectorDrawing*, const VecBrushDesc* b) {
  if (Fake().Fails("Q_VecAddBrush")) return Fake().failValue;
  Fake().brushes.push_back(*b);
  return static_cast<int32_t>(Fake().brushes.size() - 1);
}
inline int32_t QVEC_CALL AddLine(VectorDrawing*, const VecLineDesc* l) {
  if (Fake().Fails("Q_VecAddLine")) return Fake().failValue;
  Fake().lines.push_back(*l);
  Fake().kinds.push_back(kVecKindLine);
  return 1;
}
inline int32_t QVEC_CALL AddText(VectorDrawing*, const VecTextDesc* t) {
  if (Fake().Fails("Q_VecAddText")) return Fake().failValue;
  Fake().texts.push_back(FakeText{*t, t->text.text});
  Fake().kinds.push_back(kVecKindText);
  return 1;
}
inline int32_t QVEC_CALL AddPolygon(VectorDrawing*, const VecPolygonDesc* p) {
  if (Fake().Fails("Q_VecAddPolygon")) return Fake().failValue;
  Fake().polygons.push_back(*p);
  Fake().kinds.push_back(kVecKindPolygon);
  return 1;
}
inline int32_t QVEC_CALL AddElliptical(VectorDrawing*, const VecEllipticalDesc* e) {
  if (Fake().Fails("Q_VecAddElliptical")) return Fake().failValue;
  Fake().ellipticals.push_back(*e);
  Fake().kinds.push_back(kVecKindElliptical);
  return 1;
}
inline int32_t QVEC_CALL CreateObjects(VectorDrawing*) {
  Fake().Fails("Q_VecCreateObjects");
  return Fake().createResult;
}

}  // namespace fake_detail

// Fills the table with the fake entry points (module stays null).
inline void FakeApi(VectorApi* api) {
  namespace f = fake_detail;
  *api = VectorApi{nullptr,     f::Init,    f::Free,   f::Copy,    f::SetPan,        f::SetCamera,
                   f::ArrayGet, f::PointCopy, f::Sin,  f::Cos,     f::GetSize,       f::AddPen,
                   f::AddFont,  f::AddBrush, f::AddLine, f::AddText, f::AddPolygon, f::AddElliptical,
                   f::CreateObjects};
}

}  // namespace pict_test

#endif
