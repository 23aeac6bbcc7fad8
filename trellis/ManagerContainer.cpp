/*
 * Serves named pictures, style sheets and fonts, either from a "skin" folder on disk or from the
 * executable's resources. The first getResourceStream call fixes the mode once, and every later
 * request follows it. Fonts and decoded pictures are cached in maps keyed by their full
 * description. Picture references hold the container weakly and load through loadPicture on
 * demand. The sheet manager it owns is created last and destroyed first.
 */
#include "trellis/ManagerContainer.h"

#include "facet/picture/Picture.h"
#include "facet/text/Font.h"
#include "orbis/ResourceStream.h"
#include "orbis/Resources.h"
#include "orbis/Stream.h"
#include "trellis/SkinFolder.h"
#include "trellis/paint/TransparentAreaMasks.h"
#include "trellis/style/StyleErrorListeners.h"

#include <fmt/format.h>

#include <cmath>
#include <system_error>

namespace Kelo::Trellis {

namespace fs = std::filesystem;

namespace {

struct tKindNames {
  const char* folder;
  const char* resourceType;
};

// Maps a kind to its skin subfolder and resource type; ePicture gives "pictures" and "PICTURE".
// eFont, and any value outside the enum, falls through to the font names.
tKindNames kindNames(IResourceManager::eResourceKind kind)
{
  switch (kind) {
  case IResourceManager::ePicture: return {"pictures", "PICTURE"};
  case IResourceManager::eStyleSheet: return {"stylesheets", "STYLESHEET"};
  case IResourceManager::eFont: break;
  }
  return {"fonts", "TTFd"};
}

std::vector<fs::path> defaultSkinSearchFolders()
{
  // Only beside the executable: a skin in whatever folder the program was started from would
  // let any folder restyle (and feed sheets and pictures to) the updater.
  fs::path executable = Orbis::moduleFilePath(Orbis::programModule());
  // With no known executable path the folder list is empty, so the skin search finds nothing and
  // resources come from the executable.
  if (executable.empty())
    return {};
  return {executable.parent_path()};
}

} // namespace

// An empty vector, unlike nullopt, also leaves no folder to search.
ManagerContainer::ManagerContainer(std::optional<std::vector<fs::path>> skinSearchFolders)
    : m_skinSearchFolders(skinSearchFolders ? std::move(*skinSearchFolders) : defaultSkinSearchFolders())
{
  // The manager is given this container. Every other member is already initialised by this point.
  m_styleSheets = std::make_unique<StyleSheetManager>(this);
}

ManagerContainer::~ManagerContainer()
{
  // The sheets hold fonts and picture references made here; they go first.
  m_styleSheets.reset();
}

void ManagerContainer::decideResourceMode()
{
  m_mode = eExecutableResources;
  if (!m_skinLookup)
    return;
  // The folders are tried in order and the first one holding a "skin" directory wins. If none
  // does, the mode stays eExecutableResources.
  for (const fs::path& folder : m_skinSearchFolders) {
    // Only a directory: a stray file named "skin" must not send every request to paths that
    // cannot exist.
    std::error_code error;
    const fs::path candidate = folder / "skin";
    if (fs::is_directory(candidate, error)) {
      m_skinFolder = candidate;
      m_mode = eSkinFolder;
      return;
    }
  }
}

std::shared_ptr<Orbis::Stream> ManagerContainer::getResourceStream(const std::string& name, eResourceKind kind,
                                                                   bool report)
{
  // Deciding at the first request is why setSkinLookup has no effect once any resource has been
  // asked for.
  if (m_mode == eUndecided)
    decideResourceMode();
  if (m_mode == eSkinFolder)
    return openFromSkin(name, kind, report);
  return getStreamFromOrbisResources(name, kind, report);
}

std::shared_ptr<Orbis::Stream> ManagerContainer::openFromSkin(const std::string& name, eResourceKind kind, bool report)
{
  const tKindNames names = kindNames(kind);
  // A name the skin rules refuse comes back as no file, so it is reported like a missing one. A
  // file that exists but fails to open is reported the same way.
  if (std::optional<fs::path> file = DETAIL::findSkinFile(m_skinFolder, names.folder, name)) {
    auto stream = std::make_shared<Orbis::FileStream>();
    if (stream->open(*file, Orbis::IStorage::eRead, Orbis::FileStorage::eNoLock))
      return stream;
  }
  if (report) {
    notifyStyleErrorListeners("Trellis::ManagerContainer::getResourceStream - can't find resource: " +
                              DETAIL::skinResourcePath(m_skinFolder, names.folder, name).string());
  }
  return nullptr;
}

std::shared_ptr<Orbis::Stream> ManagerContainer::getStreamFromOrbisResources(const std::string& name,
                                                                             eResourceKind kind, bool report)
{
  auto stream = std::make_shared<Orbis::ResourceStream>();
  // The named resource of the kind's type is tried first, and only then the linked-resource table.
  if (stream->open(Orbis::programModule(), name, kindNames(kind).resourceType) || stream->openLinked(name))
    return stream;
  if (report)
    notifyStyleErrorListeners(
        fmt::format("Trellis::ManagerContainer::getStreamFromOrbisResources - can't load linked resource {}", name));
  return nullptr;
}

std::shared_ptr<Facet::Font> ManagerContainer::findFont(const Facet::FontDescription& description)
{
  if (auto cached = m_fonts.find(description); cached != m_fonts.end())
    return cached->second;
  std::shared_ptr<Facet::Font> font;
  // A resource number or the family flag selects the executable's font resources. Any other
  // description is read as a font file named description.name.
  if (description.resourceId != 0 || (description.styleFlags & StyleSheet::eFamilyName) != 0) {
    font = Facet::Font::createFromResource(description);
  } else {
    std::shared_ptr<Orbis::Stream> stream = getResourceStream(description.name, eFont, true);
    // A missing stream returns before caching, so the next call for this description tries again.
    if (!stream)
      return nullptr;
    font = Facet::Font::createFromStream(*stream, description);
  }
  // Whatever either creation returned is cached as it is, so this description is never created
  // again.
  m_fonts.emplace(description, font);
  return font;
}

std::shared_ptr<LazyPicture> ManagerContainer::createPictureReference(const std::string& name,
                                                                      const Facet::PictureProperties& properties)
{
  // weak_from_this is empty unless the container is owned by a shared_ptr. Its references would
  // then load nothing.
  std::weak_ptr<ManagerContainer> container = weak_from_this();
  return std::make_shared<LazyPicture>(
      [container, name, properties = Facet::PictureProperties(properties)](float scale) -> LazyPicture::PicturePtr {
        std::shared_ptr<ManagerContainer> owner = container.lock();
        return owner ? owner->loadPicture(name, properties, scale) : nullptr;
      });
}

std::string ManagerContainer::pictureNameForScale(const std::string& name, float scale)
{
  if (scale == 1.0f)
    return name;
  const size_t separator = name.find_last_of("/\\");
  const size_t fileStart = separator == std::string::npos ? 0 : separator + 1;
  const std::string file = name.substr(fileStart);
  const size_t dot = file.rfind('.');
  // A leading dot starts a name, not an extension.
  const bool hasExtension = dot != std::string::npos && dot != 0;
  std::string scaled = hasExtension ? file.substr(0, dot) + "@2x" + file.substr(dot) : file + "@2x";
  if (separator == std::string::npos)
    return scaled;
  return name.substr(0, separator) + "\\" + scaled;
}

LazyPicture::PicturePtr ManagerContainer::loadPicture(const std::string& name,
                                                      const Facet::PictureProperties& properties, float scale)
{
  const std::string fileName = pictureNameForScale(name, scale);
  // The same file at scales 1.5 and 2 gives two entries, because the borders differ.
  auto key = std::make_tuple(fileName, properties, scale);
  if (auto cached = m_pictures.find(key); cached != m_pictures.end())
    return cached->second;

  // A missing high-density variant is normal: only scale 1 reports.
  std::shared_ptr<Orbis::Stream> stream = getResourceStream(fileName, ePicture, scale == 1.0f);
  if (!stream)
    return nullptr;
  auto picture = std::make_shared<Facet::Picture>();
  // A failed decode is not cached, so the next request reads the file again.
  if (!picture->load(*stream, true))
    return nullptr;

  picture->setFrameLayout(properties.frameLayout());
  picture->setFrameCount(properties.frameCount());
  // Borders are rounded half away from zero: a fixedTop of 5 at scale 1.5 gives 7.5, which becomes
  // 8.
  auto scaled = [scale](int32_t pixels) { return static_cast<int32_t>(std::lround(pixels * double{scale})); };
  picture->setFixedTop(scaled(properties.fixedTop()));
  picture->setFixedBottom(scaled(properties.fixedBottom()));
  picture->setFixedLeft(scaled(properties.fixedLeft()));
  picture->setFixedRight(scaled(properties.fixedRight()));
  picture->setFixedVertical((properties.fixedFlags() & Facet::PictureProperties::eFixedVertical) != 0);
  picture->setFixedHorizontal((properties.fixedFlags() & Facet::PictureProperties::eFixedHorizontal) != 0);
  computeTransparentAreaMasks(*picture);

  // From here the picture is shared only as const, so cache users cannot change the borders or
  // masks.
  LazyPicture::PicturePtr shared = std::move(picture);
  m_pictures.emplace(std::move(key), shared);
  return shared;
}

} // namespace Kelo::Trellis
