#pragma once
// The clipboard without a display: the data offered last, read back through the same targets
// another program would use. Tests may put data of "another program" on it (offerForeign), which
// is then read only through its targets' bytes.

#include "facet/clipboard/ClipboardPlatform.h"

#include <map>
#include <memory>
#include <string>

namespace Kelo::Facet::DETAIL {

class HeadlessClipboard : public IClipboardPlatform {
public:
  bool offer(std::shared_ptr<const DirectDataObject> data) override;
  bool request(uint32_t format, ClipBoardMedium& medium) override;

  // Another program takes the clipboard, offering these targets with these bytes.
  void offerForeign(std::map<std::string, std::string> targets);
  // Nobody owns the clipboard any more.
  void clear();

private:
  std::shared_ptr<const DirectDataObject> m_data;
  std::map<std::string, std::string> m_foreign;
};

} // namespace Kelo::Facet::DETAIL
