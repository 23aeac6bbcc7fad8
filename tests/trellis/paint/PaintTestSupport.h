#pragma once
// Painting widgets for pixel tests: a pane with its own sheet whose fonts come from the test
// program's font resource and whose pictures come from a table in memory, painted into a
// canvas the way a window does.

#include "facet/picture/Picture.h"
#include "trellis/Pane.h"
#include "trellis/paint/BackgroundDrawingCanvas.h"
#include "trellis/style/IStyleResources.h"
#include "trellis/style/StyleSheet.h"

#include <map>
#include <memory>
#include <string>

namespace Kelo::Trellis::Test {

// Fonts from the program's "TTFd" resources, pictures from `pictures` by name.
class MemoryStyleResources : public IStyleResources {
public:
  std::shared_ptr<Orbis::Stream> getResourceStream(const std::string&, eResourceKind, bool) override { return nullptr; }
  std::shared_ptr<Facet::Font> findFont(const Facet::FontDescription& description) override;
  std::shared_ptr<LazyPicture> createPictureReference(const std::string& name,
                                                      const Facet::PictureProperties& properties) override;

  std::map<std::string, std::shared_ptr<const Facet::Picture>> pictures;

private:
  std::map<Facet::FontDescription, std::shared_ptr<Facet::Font>> m_fonts;
};

struct PaintFixture {
  MemoryStyleResources resources;
  std::shared_ptr<StyleSheet> sheet = std::make_shared<StyleSheet>(&resources);
  Pane pane;
  BackgroundDrawingCanvas canvas;

  // Loads the sheet into the pane and sizes pane and canvas.
  void setUp(const char* sheetText, int32_t width, int32_t height, float scale = 1.0f);
  // Updates the pane and paints what it collected (everything when `whole`) on a canvas cleared
  // to `background` (when not 0).
  void paint(bool whole = true, uint32_t background = 0xFFFFFFFF);
  // Paints only `dirty` (pane coordinates) after an update.
  void paintRegion(const Facet::Region& dirty);
};

// A 12 × 12 bevelled skin in `frames` stacked frames, each frame a different hue.
std::shared_ptr<Facet::Picture> bevelSkin(uint32_t frames);
// A round mask whose alpha falls off from the centre.
std::shared_ptr<Facet::Picture> roundMask(uint32_t size);

} // namespace Kelo::Trellis::Test
