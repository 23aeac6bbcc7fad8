#pragma once
// The grammar state for one style sheet text: line numbers, the selector, style and declaration
// being read, and the actions and error recovery that the rules call. The rules themselves live
// in StyleGrammarRules.cpp, the only file that includes the parser generator.

#include "trellis/style/LineCounter.h"
#include "trellis/style/ParsedStyle.h"
#include "trellis/style/SelectorBuilder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kelo::Trellis {

class StyleParser2;

class StyleGrammar {
public:
  // The rules whose syntax errors are caught and recovered from.
  enum eGuard { eAttributeSelectorGuard, eSelectorGuard, eDeclarationGuard, eStyleGuard, eStylesheetGuard };

  StyleGrammar(StyleParser2& parser, std::string sourceName);
  ~StyleGrammar();
  StyleGrammar(const StyleGrammar&) = delete;
  StyleGrammar& operator=(const StyleGrammar&) = delete;

  // Runs the rules over [begin, end); true when they succeed and consume the whole text.
  bool parse(const char* begin, const char* end);

  // What "Expecting " shows for the description of a failed element.
  static std::string expectationText(const std::string& description);

  // --- called by the rules ---
  void onLineBreak(const char* after);

  SelectorBuilder& selector() { return m_selector; }
  void onSimpleSelector() { m_selector.finishSimpleSelector(); }
  void onSelector();
  void onStyle();

  void beginAttribute();
  void setAttributeName(const std::string& name) { m_attributeName = name; }
  void setAttributeRule(AttibuteSelector::eRule rule) { m_attributeRule = rule; }
  void setAttributeText(const std::string& text) { m_attributeText = text; }
  void onAttributeSelector();

  void setDeclarationName(const std::string& name) { m_declarationName = name; }
  void onDeclaration();

  void setInteger(int32_t value) { m_value = {value, Property::eNumber}; }
  void setFloat(float value) { m_value = {value, Property::eNumber}; }
  void setUnit(Property::eUnit unit) { m_value.unit = unit; }
  void setBool(bool value) { m_value = {value, Property::eBoolean}; }
  void setQuoted(const char* begin, const char* end) { m_quoted.assign(begin, end); }
  void setURLValue() { m_value = {m_quoted, Property::eURL}; }
  void setIdentifierValue(const std::string& text) { m_value = {text, Property::eText}; }
  void beginColor() { m_components.clear(); }
  void addColorComponent(uint32_t component) { m_components.push_back(component); }
  void finishColor(size_t componentCount, const char* position);
  void setHexColor(const char* begin, const char* end);
  // `reference` is the text "$name".
  void useConstant(const char* begin, const char* end);
  void beginConstant(const char* begin, const char* end);
  void defineConstant(const char* position);

  void beginImport(const char* position) { m_importLine = m_lines.lineAt(position); }
  void onImport();

  // Reports "Expecting <what>" for a syntax error at `errorPosition` and moves `position` to the
  // guard's resynchronisation point, discarding what the guarded rule had collected.
  void recover(eGuard guard, const char*& position, const char* errorPosition, const std::string& description);

private:
  void reportGrammarError(int line, const std::string& message);
  bool styleOpen() const { return !m_style.selectors.empty() || !m_selector.chainEmpty(); }
  // The resynchronisation character's position, or the end; comments are skipped.
  const char* scanFor(char wanted, const char* from, const char*& lastBreakEnd) const;
  void resetDeclaration();

  StyleParser2& m_parser;
  std::string m_sourceName;
  const char* m_end = nullptr;
  LineCounter m_lines{nullptr, nullptr};
  int m_statementLine = 1;

  SelectorBuilder m_selector;
  tParsedStyle m_style;

  std::string m_attributeName;
  AttibuteSelector::eRule m_attributeRule = AttibuteSelector::eEqual;
  std::string m_attributeText;

  std::string m_declarationName;
  tPropertyValue m_value;
  std::string m_quoted;
  std::vector<uint32_t> m_components;

  std::string m_constantName;
  int m_importLine = 0;
};

} // namespace Kelo::Trellis
