#pragma once
// One style value: a value of eight kinds plus its unit, and the named constants that hold one.

#include "trellis/style/Property.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace Kelo::Facet {
class Font;
}

namespace Kelo::Trellis {

class LazyPicture;

struct tPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const tPoint&) const = default;
};

struct tPropertyValue {
  // The alternative's index is the value kind: 0 float, 1 unsigned (colours), 2 int, 3 bool,
  // 4 text, 5 font, 6 point, 7 picture reference.
  enum eKind : size_t {
    eFloat = 0,
    eUnsigned = 1,
    eInt = 2,
    eBool = 3,
    eString = 4,
    eFontKind = 5,
    ePointKind = 6,
    ePictureKind = 7,
  };
  using tValue = std::variant<float, uint32_t, int32_t, bool, std::string, std::shared_ptr<Facet::Font>, tPoint,
                              std::shared_ptr<LazyPicture>>;

  tValue value = int32_t(0);
  Property::eUnit unit = Property::eNumber;

  size_t kind() const { return value.index(); }
  bool operator==(const tPropertyValue&) const = default;
};

struct tConstant {
  std::string name; // without the "$"
  tPropertyValue value;
  int line = 0; // where it was defined
};

} // namespace Kelo::Trellis
