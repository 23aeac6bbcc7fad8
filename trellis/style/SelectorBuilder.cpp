/*
 * Collects a selector in two stages. The setters fill the current simple selector, and
 * finishSimpleSelector moves it onto a left-to-right chain. finishSelector then reverses the chain
 * into a tSelector: the rightmost simple selector becomes the subject and the rest become
 * ancestors, nearest first. The grammar calls the setters, then finishSimpleSelector once per
 * simple selector, then finishSelector once per selector; the discard calls drop a partial simple
 * selector or a partial chain.
 */
#include "trellis/style/SelectorBuilder.h"

#include <utility>

namespace Kelo::Trellis {

void SelectorBuilder::setType(std::string type)
{
  m_current.type = std::move(type);
}

void SelectorBuilder::setTemplateArgument(std::string argument)
{
  m_current.templateArgument = std::move(argument);
}

void SelectorBuilder::setClass(std::string styleClass)
{
  m_current.styleClass = std::move(styleClass);
}

void SelectorBuilder::setId(std::string id)
{
  m_current.id = std::move(id);
}

void SelectorBuilder::addAttribute(std::string name, AttibuteSelector::eRule rule, std::string text)
{
  m_current.attributes.push_back({std::move(name), rule, std::move(text)});
}

void SelectorBuilder::addState(bool negated, std::string name)
{
  m_current.states.emplace_back(negated, std::move(name));
}

void SelectorBuilder::setRelation(bool direct)
{
  m_current.direct = direct;
}

void SelectorBuilder::finishSimpleSelector()
{
  // A relation flag left over from a relation the grammar backed out of must not reach the
  // first simple selector of a selector.
  if (m_chain.empty()) {
    m_current.direct = false;
  }
  m_chain.push_back(std::move(m_current));
  m_current = {};
}

void SelectorBuilder::fillEntry(const tSimple& simple, tSelectorEntry& entry)
{
  std::string type;
  // "*" leaves the type empty, which matches any type. A template argument is appended in angle
  // brackets, e.g. "tree" with "Bar" gives "tree<Bar>".
  if (simple.type != "*") {
    type = simple.type;
    if (!simple.templateArgument.empty()) {
      type += '<';
      type += simple.templateArgument;
      type += '>';
    }
  }
  entry.type = InternedName(type);
  entry.styleClass = InternedName(simple.styleClass);
  entry.id = InternedName(simple.id);
  for (const auto& attribute : simple.attributes) {
    // A repeated attribute name and operator keeps the last text.
    entry.attributes[InternedName(attribute.name)][attribute.rule] = attribute.text;
  }
}

bool SelectorBuilder::finishSelector(const std::string& sourceName, int line, tSelector& record)
{
  if (m_chain.empty()) {
    return false;
  }
  record = {};
  // E.g. "A > B C" is chained as [A, B(direct), C]. The subject is C; the ancestors are B carrying
  // C's flag (false), then A carrying B's flag (true).
  const tSimple& subject = m_chain.back();
  fillEntry(subject, record.subject);
  for (const auto& [negated, name] : subject.states) {
    size_t index = tStateSelector::stateIndex(name);
    if (index < tStateSelector::eStateCount) {
      // Unknown state names are skipped, and a state named twice keeps its last sign.
      record.states.conditions[index] = negated ? tStateSelector::eClear : tStateSelector::eSet;
    }
  }
  // Ancestors nearest first; an entry's flag is the relation between it and its right neighbour.
  for (size_t index = m_chain.size() - 1; index > 0; --index) {
    tAncestor ancestor;
    fillEntry(m_chain[index - 1], ancestor);
    ancestor.direct = m_chain[index].direct;
    record.ancestors.push_back(std::move(ancestor));
  }
  record.sourceName = sourceName;
  record.line = line;
  m_chain.clear();
  return true;
}

} // namespace Kelo::Trellis
