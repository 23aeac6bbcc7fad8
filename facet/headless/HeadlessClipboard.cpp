/*
 * The clipboard has at most one owner: offer and offerForeign each drop the other's data, so
 * request reads either our own object or the foreign targets' bytes.
 */
#include "facet/headless/HeadlessClipboard.h"

#include "facet/clipboard/ClipBoardWire.h"
#include "facet/clipboard/DirectDataObject.h"

namespace Kelo::Facet::DETAIL {

bool HeadlessClipboard::offer(std::shared_ptr<const DirectDataObject> data)
{
  m_foreign.clear();
  m_data = std::move(data);
  return true;
}

void HeadlessClipboard::offerForeign(std::map<std::string, std::string> targets)
{
  m_data.reset();
  m_foreign = std::move(targets);
}

void HeadlessClipboard::clear()
{
  m_data.reset();
  m_foreign.clear();
}

bool HeadlessClipboard::request(uint32_t format, ClipBoardMedium& medium)
{
  if (m_data)
    return requestFromOffer(*m_data, format, medium);
  // Targets are tried in the order readableTargets gives for the format, and the first present one
  // that decodes answers.
  for (const std::string& target : readableTargets(format)) {
    const auto found = m_foreign.find(target);
    if (found != m_foreign.end() && decodeFromTarget(format, target, found->second, medium))
      return true;
  }
  return false;
}

} // namespace Kelo::Facet::DETAIL
