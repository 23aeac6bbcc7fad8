// The style sheet grammar. The parser generator is slow to compile, so it is confined to this
// file; every action hands its result to the StyleGrammar state.

#include "trellis/style/StyleGrammar.h"

#include <boost/spirit/include/qi.hpp>

#include <list>

namespace Kelo::Trellis {
namespace {

namespace qi = boost::spirit::qi;
namespace standard = boost::spirit::standard;
using Iterator = const char*;
using Range = boost::iterator_range<Iterator>;
using Rule = qi::rule<Iterator>;
using TextRule = qi::rule<Iterator, std::string()>;

// Optional and Kleene elements always match, so they can never be the element that failed to
// appear.
bool canFail(const boost::spirit::info& what)
{
  return what.tag != "optional" && what.tag != "kleene";
}

// The description of a failed element: literals by their text, rules by their name, and for
// composite elements the part that must match first.
std::string describe(const boost::spirit::info& what)
{
  using boost::spirit::info;
  using boost::spirit::utf8_string;
  // Literals carry their text, e.g. "{" for lit('{'); other elements with text, such as character
  // sets, are named by their tag.
  if (const auto* text = boost::get<utf8_string>(&what.value)) {
    if (what.tag.find("literal") != std::string::npos) {
      return *text;
    }
    return what.tag;
  }
  // A wrapped element is described by its subject, a pair by its first part.
  if (const auto* child = boost::get<info>(&what.value)) {
    return describe(*child);
  }
  if (const auto* pair = boost::get<std::pair<info, info>>(&what.value)) {
    return describe(pair->first);
  }
  if (const auto* children = boost::get<std::list<info>>(&what.value)) {
    if (children->empty()) {
      return what.tag;
    }
    // An alternative lists each choice, joined with " or ".
    if (what.tag == "alternative") {
      std::string joined;
      for (const info& alternative : *children) {
        joined += joined.empty() ? "" : " or ";
        joined += describe(alternative);
      }
      return joined;
    }
    // In a sequence the first element that must match is described: for -ws > lit('{') that is
    // "{", since -ws always matches; if all are optional the first is used.
    for (const info& element : *children) {
      if (canFail(element)) {
        return describe(element);
      }
    }
    return describe(children->front());
  }
  // Elements without a value, such as named rules and eoi, are described by their tag, e.g.
  // "Property".
  return what.tag;
}

// Error handler of one guarded rule: reports, resynchronises and tells the rule how to go on.
class Recovery {
public:
  Recovery(StyleGrammar& grammar, StyleGrammar::eGuard guard) : m_grammar(&grammar), m_guard(guard) {}

  template <class Arguments, class Context>
  void operator()(Arguments& arguments, Context&, qi::error_handler_result& result) const
  {
    // Spirit passes the rule's in/out iterator, its end, the failure position and what was
    // expected; moving the first argument is how recovery resumes the parse.
    Iterator& position = boost::fusion::at_c<0>(arguments);
    Iterator errorPosition = boost::fusion::at_c<2>(arguments);
    const boost::spirit::info& what = boost::fusion::at_c<3>(arguments);
    m_grammar->recover(m_guard, position, errorPosition, describe(what));
    // A style or the sheet is run again from the resynchronised position, so parsing goes on with
    // the next statement; the other rules report success there, so their enclosing rule continues,
    // e.g. a bad declaration skipped to '}' lets the style match its closing brace.
    bool again = m_guard == StyleGrammar::eStyleGuard || m_guard == StyleGrammar::eStylesheetGuard;
    result = again ? qi::retry : qi::accept;
  }

private:
  StyleGrammar* m_grammar;
  StyleGrammar::eGuard m_guard;
};

// The rules refer to each other and to g by reference, so this object must outlive the parse;
// parse keeps it on its own stack for that reason.
struct Rules {
  explicit Rules(StyleGrammar& g);

  qi::symbols<char, AttibuteSelector::eRule> operators;
  Rule lineBreak, blank, lineComment, blockComment, ws;
  TextRule identifier, namePart;
  qi::rule<Iterator, int()> integer;
  Rule unitToken, number, unit, colorBody, rgba, rgb, templateArgument, childRelation, descendantRelation;
  Rule quotedString, url, hexDigits, hexColor, color, components, constIdentifier;
  Rule numericProperty, boolProperty, urlProperty, colorProperty, constantProperty, stringProperty, property;
  Rule typeSelector, styleSelector, elementSelector, attribute, attributeSelector, state, stateSelector, simpleSelector,
      selectorRelations, selector, selectors;
  Rule declaration, properties, style, constant, import, atDeclaration, statement, stylesheet;
};

Rules::Rules(StyleGrammar& g)
{
  using qi::lit;
  using qi::raw;
  using standard::char_;
  using standard::no_case;

  // The attribute comparison operators; the symbol table yields the rule for the matched text.
  operators.add("=", AttibuteSelector::eEqual)("^=", AttibuteSelector::eBeginsWith)("$=", AttibuteSelector::eEndsWith)(
      "*=", AttibuteSelector::eContains)("!=", AttibuteSelector::eNotEqual);

  // --- lexical rules; character sets only, never the locale's classification ---
  lineBreak = raw[lit("\r\n") | lit('\n') | lit('\r')][([&g](const Range& r) { g.onLineBreak(r.end()); })];
  blank = lit(' ') | lit('\t');
  // The line break is not consumed, so lineBreak still counts it.
  lineComment = lit("//") >> *(char_ - char_("\r\n"));
  // Breaks inside a block comment go through lineBreak so line numbers stay right.
  blockComment = lit("/*") >> *(lineBreak | (char_ - lit("*/"))) >> lit("*/");
  ws = +(blank | lineComment | blockComment | lineBreak);
  // A letter or '_' first, then letters, digits, '_' or '-'.
  identifier = raw[char_("a-zA-Z_") >> *char_("a-zA-Z0-9_-")];
  identifier.name("Identifier");
  // Unlike identifier, namePart may be empty and may start with a digit or '-'.
  namePart = raw[*char_("a-zA-Z0-9_-")];

  auto quoted = [&g](const Range& r) { g.setQuoted(r.begin(), r.end()); };
  // Once the opening quote matches, '>' turns a missing closing quote into an error; a string
  // cannot span lines.
  quotedString = (lit('"') > raw[*(char_ - char_("\"\r\n"))][quoted] > lit('"')) |
                 (lit('\'') > raw[*(char_ - char_("'\r\n"))][quoted] > lit('\''));
  quotedString.name("QuotedString");

  // --- values ---
  url = no_case[lit("url")] > -ws > (lit('(') >> -ws) > quotedString > (-ws >> lit(')'));
  url.name("URL");

  unitToken = lit("px") | lit('%');
  // An integer only when nothing but a unit stands between it and the end of the value;
  // otherwise the same text is read again as a float ("1.5", "5 6").
  integer = qi::int_ >> &(-ws >> -unitToken >> -ws >> (lit(';') | lit('}')));
  number = integer[([&g](int value) { g.setInteger(value); })] | qi::float_[([&g](float value) { g.setFloat(value); })];
  unit = lit("px")[([&g] { g.setUnit(Property::ePixels); })] | lit('%')[([&g] { g.setUnit(Property::ePercent); })];
  // setUnit only changes the unit of the number just set: "12px" gives 12 in pixels.
  numericProperty = number >> -ws >> -unit;
  numericProperty.name("NumericProperty");

  boolProperty = lit("true")[([&g] { g.setBool(true); })] | lit("false")[([&g] { g.setBool(false); })];
  boolProperty.name("BoolProperty");

  urlProperty = url[([&g] { g.setURLValue(); })];
  urlProperty.name("URLProperty");

  // Any number of comma-separated unsigned values is accepted here; finishColor later compares the
  // count with the function's.
  components = qi::uint_[([&g](unsigned value) { g.addColorComponent(value); })] >> -ws >>
               *((lit(',') >> -ws) >> qi::uint_[([&g](unsigned value) { g.addColorComponent(value); })] >> -ws);
  colorBody = -ws > (lit('(') >> -ws) > components > (-ws >> lit(')'));
  // rgba is tried before rgb: with rgb first, "rgba(" would match "rgb", and the expectation of
  // '(' would then fail on 'a' as an error instead of backtracking.
  rgba = raw[no_case[lit("rgba")][([&g] { g.beginColor(); })] > colorBody]
            [([&g](const Range& r) { g.finishColor(4, r.end()); })];
  rgb = raw[no_case[lit("rgb")][([&g] { g.beginColor(); })] > colorBody]
           [([&g](const Range& r) { g.finishColor(3, r.end()); })];
  hexDigits = +char_("0-9a-fA-F");
  hexDigits.name("hexadecimal digits");
  hexColor = lit('#') > raw[hexDigits][([&g](const Range& r) { g.setHexColor(r.begin(), r.end()); })];
  hexColor.name("HexColor");
  color = rgba | rgb | hexColor;
  color.name("Color");
  colorProperty = color;
  colorProperty.name("ColorProperty");

  constIdentifier = lit('$') > identifier;
  constIdentifier.name("ConstIdentifier");
  // raw hands useConstant the text with its '$'.
  constantProperty = raw[constIdentifier][([&g](const Range& r) { g.useConstant(r.begin(), r.end()); })];
  constantProperty.name("ConstantProperty");

  stringProperty = identifier[([&g](const std::string& text) { g.setIdentifierValue(text); })];
  stringProperty.name("StringProperty");

  // stringProperty comes last, so true, false, url(...) and colours are read as their own kinds
  // before any identifier.
  property = numericProperty | boolProperty | urlProperty | colorProperty | constantProperty | stringProperty;
  property.name("Property");

  // --- selectors ---
  templateArgument = lit('<') > -ws >
                     identifier[([&g](const std::string& text) { g.selector().setTemplateArgument(text); })] > -ws >
                     lit('>');
  // '*' or a type name, optionally with a template argument, as in List<Item>.
  typeSelector = (lit('*')[([&g] { g.selector().setType("*"); })] |
                  identifier[([&g](const std::string& text) { g.selector().setType(text); })]) >>
                 -templateArgument;
  typeSelector.name("TypeSelector");
  styleSelector = lit('.') > namePart[([&g](const std::string& text) { g.selector().setClass(text); })];
  styleSelector.name("StyleSelector");
  elementSelector = lit('#') > namePart[([&g](const std::string& text) { g.selector().setId(text); })];
  elementSelector.name("ElementSelector");

  attribute = identifier[([&g](const std::string& text) { g.setAttributeName(text); })] >
              operators[([&g](AttibuteSelector::eRule rule) { g.setAttributeRule(rule); })] >
              identifier[([&g](const std::string& text) { g.setAttributeText(text); })];
  attribute.name("Attribute");
  // The condition is added only when the brackets close; recovery drops it.
  attributeSelector = (lit('[')[([&g] { g.beginAttribute(); })] > -ws > attribute > -ws >
                       lit(']'))[([&g] { g.onAttributeSelector(); })];
  attributeSelector.name("AttributeSelector");

  // A leading '!' marks the state as negated, as in ":!checked".
  state = (lit('!') >> identifier[([&g](const std::string& text) { g.selector().addState(true, text); })]) |
          identifier[([&g](const std::string& text) { g.selector().addState(false, text); })];
  // Only a single ':', so "::" is left for the child relation.
  stateSelector = (!lit("::") >> lit(':')) > state;
  stateSelector.name("StateSelector");

  // The parts must come in this order: type, class, id, attribute conditions, states, as in
  // Button.ok#main[role=x]:hover; a type or '*' is required.
  simpleSelector = typeSelector >> -styleSelector >> -elementSelector >> *attributeSelector >> *stateSelector;
  simpleSelector.name("SimpleSelector");

  // Consumes "::" with any whitespace around it; the look-ahead checks for it before any
  // whitespace is taken.
  childRelation = &(-ws >> lit("::")) >> -ws >> lit("::") >> -ws;
  // Whitespace is a descendant relation only when not followed by ',' or '{', so "A B {" relates A
  // and B while "A {" ends the selector.
  descendantRelation = ws >> !(-ws >> (lit(',') | lit('{')));
  selectorRelations = childRelation[([&g] { g.selector().setRelation(true); })] |
                      descendantRelation[([&g] { g.selector().setRelation(false); })];
  selectorRelations.name("SelectorRelations");

  auto simpleDone = [&g] { g.onSimpleSelector(); };
  // Each simple selector is finished as soon as it is read, before the relation that follows it is
  // set.
  selector = simpleSelector[simpleDone] >> *(selectorRelations >> simpleSelector[simpleDone]) >> -ws;
  selector.name("Selector");

  // Handed on here, outside the rule, so that a selector ended by recovery is handed on too.
  auto selectorDone = [&g] { g.onSelector(); };
  selectors = selector[selectorDone] >> *((lit(',') >> -ws) >> selector[selectorDone]);
  selectors.name("Selectors");

  // --- styles and statements ---
  declaration = identifier[([&g](const std::string& text) { g.setDeclarationName(text); })] > -ws > lit(':') > -ws >
                (property >> -ws);
  declaration.name("Declaration");
  auto declarationDone = [&g] { g.onDeclaration(); };
  properties = declaration[declarationDone] >> *((lit(';') >> -ws) >> declaration[declarationDone]);
  properties.name("Properties");

  // After the selectors, '>' makes any missing part an error for the style guard; the optional ';'
  // allows a semicolon after the last declaration.
  style = selectors > -ws > lit('{') > -ws > -properties > -lit(';') > -ws > lit('}');
  style.name("Style");

  // For "@define $name value", the inner raw passes "$name" to beginConstant and the end of the
  // outer raw gives the line for defineConstant.
  constant = lit("@define") > ws >
             raw[raw[constIdentifier][([&g](const Range& r) { g.beginConstant(r.begin(), r.end()); })] > ws > property]
                [([&g](const Range& r) { g.defineConstant(r.end()); })];
  constant.name("Constant");
  import = raw[lit("@import")][([&g](const Range& r) { g.beginImport(r.begin());
})] > ws >
           url[([&g] {
  g.onImport(); })];
import.name("Import");
atDeclaration = (constant | import) > -ws > lit(';');
atDeclaration.name("ATDeclaration");

// onStyle runs only when the style rule succeeds, so a style discarded by recovery is not handed
// on.
statement = style[([&g] { g.onStyle(); })] | atDeclaration;
statement.name("Statement");
// Any mix of whitespace and statements up to the end; leftover text fails eoi, and the sheet's
// guard skips past the next line break and retries.
stylesheet = *(ws | statement) > qi::eoi;
stylesheet.name("Stylesheet");

// Each guarded rule gets its own handler; the handler sets accept or retry itself.
qi::on_error<qi::accept>(attributeSelector, Recovery(g, StyleGrammar::eAttributeSelectorGuard));
qi::on_error<qi::accept>(selector, Recovery(g, StyleGrammar::eSelectorGuard));
qi::on_error<qi::accept>(declaration, Recovery(g, StyleGrammar::eDeclarationGuard));
qi::on_error<qi::retry>(style, Recovery(g, StyleGrammar::eStyleGuard));
qi::on_error<qi::retry>(stylesheet, Recovery(g, StyleGrammar::eStylesheetGuard));
} // namespace

} // namespace Kelo::Trellis

bool StyleGrammar::parse(const char* begin, const char* end)
{
  // m_end bounds scanFor, the line counter is rebuilt for this text and the statement line
  // restarts at 1.
  m_end = end;
  m_lines = LineCounter(begin, end);
  m_statementLine = 1;
  // Built anew for every text: the rules' actions are bound to this grammar's state.
  Rules rules(*this);
  Iterator position = begin;
  bool matched = qi::parse(position, end, rules.stylesheet);
  // qi::parse can succeed with text left over, so position is also compared with end.
  return matched && position == end;
}

} // namespace Kelo::Trellis
