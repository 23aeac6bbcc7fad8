#pragma once
// The picture decoders that Picture::load tries in turn. Each reads from the storage's current
// position and answers false on any failure (the picture's state is then unspecified). Sizes
// taken from a file are checked against kMaxDecodedPixels before anything is allocated.

#include <cstdint>

namespace Kelo::Orbis {
class IStorage;
}

namespace Kelo::Facet {
class Picture;
}

namespace Kelo::Facet::DETAIL {

// 64 Mi pixels (256 MiB): far above any picture of a user interface, far below what a forged
// header can ask for.
constexpr uint64_t kMaxDecodedPixels = uint64_t{1} << 26;

bool decodePng(Picture& picture, Orbis::IStorage& storage, bool detectAlpha);
bool decodeJpeg(Picture& picture, Orbis::IStorage& storage, bool detectAlpha);
bool decodeTga(Picture& picture, Orbis::IStorage& storage, bool detectAlpha);

} // namespace Kelo::Facet::DETAIL
