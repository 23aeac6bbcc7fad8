// Fuzz entry point for the style sheet parser: any bytes must end in a finished parse, without a
// crash and without reading outside the buffer. Built as a libFuzzer target with KELO_FUZZ and
// as a corpus replay program otherwise.

#include "orbis/MemoryStorage.h"
#include "orbis/Stream.h"
#include "trellis/IResourceManager.h"
#include "trellis/style/StyleParser2.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

class SheetStream : public Kelo::Orbis::Stream {
public:
  explicit SheetStream(std::string text) : m_text(std::move(text))
  {
    m_memory.attach(static_cast<const void*>(m_text.data()), m_text.size());
    m_storage = &m_memory;
  }

private:
  std::string m_text;
  Kelo::Orbis::MemoryStorage m_memory;
};

// Serves every imported name with a small sheet that imports once more, so that nested
// grammars, shared constants and the recursion checks are exercised too.
class FuzzResources : public Kelo::Trellis::IResourceManager {
public:
  std::shared_ptr<Kelo::Orbis::Stream> getResourceStream(const std::string& name, eResourceKind, bool) override
  {
    if (name.size() > 64) {
      return nullptr;
    }
    return std::make_shared<SheetStream>("@define $f 1;\nA{x:$f}\n@import url('x/" + name + "');\n");
  }
};

void check(bool condition)
{
  if (!condition) {
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const char* text = reinterpret_cast<const char*>(data);
  FuzzResources resources;
  {
    Kelo::Trellis::StyleParser2 parser(nullptr, &resources);
    bool parsed = parser.parseBuffer(text, size, "fuzz.css");
    // Only a refused encoding may fail: recovery always reaches the end of the text.
    check(parsed || Kelo::Trellis::StyleParser2::detectEncoding(text, size) >= 2);
    for (const auto& style : parser.styles()) {
      check(!style.selectors.empty() && !style.declarations.empty());
    }
  }
  {
    // The same bytes as a zero-terminated string, in a buffer of exactly that length.
    std::unique_ptr<char[]> terminated(new char[size + 1]);
    std::memcpy(terminated.get(), data, size);
    terminated[size] = '\0';
    Kelo::Trellis::StyleParser2 parser(nullptr);
    check(parser.processString(terminated.get()));
  }
  return 0;
}
