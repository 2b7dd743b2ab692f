// Build tool, run on the build machine: the coordinator's guide from
// Markdown into the HTML page shipped beside TransVelmarItaca.exe. It reads
// the Markdown the guide is written in: headings, paragraphs, lists, code
// blocks, bold, italics, code, pictures and links.
//   markdown_html guia.md guia.html
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Replaces the four characters that would end a tag or a double-quoted attribute; every other
// byte, multibyte UTF-8 included, passes through unchanged.
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Bold, italics, code, pictures and links inside a line.
std::string inlineHtml(const std::string& s) {
  std::string out;
  bool bold = false, italic = false;
  // One pass from left to right in which each branch consumes what it matched, so earlier checks
  // win: a backtick span is taken whole before any bracket or asterisk inside it is looked at, and
  // an unmatched backtick is copied as text.
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '`') {
      const std::size_t end = s.find('`', i + 1);
      if (end != std::string::npos) {
        out += "<code>" + escape(s.substr(i + 1, end - i - 1)) + "</code>";
        i = end + 1;
        continue;
      }
    }
    const bool picture = s.compare(i, 2, "![") == 0;
    if (picture || s[i] == '[') {
      const std::size_t start = i + (picture ? 2 : 1);
      const std::size_t close = s.find("](", start);
      // The closing parenthesis is sought only after "](", so "[a](b)" gives text "a" and target
      // "b"; without both, the bracket is copied as plain text.
      const std::size_t end = close == std::string::npos ? close : s.find(')', close + 2);
      if (end != std::string::npos) {
        const std::string text = s.substr(start, close - start);
        const std::string target = s.substr(close + 2, end - close - 2);
        // Link text goes through inlineHtml again, so bold or code inside it is kept; a picture's
        // alt text is only escaped.
        out += picture ? "<img src=\"" + escape(target) + "\" alt=\"" + escape(text) + "\">"
                       : "<a href=\"" + escape(target) + "\">" + inlineHtml(text) + "</a>";
        i = end + 1;
        continue;
      }
    }
    // Tested before the single asterisk, so "**" never reads as two italics.
    if (s.compare(i, 2, "**") == 0) {
      out += bold ? "</strong>" : "<strong>";
      bold = !bold;
      i += 2;
      continue;
    }
    // A single asterisk opens italics only when a non-space follows it, so "a * b" stays literal;
    // open italics close at the next asterisk whatever follows.
    if (s[i] == '*' && (italic || (i + 1 < s.size() && s[i + 1] != ' '))) {
      out += italic ? "</em>" : "<em>";
      italic = !italic;
      ++i;
      continue;
    }
    out += escape(std::string(1, s[i]));
    ++i;
  }
  // Markers still open at the end of the line are closed, so every line yields balanced tags.
  if (bold) out += "</strong>";
  if (italic) out += "</em>";
  return out;
}

std::string trimLeft(const std::string& s) {
  const std::size_t p = s.find_first_not_of(' ');
  return p == std::string::npos ? std::string() : s.substr(p);
}

// Only markers at the very start of the line count: "- " or "* " for a bulleted item, digits then
// ". " for a numbered one; "12. Abrir" gives ordered true and text "Abrir", and the number is
// dropped.
bool listItem(const std::string& line, bool& ordered, std::string& text) {
  if (line.rfind("- ", 0) == 0 || line.rfind("* ", 0) == 0) {
    ordered = false;
    text = line.substr(2);
    return true;
  }
  std::size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (digits > 0 && line.compare(digits, 2, ". ") == 0) {
    ordered = true;
    text = line.substr(digits + 2);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "uso: markdown_html ENTRADA.md SALIDA.html\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "markdown_html: no se puede leer " << argv[1] << "\n";
    return 1;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Strips the carriage return that lines of a CRLF file keep when read in binary.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }

  std::ostringstream body;
  std::string paragraph;
  std::string listKind;  // "ul", "ol" or empty
  std::string item;
  // The flushers write the buffered text as HTML and empty the buffer; an empty buffer writes
  // nothing, so extra calls are harmless.
  const auto flushParagraph = [&] {
    if (!paragraph.empty()) body << "<p>" << inlineHtml(paragraph) << "</p>\n";
    paragraph.clear();
  };
  const auto flushItem = [&] {
    if (!item.empty()) body << "<li>" << inlineHtml(item) << "</li>\n";
    item.clear();
  };
  const auto closeList = [&] {
    flushItem();
    if (!listKind.empty()) body << "</" << listKind << ">\n";
    listKind.clear();
  };
  std::string title = "Guía de TransVelmarItaca";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Text after the opening backticks is ignored; the block's lines are escaped but get no inline
    // markup, and the outer loop's ++i steps over the closing fence. With no closing fence the
    // block runs to the end of the file.
    if (line.rfind("```", 0) == 0) {
      flushParagraph();
      closeList();
      body << "<pre>";
      for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) body << escape(lines[i]) << "\n";
      body << "</pre>\n";
      continue;
    }
    // A blank line ends the paragraph and the current item but leaves the list open, so items
    // separated by blank lines stay in one list.
    if (trimLeft(line).empty()) {
      flushParagraph();
      flushItem();
      continue;
    }
    std::size_t level = 0;
    while (level < line.size() && line[level] == '#') ++level;
    // One to six '#' followed by a space make a heading; "#x" or seven '#' are paragraph text. The
    // last level-1 heading becomes the page title.
    if (level > 0 && level <= 6 && level < line.size() && line[level] == ' ') {
      flushParagraph();
      closeList();
      const std::string text = line.substr(level + 1);
      if (level == 1) title = text;
      body << "<h" << level << ">" << inlineHtml(text) << "</h" << level << ">\n";
      continue;
    }
    bool ordered = false;
    std::string text;
    if (listItem(line, ordered, text)) {
      flushParagraph();
      const std::string kind = ordered ? "ol" : "ul";
      // Switching between bulleted and numbered closes the old list and opens one of the new kind.
      if (listKind != kind) {
        closeList();
        body << "<" << kind << ">\n";
        listKind = kind;
      }
      flushItem();
      item = text;
      continue;
    }
    // An indented line right after an item continues it; after a blank line the item is empty, so
    // such a line closes the list and starts a paragraph.
    if (!listKind.empty() && line.rfind(" ", 0) == 0 && !item.empty()) {
      item += " " + trimLeft(line);
      continue;
    }
    closeList();
    paragraph += (paragraph.empty() ? "" : " ") + line;
  }
  flushParagraph();
  closeList();

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n<title>" << escape(title)
      << "</title>\n<style>body { font-family: sans-serif; font-size: 11pt; max-width: 46em; margin: 1.5em auto; "
         "padding: 0 1em; } img { max-width: 100%; } pre { background: #f4f4f4; padding: 0.5em; }</style>\n"
         "</head>\n<body>\n"
      << body.str() << "</body>\n</html>\n";
  // The stream's state reflects both a file that could not be opened and a failed write.
  return out ? 0 : 1;
}
