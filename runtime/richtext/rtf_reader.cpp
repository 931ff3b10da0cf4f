/*
 * Turns bytes into a Document: input that opens with {\rtf is parsed as RTF, anything else is
 * decoded as plain text in page 936. The parser makes one pass with a stack of group states;
 * braces push and pop it, control words change its top, and text bytes go through Byte, Emit and
 * Deliver into a run or a font name. Format changes just mark the current format stale through
 * Touch, and it is worked out again when text arrives or a paragraph ends. Half-read characters
 * are kept between calls, so they are flushed before a group opens or closes and before a body
 * paragraph ends.
 */
#include "runtime/richtext/rtf_reader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/richtext/code_page.h"

namespace runtime::richtext {

using detail::AppendUtf8;
using detail::CodePage;
using detail::kReplacement;

namespace {

// Groups nested deeper than this are skipped whole, which bounds the state
// stack whatever the input.
constexpr size_t kMaxDepth = 256;
constexpr int kMaxUnicodeSkip = 64;

enum class Dest : uint8_t { Body, FontTable, ColourTable };
enum class Script : uint8_t { None, Super, Sub };

// What a group inherits and gives back: '{' pushes a copy, '}' drops it, so changes made inside a
// group end with it.
struct State {
  Dest dest = Dest::Body;
  bool root = false;        // the {\rtf group itself, never skipped
  bool uprParent = false;   // inside \upr: only the \*\ud child is read
  bool bold = false, italic = false, underline = false, strike = false, protect = false, hidden = false;
  Script script = Script::None;
  int font = -1;            // -1: the default font
  int halfPoints = CharFormat{}.halfPoints;
  int offset = 0;
  int colour = -1;          // index into the colour table; -1 automatic
  int uc = 1;

  void Plain() {
    bold = italic = underline = strike = protect = hidden = false;
    script = Script::None;
    font = -1;
    halfPoints = CharFormat{}.halfPoints;
    offset = 0;
    colour = -1;
  }
};

struct Font {
  std::string face;
  int charset = -1;  // -1: not given
  int cpg = 0;       // \cpg, 0: not given
};

enum class Kw : uint8_t {
  Skip, FontTable, ColourTable, Upr, Rtf, Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Plain, Font, Charset, Cpg,
  FontSize, Bold, Italic, Underline, UnderlineNone, Strike, StrikeDouble, Protect, Hidden, Up, Down,
  Super, Sub, NoSuperSub, Colour, Red, Green, Blue, Uc, Unicode, Par, Line, Tab, Cell, Row, Char, Bin,
};

struct Keyword {
  Kw kw;
  char32_t c = 0;  // for Char
};

// Built on the first call and kept until exit. The keys are views of string literals, so they stay
// valid without being copied.
const std::unordered_map<std::string_view, Keyword>& Keywords() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<std::string_view, Keyword>;
    // Destinations whose text is not body text.
    for (std::string_view name :
         {"stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf", "footer",
          "footerl", "footerr", "footerf", "footnote", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc",
          "aftncn", "fldinst", "listtext", "pntext", "pntxta", "pntxtb", "pn", "pnseclvl", "listtable",
          "listoverridetable", "revtbl", "rsidtbl", "filetbl", "xmlnstbl", "themedata", "colorschememapping",
          "datastore", "latentstyles", "generator", "template", "nonshppict", "shp", "shpgrp", "shpinst",
          "shprslt", "shptxt", "do", "xe", "tc", "txe", "bkmkstart", "bkmkend", "atnid", "atnauthor",
          "annotation", "atrfstart", "atrfend", "atndate", "atnref", "background", "userprops", "docvar",
          "pgdsctbl", "mmathPr", "objdata", "objclass", "result", "picprop", "blipuid", "sp", "sn", "sv",
          "protusertbl", "passwordhash", "formfield", "datafield", "author", "operator", "title", "subject",
          "keywords", "comment", "doccomm", "creatim", "revtim", "printim", "buptim", "company", "manager",
          "category", "hlinkbase", "pgptbl", "listpicture", "oldcprops", "oldpprops", "oldsprops",
          "oldtprops", "falt", "panose", "fname", "fontemb", "fontfile", "nesttableprops", "defchp",
          "defpap", "fchars", "lchars", "wgrffmtfilter", "mhtmltag", "htmltag"}) {
      (*t)[name] = {Kw::Skip};
    }
    const std::pair<std::string_view, Kw> words[] = {
        {"fonttbl", Kw::FontTable}, {"colortbl", Kw::ColourTable}, {"upr", Kw::Upr}, {"rtf", Kw::Rtf},
        {"ansi", Kw::Ansi}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca}, {"ansicpg", Kw::AnsiCpg},
        {"deff", Kw::Deff}, {"plain", Kw::Plain}, {"f", Kw::Font}, {"fcharset", Kw::Charset},
        {"cpg", Kw::Cpg}, {"fs", Kw::FontSize}, {"b", Kw::Bold}, {"i", Kw::Italic},
        {"ulnone", Kw::UnderlineNone}, {"strike", Kw::Strike}, {"striked", Kw::StrikeDouble},
        {"protect", Kw::Protect}, {"v", Kw::Hidden}, {"up", Kw::Up}, {"dn", Kw::Down}, {"super", Kw::Super},
        {"sub", Kw::Sub}, {"nosupersub", Kw::NoSuperSub}, {"cf", Kw::Colour}, {"red", Kw::Red},
        {"green", Kw::Green}, {"blue", Kw::Blue}, {"uc", Kw::Uc}, {"u", Kw::Unicode}, {"par", Kw::Par},
        {"sect", Kw::Par}, {"line", Kw::Line}, {"tab", Kw::Tab}, {"cell", Kw::Cell},
        {"nestcell", Kw::Cell}, {"row", Kw::Row}, {"bin", Kw::Bin},
    };
    for (const auto& [name, kw] : words) (*t)[name] = {kw};
    // Every underline style is underline; \ulc (its colour) is not listed.
    for (std::string_view name :
         {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd",
          "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"}) {
      (*t)[name] = {Kw::Underline};
    }
    const std::pair<std::string_view, char32_t> chars[] = {
        {"emdash", 0x2014}, {"endash", 0x2013}, {"emspace", 0x2003}, {"enspace", 0x2002},
        {"qmspace", 0x2005}, {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019},
        {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D}, {"zwnj", 0x200C},
        {"ltrmark", 0x200E}, {"rtlmark", 0x200F}, {"zwbo", 0x200B},
    };
    for (const auto& [name, c] : chars) (*t)[name] = {Kw::Char, c};
    return t;
  }();
  return *table;
}

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
// The digit's value, or -1 for a byte that is not a hex digit.
int HexValue(uint8_t c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Serves one document: Read moves the result out at the end, so an instance is not reusable.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  // `start` is the backslash of the \rtf that opens the document.
  Document Read(size_t start) {
    pos_ = start;
    stack_.reserve(64);
    // The first state stands outside the document and the second is its group, whose '{' was
    // passed before `start`. \rtf therefore finds a stack of two and marks that group as the root.
    stack_.emplace_back();
    stack_.emplace_back();
    while (pos_ < in_.size()) {
      const uint8_t c = uint8_t(in_[pos_]);
      switch (c) {
        case '{': ++pos_; OpenGroup(); break;
        case '}': ++pos_; CloseGroup(); break;
        case '\\': ++pos_; Control(); break;
        // Raw line breaks in RTF are layout of the file, not text. They also leave a half-read
        // character waiting, so one may be wrapped across lines.
        case '\r': case '\n': ++pos_; break;
        default: Text(); break;
      }
    }
    FlushPending();
    // A closing \par does not add an empty paragraph: "a\par}" gives one paragraph, while "a\par
    // b}" gives two. Input without any text still gives one.
    if (!paragraph_.runs.empty() || document_.paragraphs.empty()) EndParagraph();
    return std::move(document_);
  }

 private:
  State& Top() { return stack_.back(); }

  // --- groups ---

  void OpenGroup() {
    FlushLead();
    fallback_ = 0;
    // No state was pushed for this group, so SkipRest moves past it without a pop; SkipGroup would
    // drop the parent's state.
    if (stack_.size() > kMaxDepth) {
      SkipRest();
      return;
    }
    const bool underUpr = Top().uprParent;
    stack_.push_back(Top());
    // Both flags describe the group that set them, so the copy must not carry them on.
    Top().root = false;
    Top().uprParent = false;
    Touch();
    // In {\upr{ansi}{\*\ud{unicode}}} the ANSI child repeats the Unicode one.
    if (underUpr && !AtUnicodeDestination()) SkipGroup();
  }

  void CloseGroup() {
    FlushLead();
    fallback_ = 0;
    // A surplus brace, or the document's own closing one: text after it is
    // read on in the document's format.
    if (stack_.size() <= 1 || (stack_.size() == 2 && Top().root)) return;
    const Dest dest = Top().dest;
    // The destination is read before the pop, since comparing it with the parent's tells whether a
    // table has ended or just a group within it.
    stack_.pop_back();
    if (dest == Dest::FontTable && Top().dest != Dest::FontTable) {
      // Stores a last entry that has no ';'. Clearing the number afterwards keeps later stray text
      // from being taken as a font name.
      StoreFont();
      fontNumber_.reset();
    } else if (dest == Dest::FontTable) {
      // A font entry group without its ';'.
      if (!fontName_.empty()) StoreFont();
    }
    // An unfinished last colour counts if it had a component; otherwise the table's final ';' has
    // already stored everything.
    if (dest == Dest::ColourTable && Top().dest != Dest::ColourTable && colourSet_) StoreColour();
    Touch();
  }

  bool AtUnicodeDestination() const {
    size_t p = pos_;
    while (p < in_.size() && (in_[p] == ' ' || in_[p] == '\r' || in_[p] == '\n')) ++p;
    const std::string_view rest = in_.substr(p);
    return rest.size() >= 5 && rest.substr(0, 5) == "\\*\\ud" &&
           (rest.size() == 5 || !IsLetter(uint8_t(rest[5])));
  }

  // Whether the current group may be skipped: never the document itself.
  bool Skippable() { return stack_.size() > 1 && !Top().root; }

  // Skips to the end of the current group, which is then closed.
  void SkipGroup() {
    // Bytes still waiting belong to the text before the skip, so they are settled while this
    // group's state is on top. The pop bypasses CloseGroup, so a skipped group inside a font entry
    // does not end that entry.
    FlushLead();
    SkipRest();
    stack_.pop_back();
    Touch();
  }

  // Moves past the '}' that closes the group pos_ is in, minding \bin data
  // and escaped braces.
  void SkipRest() {
    size_t depth = 1;
    const size_t n = in_.size();
    while (pos_ < n) {
      const char c = in_[pos_++];
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (--depth == 0) return;
      } else if (c == '\\' && pos_ < n) {
        if (!IsLetter(uint8_t(in_[pos_]))) {
          // Steps over the escaped byte, so that \{ and \} do not change the depth.
          ++pos_;
          continue;
        }
        const size_t start = pos_;
        while (pos_ < n && IsLetter(uint8_t(in_[pos_]))) ++pos_;
        const bool bin = in_.substr(start, pos_ - start) == "bin";
        const auto [hasParam, param] = Parameter();
        // Binary data may hold any byte, braces included, so it is jumped over rather than
        // scanned.
        if (bin && hasParam) SkipBinary(param);
      }
    }
  }

  // --- control words and symbols ---

  std::pair<bool, int> Parameter() {
    // Reads an optional signed number at pos_ and gives whether there was one, with its value. One
    // space after the number is its delimiter and is consumed. A '-' without a digit after it
    // stays in the input as text.
    const size_t n = in_.size();
    bool negative = false;
    if (pos_ + 1 < n && in_[pos_] == '-' && IsDigit(uint8_t(in_[pos_ + 1]))) {
      negative = true;
      ++pos_;
    }
    if (pos_ >= n || !IsDigit(uint8_t(in_[pos_]))) return {false, 0};
    int64_t value = 0;
    while (pos_ < n && IsDigit(uint8_t(in_[pos_]))) {
      // Stops growing once past INT_MAX, so 64 bits suffice for input of any length. 99999999999
      // stops at 9999999999 and is then cut to 2147483647; further digits are still consumed.
      if (value < INT_MAX) value = value * 10 + (in_[pos_] - '0');
      ++pos_;
    }
    value = std::min<int64_t>(value, INT_MAX);
    if (pos_ < n && in_[pos_] == ' ') ++pos_;
    return {true, int(negative ? -value : value)};
  }

  void SkipBinary(int count) {
    // Limited to what is left of the input, so pos_ does not run past the end.
    if (count > 0) pos_ += std::min(size_t(count), in_.size() - pos_);
  }

  void Control() {
    const size_t n = in_.size();
    if (pos_ >= n) return;
    const uint8_t c = uint8_t(in_[pos_]);
    if (!IsLetter(c)) {
      ++pos_;
      Symbol(c);
      return;
    }
    const size_t start = pos_;
    while (pos_ < n && IsLetter(uint8_t(in_[pos_]))) ++pos_;
    const std::string_view word = in_.substr(start, pos_ - start);
    const size_t afterWord = pos_;
    auto [hasParam, param] = Parameter();
    // The one space after a word is its delimiter, not text; in "\b  x" the second space is kept.
    // After a number, Parameter has already taken it.
    if (!hasParam && pos_ == afterWord && pos_ < n && in_[pos_] == ' ') ++pos_;
    Word(word, hasParam, param);
  }

  void Symbol(uint8_t c) {
    switch (c) {
      case '\'': {
        const int high = pos_ < in_.size() ? HexValue(uint8_t(in_[pos_])) : -1;
        const int low = pos_ + 1 < in_.size() ? HexValue(uint8_t(in_[pos_ + 1])) : -1;
        if (high < 0 || low < 0) {
          // A broken escape still stands for one fallback character.
          if (high >= 0) ++pos_;
          if (fallback_ > 0) --fallback_;
          return;
        }
        pos_ += 2;
        // Goes the same way as a literal byte, so a double-byte character may come as two escapes:
        // in page 936, \'b0\'a1 gives one character.
        Byte(uint8_t(high << 4 | low));
        return;
      }
      case '*':
        if (Skippable() && !AtUnicodeWord()) SkipGroup();
        return;
      // Sent as bytes rather than through Special, so an escaped brace or backslash can still be
      // the trail byte of a double-byte character.
      case '\\': case '{': case '}': Byte(c); return;
      case '~': Special(0x00A0); return;
      case '-': Special(0x00AD); return;
      case '_': Special(0x2011); return;
      // A backslash before a line break means \par. With CR LF, the LF left over is then passed as
      // a raw line break.
      case '\r': case '\n': fallback_ = 0; EndParagraphIfBody(); return;
      case '\t': Special('\t'); return;
      default: return;  // \: \| and unknown symbols carry no text
    }
  }

  bool AtUnicodeWord() const {
    const std::string_view rest = in_.substr(pos_);
    return rest.size() >= 3 && rest.substr(0, 3) == "\\ud" && (rest.size() == 3 || !IsLetter(uint8_t(rest[3])));
  }

  void Word(std::string_view word, bool hasParam, int param) {
    const auto& keywords = Keywords();
    const auto found = keywords.find(word);
    if (found == keywords.end()) {
      fallback_ = 0;
      return;
    }
    const Keyword k = found->second;
    if (k.kw == Kw::Char) {
      Special(k.c);
      return;
    }
    fallback_ = 0;
    State& s = Top();
    // Toggle words share this: \b and \b1 switch on, \b0 switches off.
    const bool on = !hasParam || param != 0;
    switch (k.kw) {
      case Kw::Skip: if (Skippable()) SkipGroup(); break;
      // Not on the root group, as that would turn the whole document into table text.
      case Kw::FontTable: if (!s.root) s.dest = Dest::FontTable; break;
      case Kw::ColourTable:
        if (!s.root) {
          s.dest = Dest::ColourTable;
          // A second colour table replaces the first, unlike fonts, where the earlier definition
          // is kept.
          colours_.clear();
          colourSet_ = false;
        }
        break;
      case Kw::Upr: if (!s.root) s.uprParent = true; break;
      case Kw::Rtf: if (stack_.size() == 2) s.root = true; break;
      case Kw::Ansi: SetDocumentCodePage(1252); break;
      case Kw::Mac: SetDocumentCodePage(10000); break;
      case Kw::Pc: SetDocumentCodePage(437); break;
      case Kw::Pca: SetDocumentCodePage(850); break;
      case Kw::AnsiCpg: if (hasParam) SetDocumentCodePage(param); break;
      case Kw::Deff:
        if (hasParam) {
          deff_ = param;
          Touch();
        }
        break;
      case Kw::Plain: s.Plain(); Touch(); break;
      case Kw::Font:
        if (!hasParam) break;
        if (s.dest == Dest::FontTable) {
          // Inside the table \f opens an entry, so a name still held is stored under the old
          // number before the number changes.
          StoreFont();
          fontNumber_ = param;
          fontCharset_ = -1;
          fontCpg_ = 0;
        } else {
          s.font = param;
          Touch();
        }
        break;
      case Kw::Charset: if (s.dest == Dest::FontTable && hasParam) fontCharset_ = param; break;
      case Kw::Cpg: if (s.dest == Dest::FontTable && hasParam) fontCpg_ = param; break;
      case Kw::FontSize:
        s.halfPoints = std::clamp(hasParam ? param : 24, kMinHalfPoints, kMaxHalfPoints);
        Touch();
        break;
      case Kw::Bold: s.bold = on; Touch(); break;
      case Kw::Italic: s.italic = on; Touch(); break;
      case Kw::Underline: s.underline = on; Touch(); break;
      case Kw::UnderlineNone: s.underline = false; Touch(); break;
      case Kw::Strike: case Kw::StrikeDouble: s.strike = on; Touch(); break;
      case Kw::Protect: s.protect = on; Touch(); break;
      case Kw::Hidden: s.hidden = on; Touch(); break;
      case Kw::Up: case Kw::Down: {
        // Without a number the shift is 6 half-points. The state keeps it in half-points, and an
        // explicit shift cancels \super and \sub.
        const int amount = std::clamp(hasParam ? param : 6, -kMaxOffsetHalfPoints, kMaxOffsetHalfPoints);
        s.offset = k.kw == Kw::Up ? amount : -amount;
        s.script = Script::None;
        Touch();
        break;
      }
      case Kw::Super: s.script = on ? Script::Super : Script::None; Touch(); break;
      case Kw::Sub: s.script = on ? Script::Sub : Script::None; Touch(); break;
      case Kw::NoSuperSub: s.script = Script::None; s.offset = 0; Touch(); break;
      case Kw::Colour: s.colour = hasParam ? param : 0; Touch(); break;
      case Kw::Red: case Kw::Green: case Kw::Blue:
        if (s.dest == Dest::ColourTable) {
          const uint32_t v = uint32_t(std::clamp(hasParam ? param : 0, 0, 255));
          const int shift = k.kw == Kw::Red ? 0 : k.kw == Kw::Green ? 8 : 16;
          // Replaces one byte of the colour, red lowest: \red255\green128\blue0 gives 0x0080FF.
          // Setting the flag even for zeros keeps black distinct from automatic.
          colour_ = (colour_ & ~(0xFFu << shift)) | v << shift;
          colourSet_ = true;
        }
        break;
      case Kw::Uc: if (hasParam) s.uc = std::clamp(param, 0, kMaxUnicodeSkip); break;
      case Kw::Unicode:
        if (!hasParam) break;
        Unicode(param < 0 ? int64_t(param) + 0x10000 : int64_t(param));
        fallback_ = s.uc;
        break;
      case Kw::Par: EndParagraphIfBody(); break;
      case Kw::Line: Special(0x2028); break;
      case Kw::Tab: Special('\t'); break;
      case Kw::Cell:
        // Cleared first, so that afterwards it tells whether the tab really reached the paragraph;
        // hidden text and table destinations drop it. cellTab_ is set last because Deliver clears
        // it.
        lastWasTab_ = false;
        Special('\t');
        cellTab_ = lastWasTab_;
        break;
      case Kw::Row:
        if (s.dest != Dest::Body) break;
        // Each \cell left a tab, so the one before \row is surplus: "a\cell b\cell\row" becomes
        // "a", a tab and "b".
        if (cellTab_) DropTrailingTab();
        EndParagraphIfBody();
        break;
      case Kw::Bin: if (hasParam) SkipBinary(param); break;
      case Kw::Char: break;
    }
  }

  void SetDocumentCodePage(int number) {
    // A page that is not known leaves the current one in force. The Symbol page is refused because
    // it describes one font, not the document's text.
    if (CodePage::Known(number) && number != detail::kSymbolCodePage) {
      documentCodePage_ = number;
      Touch();
    }
  }

  // --- fonts and colours ---

  void StoreFont() {
    // A name without a number, or a number without a name, stores nothing. The name is cleared in
    // either case but the number stays, so a '}' right after ';' finds no name and adds nothing.
    if (fontNumber_ && !fontName_.empty()) {
      std::string face = detail::CleanFace(fontName_);
      // The first definition wins: later ones are mostly damage.
      if (!face.empty() && !fonts_.count(*fontNumber_)) {
        fonts_[*fontNumber_] = Font{std::move(face), fontCharset_, fontCpg_};
        Touch();
      }
    }
    fontName_.clear();
  }

  void StoreColour() {
    // An entry without components means automatic. In "{\colortbl;\red255\green0\blue0;}" the
    // first ';' fills index 0 this way, and \cf1 is red.
    if (colourSet_) {
      colours_.emplace_back(colour_);
    } else {
      colours_.emplace_back(std::nullopt);
    }
    colour_ = 0;
    colourSet_ = false;
  }

  // Negative numbers and numbers not in the table both lead to the \deff font; null when that is
  // missing as well.
  const Font* FindFont(int number) const {
    if (number < 0) number = deff_;
    auto found = fonts_.find(number);
    if (found == fonts_.end() && number != deff_) found = fonts_.find(deff_);
    return found == fonts_.end() ? nullptr : &found->second;
  }

  const CodePage& PageOf(int charset, int cpg) const {
    // An explicit \cpg takes precedence over the charset; with neither, the document's page
    // applies.
    if (cpg > 0 && CodePage::Known(cpg)) return CodePage::Get(cpg);
    return CodePage::Get(charset < 0 ? documentCodePage_ : detail::CodePageOfCharset(charset, documentCodePage_));
  }

  // --- text ---

  // Marks the effective format and code page as out of date.
  void Touch() {
    dirty_ = true;
    // The next text has to go through OpenRun again, which starts a new run if the format really
    // differs.
    runOpen_ = false;
  }

  // Does the work once for a series of changes: after \b\i\fs20 the format is computed when the
  // next text needs it.
  void Refresh() {
    if (!dirty_) return;
    dirty_ = false;
    const State& s = Top();
    const Font* font = FindFont(s.font);
    format_.face = font ? font->face : CharFormat{}.face;
    format_.halfPoints = s.halfPoints;
    format_.bold = s.bold;
    format_.italic = s.italic;
    format_.underline = s.underline;
    format_.strikeOut = s.strike;
    format_.protectedText = s.protect;
    if (s.script == Script::None) {
      format_.offsetHalfPoints = s.offset;
    } else {
      // Raises or lowers by a third of the size: 18 half-points give 6. The minimum of 1 keeps
      // size 2, where the division gives 0, from losing the script.
      const int raise = std::max(1, s.halfPoints / 3);
      format_.offsetHalfPoints = s.script == Script::Super ? raise : -raise;
    }
    // \cf0 is automatic even when a producer put a colour in entry 0.
    format_.colour = s.colour > 0 && size_t(s.colour) < colours_.size() ? colours_[size_t(s.colour)] : std::nullopt;
    // The page follows the font, so a font change in the middle of a line also changes how the
    // following bytes decode. Keeping a pointer works because the tables live until exit.
    bodyPage_ = font ? &PageOf(font->charset, font->cpg) : &CodePage::Get(documentCodePage_);
  }

  const CodePage& CurrentPage() {
    if (Top().dest == Dest::FontTable) {
      // A symbol font's name is in letters, not in its symbols.
      const CodePage& page = PageOf(fontCharset_, fontCpg_);
      return page.number() == detail::kSymbolCodePage ? CodePage::Get(1252) : page;
    }
    Refresh();
    return *bodyPage_;
  }

  // Literal text: a stretch of plain ASCII goes into the run in one piece.
  void Text() {
    const size_t n = in_.size();
    // The fast path needs nothing to be pending, since a fallback count or a half-read character
    // must see each byte. The Symbol page is excluded because its ASCII range does not stand for
    // ASCII characters.
    if (Top().dest == Dest::Body && fallback_ == 0 && !hasLead_ && utf8Need_ == 0 && !highSurrogate_ &&
        !Top().hidden && CurrentPage().number() != detail::kSymbolCodePage) {
      size_t end = pos_;
      while (end < n) {
        const uint8_t c = uint8_t(in_[end]);
        if (c < 0x20 || c >= 0x80 || c == '\\' || c == '{' || c == '}') break;
        ++end;
      }
      if (end > pos_) {
        OpenRun();
        paragraph_.runs.back().text.append(in_.data() + pos_, end - pos_);
        lastWasTab_ = cellTab_ = false;
        pos_ = end;
        return;
      }
    }
    const uint8_t c = uint8_t(in_[pos_++]);
    // A ';' ends the entry instead of joining its name. The flush comes first, so a cut-off
    // character still lands in this name.
    if (c == ';' && Top().dest == Dest::FontTable) {
      FlushLead();
      StoreFont();
      return;
    }
    if (c == ';' && Top().dest == Dest::ColourTable) {
      StoreColour();
      return;
    }
    Byte(c);
  }

  // A byte of text in the current font's code page.
  void Byte(uint8_t b) {
    if (fallback_ > 0) {
      --fallback_;
      return;
    }
    // Apart from ';', text in a colour table means nothing.
    if (Top().dest == Dest::ColourTable) return;
    const CodePage& page = CurrentPage();
    if (hasLead_) {
      hasLead_ = false;
      // The trail must come from the same page as its lead; after a font change to another page
      // the pair would decode to a wrong character. Comparing addresses works as each page has one
      // table.
      if (leadPage_ == &page) {
        const char32_t c = page.Double(lead_, b);
        if (c != CodePage::kInvalid) {
          Emit(c);
          return;
        }
      }
      Emit(kReplacement);  // and b starts afresh
    }
    if (page.utf8()) {
      Utf8Byte(b);
      return;
    }
    const char32_t c = page.Single(b);
    if (c == CodePage::kLead) {
      hasLead_ = true;
      lead_ = b;
      leadPage_ = &page;
      return;
    }
    Emit(c == CodePage::kInvalid ? kReplacement : c);
  }

  void Utf8Byte(uint8_t b) {
    if (utf8Need_ > 0) {
      if ((b & 0xC0) == 0x80) {
        // Each continuation byte adds six bits. E4 BD A0 starts with 4, becomes 0x13D and ends as
        // 0x4F60.
        utf8Value_ = utf8Value_ << 6 | (b & 0x3F);
        if (--utf8Need_ == 0) {
          // The minimum rejects characters written longer than needed: E0 80 80 gives 0, below
          // 0x800. Surrogate values and those past U+10FFFF are replaced too.
          const bool ok = utf8Value_ >= utf8Min_ && utf8Value_ <= 0x10FFFF &&
                          !(utf8Value_ >= 0xD800 && utf8Value_ <= 0xDFFF);
          Emit(ok ? utf8Value_ : kReplacement);
        }
        return;
      }
      // The sequence was cut short: it becomes one U+FFFD, and b is then read as a new start.
      utf8Need_ = 0;
      Emit(kReplacement);
    }
    if (b < 0x80) {
      Emit(b);
    } else if (b >= 0xC2 && b <= 0xDF) {
      utf8Need_ = 1, utf8Value_ = b & 0x1F, utf8Min_ = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      utf8Need_ = 2, utf8Value_ = b & 0x0F, utf8Min_ = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      utf8Need_ = 3, utf8Value_ = b & 0x07, utf8Min_ = 0x10000;
    } else {
      Emit(kReplacement);
    }
  }

  // A character from a control word: it may be the \uN fallback.
  void Special(char32_t c) {
    if (fallback_ > 0) {
      --fallback_;
      return;
    }
    // A lead byte still waiting comes earlier in the text, so its replacement must go out first.
    FlushLead();
    Emit(c);
  }

  void Unicode(int64_t value) {
    FlushLead();
    if (value >= 0xD800 && value <= 0xDBFF) {
      // Uses Deliver because Emit would see the waiting surrogate and replace it a second time.
      if (highSurrogate_) Deliver(kReplacement);
      highSurrogate_ = char32_t(value);
    } else if (value >= 0xDC00 && value <= 0xDFFF) {
      if (highSurrogate_) {
        const char32_t c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (char32_t(value) - 0xDC00);
        highSurrogate_ = 0;
        Deliver(c);
      } else {
        Deliver(kReplacement);
      }
    } else {
      Emit(value >= 0 && value <= 0x10FFFF ? char32_t(value) : kReplacement);
    }
  }

  // A byte sequence cut short ends as U+FFFD.
  void FlushLead() {
    if (hasLead_) {
      hasLead_ = false;
      Emit(kReplacement);
    }
    if (utf8Need_ > 0) {
      utf8Need_ = 0;
      Emit(kReplacement);
    }
  }

  void FlushPending() {
    FlushLead();
    // Group boundaries flush bytes alone, so a surrogate pair may span them; the end of a
    // paragraph or of the input settles the first half as well.
    if (highSurrogate_) {
      highSurrogate_ = 0;
      Deliver(kReplacement);
    }
  }

  void Emit(char32_t c) {
    // Any other character shows that the waiting high surrogate has no partner, so its replacement
    // goes in ahead of c.
    if (highSurrogate_) {
      highSurrogate_ = 0;
      Deliver(kReplacement);
    }
    Deliver(c);
  }

  void Deliver(char32_t c) {
    State& s = Top();
    if (s.dest == Dest::FontTable) {
      // Bounded, so a runaway name cannot make every format change costly.
      if (c >= 0x20 && fontNumber_ && fontName_.size() < 4 * kMaxFaceBytes) AppendUtf8(fontName_, c);
      return;
    }
    // Hidden text is dropped here, after decoding, so that its bytes still keep the decoder in
    // step.
    if (s.dest != Dest::Body || s.hidden || (c < 0x20 && c != '\t')) return;
    OpenRun();
    AppendUtf8(paragraph_.runs.back().text, c);
    lastWasTab_ = c == '\t';
    cellTab_ = false;
  }

  // Makes the last run of the paragraph one with the current format.
  void OpenRun() {
    if (runOpen_) return;
    Refresh();
    // Compares the formats themselves, so changes that cancel out, as in "a{\b}b", continue the
    // same run.
    if (paragraph_.runs.empty() || paragraph_.runs.back().format != format_) {
      paragraph_.runs.push_back(Run{{}, format_});
    }
    runOpen_ = true;
  }

  void DropTrailingTab() {
    if (paragraph_.runs.empty()) return;
    std::string& text = paragraph_.runs.back().text;
    if (!text.empty() && text.back() == '\t') text.pop_back();
    if (text.empty()) {
      // An empty run is not allowed in the result. The last run is now another one or none, so the
      // next text has to check its format again.
      paragraph_.runs.pop_back();
      runOpen_ = false;
    }
    cellTab_ = lastWasTab_ = false;
  }

  void EndParagraphIfBody() {
    if (Top().dest == Dest::Body) {
      FlushPending();
      EndParagraph();
    }
  }

  void EndParagraph() {
    // Formatting may have changed since the last text, and the paragraph mark takes what is in
    // force now.
    Refresh();
    paragraph_.end = format_;
    document_.paragraphs.push_back(std::move(paragraph_));
    paragraph_ = Paragraph{};
    runOpen_ = false;
    cellTab_ = lastWasTab_ = false;
  }

  std::string_view in_;
  size_t pos_ = 0;
  std::vector<State> stack_;
  Document document_;
  Paragraph paragraph_;

  int documentCodePage_ = 1252;
  int deff_ = 0;
  std::unordered_map<int, Font> fonts_;
  std::optional<int> fontNumber_;  // the font table entry being read
  int fontCharset_ = -1;
  int fontCpg_ = 0;
  std::string fontName_;
  std::vector<std::optional<uint32_t>> colours_;
  uint32_t colour_ = 0;
  bool colourSet_ = false;

  bool dirty_ = true;
  bool runOpen_ = false;
  CharFormat format_;
  const CodePage* bodyPage_ = nullptr;

  int fallback_ = 0;  // \uN fallback characters still to skip
  bool hasLead_ = false;
  uint8_t lead_ = 0;
  const CodePage* leadPage_ = nullptr;
  int utf8Need_ = 0;
  char32_t utf8Value_ = 0;
  char32_t utf8Min_ = 0;
  char32_t highSurrogate_ = 0;
  bool lastWasTab_ = false;
  bool cellTab_ = false;  // the paragraph ends in the tab of a \cell
};

// Gives the position of the backslash of \rtf, or npos. A UTF-8 byte order mark and white space
// around the brace are tolerated.
size_t RtfStart(std::string_view bytes) {
  size_t p = 0;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") p = 3;
  const auto skipSpace = [&] {
    while (p < bytes.size() && (bytes[p] == ' ' || bytes[p] == '\t' || bytes[p] == '\r' || bytes[p] == '\n')) ++p;
  };
  skipSpace();
  if (p >= bytes.size() || bytes[p] != '{') return std::string_view::npos;
  ++p;
  skipSpace();
  return bytes.substr(p, 4) == "\\rtf" ? p : std::string_view::npos;
}

Document ReadPlainText(std::string_view bytes) {
  const CodePage& gbk = CodePage::Get(936);
  Document document;
  Paragraph paragraph;
  std::string text;
  const auto endLine = [&] {
    if (!text.empty()) paragraph.runs.push_back(Run{std::move(text), CharFormat{}});
    text.clear();
    document.paragraphs.push_back(std::move(paragraph));
    paragraph = Paragraph{};
  };
  const size_t n = bytes.size();
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = uint8_t(bytes[i]);
    if (b == '\r' || b == '\n') {
      if (b == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
      endLine();
    } else if (b < 0x80) {
      if (b >= 0x20 || b == '\t') text.push_back(char(b));
    } else {
      char32_t c = gbk.Single(b);
      if (c == CodePage::kLead) {
        c = i + 1 < n ? gbk.Double(b, uint8_t(bytes[i + 1])) : CodePage::kInvalid;
        // The trail is consumed only if the pair is valid, so a broken lead byte does not swallow
        // a line break or letter after it.
        if (c != CodePage::kInvalid) ++i;  // else the next byte starts afresh
      }
      AppendUtf8(text, c == CodePage::kInvalid ? kReplacement : c);
    }
  }
  // Ends the last line even when it is empty: "a\n" gives two paragraphs, and empty input gives
  // one.
  endLine();
  return document;
}

}  // namespace

bool LooksLikeRtf(std::string_view bytes) { return RtfStart(bytes) != std::string_view::npos; }

Document ReadRtf(std::string_view bytes) {
  const size_t start = RtfStart(bytes);
  if (start == std::string_view::npos) return ReadPlainText(bytes);
  return Reader(bytes).Read(start);
}

}  // namespace runtime::richtext
