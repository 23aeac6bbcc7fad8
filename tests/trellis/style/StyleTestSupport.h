#pragma once
// Plain elements for style tests, built from one line per chain, and compact descriptions of
// looked-up values.

#include "trellis/LazyPicture.h"
#include "trellis/style/IStyleElement.h"
#include "trellis/style/IStyleResources.h"
#include "trellis/style/PropertyValue.h"
#include "trellis/style/StyleSheet.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Trellis::Test {

// No files: fonts are absent and pictures are references that never load, so only parsing and
// matching run.
class NoFileStyleResources : public IStyleResources {
public:
  std::shared_ptr<Orbis::Stream> getResourceStream(const std::string&, eResourceKind, bool) override { return nullptr; }
  std::shared_ptr<Facet::Font> findFont(const Facet::FontDescription&) override { return nullptr; }
  std::shared_ptr<LazyPicture> createPictureReference(const std::string&, const Facet::PictureProperties&) override
  {
    return std::make_shared<LazyPicture>();
  }
};

class TestElement : public IStyleElement {
public:
  TestElement() = default;
  TestElement(std::string_view type, std::string_view id, std::string_view styleClass, TestElement* parent)
      : type(type), id(id), styleClassName(styleClass), parent(parent)
  {
  }

  InternedName type;
  InternedName id;
  InternedName styleClassName;
  std::map<InternedName, std::string> attributes;
  std::optional<bool> horizontal;
  tStates states;
  TestElement* parent = nullptr;
  StyleSheet* ownSheet = nullptr;

  // Sheets key their caches by element address; a later element at the same address must not
  // inherit this one's entries, as widgets do when they are destroyed.
  ~TestElement() override { StyleSheet::forgetElementInAllSheets(this); }

  InternedName styleTypeName() const override { return type; }
  InternedName styleId() const override { return id; }
  InternedName styleClass() const override { return styleClassName; }
  const std::string* styleAttribute(InternedName name) const override
  {
    auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : &found->second;
  }
  std::optional<bool> styleIsHorizontal() const override { return horizontal; }
  tStates styleStates() const override { return states; }
  const IStyleElement* styleParent() const override { return parent; }
  StyleSheet* styleSheet() const override { return ownSheet; }

  void setState(const std::string& name, bool set);
};

// A chain of elements from the root to the subject, written
//   "Bar#root > tree<Bar>.Design > Button#b[state=neutral]:over:selected"
// Each element: type ("*" for none), then any of .class, #id, [attribute=text], :state (set;
// all states start clear), /h or /v (a horizontal or vertical bar).
class TestChain {
public:
  explicit TestChain(const std::string& text);

  TestElement& subject() { return *m_elements.back(); }
  TestElement& root() { return *m_elements.front(); }
  TestElement& at(size_t index) { return *m_elements.at(index); }
  size_t size() const { return m_elements.size(); }

private:
  std::vector<std::unique_ptr<TestElement>> m_elements;
};

// "none", or the value as "int 5 unit 1", "unsigned FF102030 unit 6", "text 'x' unit 5",
// "point (1,2) unit 9", "font", "no font", "picture", "no picture", ...
std::string describeLookup(const tPropertyValue* value);

} // namespace Kelo::Trellis::Test
