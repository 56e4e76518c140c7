/*
 * Reads a screen's HTML file, parses it with gumbo and copies the body element into a LayoutNode
 * tree. The copy must be finished before ParseHtmlLayout frees gumbo's tree. Load builds the path
 * and puts it in front of any parse error.
 */
#include "HtmlLayout.h"

#include <gumbo.h>

#include <fstream>
#include <sstream>

namespace tovalo {

namespace {

std::string TagName(const GumboElement& e) {
  if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
  // Gumbo has no name for an unknown tag, so it is cut from the source text, letter case kept. The
  // call rewrites the piece in place, hence the copy.
  GumboStringPiece piece = e.original_tag;
  gumbo_tag_from_original_text(&piece);
  return std::string(piece.data, piece.length);
}

void Convert(const GumboNode& node, LayoutNode& out) {
  const GumboElement& e = node.v.element;
  out.tag = TagName(e);
  for (unsigned i = 0; i < e.attributes.length; ++i) {
    const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
    out.attrs.emplace(a->name, a->value);
  }
  for (unsigned i = 0; i < e.children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(e.children.data[i]);
    if (child->type == GUMBO_NODE_ELEMENT) {
      out.children.emplace_back();
      // The reference stays valid, since the recursion grows only the child's own list.
      Convert(*child, out.children.back());
    } else if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) {
      // Direct text is joined around child elements: "a", an element holding "x", then "c" give
      // "ac" here.
      out.text += child->v.text.text;
    }
  }
}

const GumboNode* FindBody(const GumboNode* node) {
  // v is a union, so its children may be read only for these two types.
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) return nullptr;
  if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_BODY) return node;
  const GumboVector& kids = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
  for (unsigned i = 0; i < kids.length; ++i)
    if (const GumboNode* hit = FindBody(static_cast<const GumboNode*>(kids.data[i]))) return hit;
  return nullptr;
}

}  // namespace

bool ParseHtmlLayout(const std::string& html, LayoutNode& root, std::string* error) {
  GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  // Gumbo supplies an omitted body tag itself, as HTML5 parsing does; a frameset document is one
  // that has none.
  const GumboNode* body = FindBody(parsed->document);
  bool ok = body != nullptr;
  if (ok) {
    root = LayoutNode{};
    Convert(*body, root);
  } else if (error) {
    *error = "no <body>";
  }
  gumbo_destroy_output(&kGumboDefaultOptions, parsed);
  return ok;
}

bool HtmlLayoutSource::Load(std::string_view screen, LayoutNode& root, std::string& error) {
  std::string path = folder_ + "/" + std::string(screen) + ".html";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (!ParseHtmlLayout(text.str(), root, &error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace tovalo
