#pragma once
// The one object that finds every picture, style sheet and font Trellis uses. At the first
// request it decides once whether resources come from a skin folder on disk or from the
// executable's own resources; it caches decoded pictures and fonts and owns the sheet manager.
//
// Skin mode. A folder named "skin" beside the executable is used only when it is a directory
// and the skin switch was on at the first request. A name is split at "/" and "\" into parts
// below the kind's folder ("pictures", "stylesheets", "fonts"); a name that is absolute, holds
// an empty, "." or ".." part, or resolves (through symbolic links) outside the skin folder is
// refused like a missing file. Each part is tried as written first, then, since file names
// here are case-sensitive while resource names are not, as the first entry of its folder (in
// byte order) that equals it without regard to ASCII letter case.
//
// Resource mode. The executable's resource of the kind's type ("PICTURE", "STYLESHEET",
// "TTFd") and that name, then the linked-resource table.
//
// Create it with std::make_shared: picture references hold it weakly and load nothing once it
// is gone. User-interface thread only.

#include "facet/picture/PictureProperties.h"
#include "facet/text/FontDescription.h"
#include "trellis/LazyPicture.h"
#include "trellis/style/IStyleResources.h"
#include "trellis/style/StyleSheetManager.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Kelo::Orbis {
class Stream;
}

namespace Kelo::Facet {
class Font;
class Picture;
} // namespace Kelo::Facet

namespace Kelo::Trellis {

class ManagerContainer : public IStyleResources, public std::enable_shared_from_this<ManagerContainer> {
public:
  enum eResourceMode : int { eUndecided = 0, eExecutableResources = 1, eSkinFolder = 2 };

  // `skinSearchFolders`: where to look for a "skin" folder, in order; by default only the
  // executable's own folder.
  explicit ManagerContainer(std::optional<std::vector<std::filesystem::path>> skinSearchFolders = std::nullopt);
  ~ManagerContainer() override;
  ManagerContainer(const ManagerContainer&) = delete;
  ManagerContainer& operator=(const ManagerContainer&) = delete;

  StyleSheetManager& styleSheets() { return *m_styleSheets; }

  // Whether the skin search runs at all; only has an effect before the mode is decided.
  void setSkinLookup(bool enabled) { m_skinLookup = enabled; }
  eResourceMode resourceMode() const { return m_mode; }
  const std::filesystem::path& skinFolder() const { return m_skinFolder; }

  // The stream of a named resource (UTF-8 name), or null. With `report` set, a failure passes
  // "Trellis::ManagerContainer::getResourceStream - can't find resource: <full path>" (skin) or
  // "Trellis::ManagerContainer::getStreamFromOrbisResources - can't load linked resource <name>"
  // (resources) to the style error listeners, once per request.
  std::shared_ptr<Orbis::Stream> getResourceStream(const std::string& name, eResourceKind kind, bool report) override;
  std::shared_ptr<Orbis::Stream> getStreamFromOrbisResources(const std::string& name, eResourceKind kind, bool report);

  // The cached font of the description; else from the executable's font resources (a resource
  // number, or the family flag), else from the font file of that name. A missing file is not
  // cached.
  std::shared_ptr<Facet::Font> findFont(const Facet::FontDescription& description) override;
  std::shared_ptr<LazyPicture> createPictureReference(const std::string& name,
                                                      const Facet::PictureProperties& properties) override;

  // The picture for a scale: "<stem>@2x<extension>" at any scale other than 1 (a missing one is
  // not reported), decoded once per (file name, properties, scale), the properties applied with
  // the fixed borders scaled, and the transparent-area masks computed. The scale is part of the
  // key because the borders depend on it: one "@2x" decode serves scales 1.5 and 2 with
  // different borders, and whichever came first would otherwise win.
  LazyPicture::PicturePtr loadPicture(const std::string& name, const Facet::PictureProperties& properties, float scale);

  // How many decodes the picture cache holds (tests).
  size_t cachedPictureCount() const { return m_pictures.size(); }

  // The file name a picture is read under at a scale.
  static std::string pictureNameForScale(const std::string& name, float scale);

private:
  void decideResourceMode();
  std::shared_ptr<Orbis::Stream> openFromSkin(const std::string& name, eResourceKind kind, bool report);

  std::vector<std::filesystem::path> m_skinSearchFolders;
  bool m_skinLookup = false;
  eResourceMode m_mode = eUndecided;
  std::filesystem::path m_skinFolder;
  std::map<Facet::FontDescription, std::shared_ptr<Facet::Font>> m_fonts;
  std::map<std::tuple<std::string, Facet::PictureProperties, float>, std::shared_ptr<const Facet::Picture>> m_pictures;
  // Last, so that the default sheet compiles against a complete container.
  std::unique_ptr<StyleSheetManager> m_styleSheets;
};

} // namespace Kelo::Trellis
