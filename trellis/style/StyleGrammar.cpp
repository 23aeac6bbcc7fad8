/*
 * Holds the actions that the style sheet rules call while reading one text. They gather simple
 * selectors, attribute conditions, declarations and values, hand finished styles and constants to
 * the StyleParser2, and report errors to it with line numbers. parse sets the text range. The
 * rules then call the set and begin functions before the matching on, finish or define function,
 * which uses the gathered state and resets it. When a guarded rule fails, recover skips ahead to a
 * resynchronisation character, keeps the statement line in step and discards what that rule had
 * gathered.
 */
#include "trellis/style/StyleGrammar.h"

#include "trellis/style/StyleParser2.h"

#include <fmt/format.h>

#include <utility>

namespace Kelo::Trellis {

StyleGrammar::StyleGrammar(StyleParser2& parser, std::string sourceName)
    : m_parser(parser), m_sourceName(std::move(sourceName))
{
}

StyleGrammar::~StyleGrammar() = default;

// Maps the descriptions that describe() gives for common failures to wording for the user, and
// shows any other description as it stands; a missing opening brace is described as "{" and shown
// as "Expecting selector relation operator or {".
std::string StyleGrammar::expectationText(const std::string& description)
{
  static const std::pair<const char*, const char*> replacements[] = {
      {"eoi", "statement, whitespace or eoi"},
      {"{", "selector relation operator or {"},
      {"}", "} or ;"},
      {"symbols", "keyword"},
      {"ConstIdentifier", "const identifier"},
      {"Attribute", "attribute declaration"},
      {"QuotedString", "string"},
  };
  for (const auto& [from, to] : replacements) {
    if (description == from) {
      return to;
    }
  }
  return description;
}

void StyleGrammar::onLineBreak(const char* after)
{
  int line = m_lines.lineAt(after);
  // The line only moves while no style is open, meaning no finished selector and an empty selector
  // chain, so a selector list spread over several lines keeps the line its statement began on, and
  // finishSelector gets that line.
  if (!styleOpen()) {
    m_statementLine = line;
  }
}

void StyleGrammar::onSelector()
{
  tSelector record;
  // finishSelector may refuse the chain; then nothing is added.
  if (m_selector.finishSelector(m_sourceName, m_statementLine, record)) {
    m_style.selectors.push_back(std::move(record));
  }
}

void StyleGrammar::onStyle()
{
  // A style with no selectors or no declarations, such as "A { }", is dropped; m_style is cleared
  // either way so the next statement starts empty.
  if (!m_style.selectors.empty() && !m_style.declarations.empty()) {
    m_parser.addStyle(std::move(m_style));
  }
  m_style = {};
}

void StyleGrammar::beginAttribute()
{
  // Called at each '[' and by recovery, so a condition never carries fields over from an earlier
  // one.
  m_attributeName.clear();
  m_attributeRule = AttibuteSelector::eEqual;
  m_attributeText.clear();
}

void StyleGrammar::onAttributeSelector()
{
  m_selector.addAttribute(m_attributeName, m_attributeRule, m_attributeText);
}

void StyleGrammar::resetDeclaration()
{
  m_declarationName.clear();
  m_value = {};
}

void StyleGrammar::onDeclaration()
{
  // A declaration whose name is empty is not stored; the name and value are reset in every case.
  if (!m_declarationName.empty()) {
    m_style.declarations.push_back({InternedName(m_declarationName), std::move(m_value)});
  }
  resetDeclaration();
}

void StyleGrammar::finishColor(size_t componentCount, const char* position)
{
  // A count other than the function's, as in rgb(1,2) or rgba(1,2,3), is reported and leaves the
  // colour value 0.
  if (m_components.size() != componentCount) {
    reportGrammarError(m_lines.lineAt(position), "invalid color declaration");
    m_value = {uint32_t(0), Property::eColor};
    return;
  }
  // Each component keeps its low eight bits and they pack as alpha, red, green, blue:
  // rgba(255,128,0,64) gives 0x40FF8000, rgb(1,2,3) gives 0xFF010203.
  uint32_t alpha = componentCount == 4 ? (m_components[3] & 0xFF) : 0xFF;
  uint32_t color =
      alpha << 24 | (m_components[0] & 0xFF) << 16 | (m_components[1] & 0xFF) << 8 | (m_components[2] & 0xFF);
  m_value = {color, Property::eColor};
}

void StyleGrammar::setHexColor(const char* begin, const char* end)
{
  // Always opaque; digits before the last six have no effect.
  uint32_t rgb = 0;
  for (const char* p = begin; p < end; ++p) {
    char c = *p;
    // The hexDigits rule passes only hex characters, so the last branch is reached only for 'A' to
    // 'F'.
    uint32_t digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10;
    rgb = ((rgb << 4) | digit) & 0xFFFFFF;
  }
  // "#1A2B3C" gives 0xFF1A2B3C.
  m_value = {0xFF000000u | rgb, Property::eColor};
}

void StyleGrammar::useConstant(const char* begin, const char* end)
{
  // begin + 1 skips the '$'; a name not defined earlier in this parser's input is reported and
  // read as the number 0.
  std::string name(begin + 1, end);
  if (const tConstant* constant = m_parser.findConstant(name)) {
    m_value = constant->value;
  } else {
    reportGrammarError(m_lines.lineAt(end), "use of undefined constant " + name);
    m_value = {0.0f, Property::eNumber};
  }
}

void StyleGrammar::beginConstant(const char* begin, const char* end)
{
  // The '$' is skipped, and the value is cleared so the property that follows fills it.
  m_constantName.assign(begin + 1, end);
  m_value = {};
}

void StyleGrammar::defineConstant(const char* position)
{
  int line = m_lines.lineAt(position);
  // The parser refuses a name it already holds and keeps the first value; the line is that of the
  // end of the definition text.
  if (!m_parser.defineConstant({m_constantName, m_value, line})) {
    reportGrammarError(line, "constant already defined");
  }
  m_value = {};
}

void StyleGrammar::onImport()
{
  // m_quoted holds the string read by the url() rule, and m_importLine holds the line of the
  // @import keyword.
  m_parser.importStyleSheet(m_quoted, m_importLine);
}

void StyleGrammar::reportGrammarError(int line, const std::string& message)
{
  // Errors are filed under the parser's current source path, not m_sourceName.
  m_parser.reportError(m_parser.currentSourcePath(), line, fmt::format("PARSER ERROR at line {}: ", line) + message);
}

const char* StyleGrammar::scanFor(char wanted, const char* from, const char*& lastBreakEnd) const
{
  const char* p = from;
  // Line breaks passed are tracked so recover can bring the statement line up to date for text the
  // rules never see; "\r\n" counts once, as the break ends after its '\n'.
  while (p < m_end) {
    if (*p == '/' && p + 1 < m_end && p[1] == '/') {
      // The comment ends before the line break, which the scan still sees.
      p += 2;
      while (p < m_end && *p != '\n' && *p != '\r') {
        ++p;
      }
      continue;
    }
    if (*p == '/' && p + 1 < m_end && p[1] == '*') {
      p += 2;
      while (p < m_end && !(*p == '*' && p + 1 < m_end && p[1] == '/')) {
        if (*p == '\n' || (*p == '\r' && (p + 1 == m_end || p[1] != '\n'))) {
          lastBreakEnd = p + 1;
        }
        ++p;
      }
      // An unclosed block comment runs to the end.
      p = p < m_end ? p + 2 : m_end;
      continue;
    }
    if (*p == wanted) {
      return p;
    }
    if (*p == '\n' || (*p == '\r' && (p + 1 == m_end || p[1] != '\n'))) {
      lastBreakEnd = p + 1;
    }
    ++p;
  }
  return m_end;
}

void StyleGrammar::recover(eGuard guard, const char*& position, const char* errorPosition,
                           const std::string& description)
{
  reportGrammarError(m_lines.lineAt(errorPosition), "Expecting " + expectationText(description));

  // An attribute condition resumes after ']', a selector or the sheet after the next line break,
  // and a declaration or style at '}'.
  char wanted = guard == eAttributeSelectorGuard                       ? ']'
                : guard == eSelectorGuard || guard == eStylesheetGuard ? '\n'
                                                                       : '}';
  const char* lastBreakEnd = nullptr;
  const char* found = scanFor(wanted, errorPosition, lastBreakEnd);
  if (found == m_end) {
    position = m_end;
  } else if (guard == eDeclarationGuard) {
    position = found;
  } else {
    position = found + 1;
    // When the wanted character is the line break, that break is the last one passed.
    if (wanted == '\n') {
      lastBreakEnd = position;
    }
  }
  if (lastBreakEnd) {
    onLineBreak(lastBreakEnd);
  }

  // What is discarded grows with the guard: the attribute fields, the simple selector being built,
  // or for a style or the sheet the whole chain, style and declaration.
  switch (guard) {
  case eAttributeSelectorGuard: beginAttribute(); break;
  case eSelectorGuard: m_selector.discardSimpleSelector(); break;
  case eDeclarationGuard: break;
  case eStyleGuard:
  case eStylesheetGuard:
    m_selector.discardSimpleSelector();
    m_selector.discardChain();
    m_style = {};
    resetDeclaration();
    break;
  }
}

} // namespace Kelo::Trellis
