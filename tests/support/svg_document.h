// An SVG document as the tests read it: parsed by libxml2 (a test that
// includes this links it), and asked with XPath, the SVG namespace as "s".
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <string>
#include <vector>

namespace vtest {

// The document parsed by libxml2, strictly: any error fails it.
class Parsed {
 public:
  explicit Parsed(const std::string& text)
      : doc_(xmlReadMemory(text.data(), static_cast<int>(text.size()), "history.svg", nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
             xmlFreeDoc) {
    if (doc_) {
      xpath_.reset(xmlXPathNewContext(doc_.get()));
      xmlXPathRegisterNs(xpath_.get(), BAD_CAST "s", BAD_CAST "http://www.w3.org/2000/svg");
    }
  }
  bool ok() const { return doc_ != nullptr; }

  // The text of each node the expression selects, in document order.
  std::vector<std::string> Texts(const std::string& expression) const {
    std::vector<std::string> texts;
    std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> found(
        xmlXPathEvalExpression(BAD_CAST expression.c_str(), xpath_.get()), xmlXPathFreeObject);
    if (!found || found->type != XPATH_NODESET || !found->nodesetval) return texts;
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
      std::unique_ptr<xmlChar, void (*)(void*)> text(xmlNodeGetContent(found->nodesetval->nodeTab[i]),
                                                     xmlFree);
      texts.emplace_back(text ? reinterpret_cast<const char*>(text.get()) : "");
    }
    return texts;
  }

  // How many nodes the expression selects.
  int Count(const std::string& expression) const {
    std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> found(
        xmlXPathEvalExpression(BAD_CAST expression.c_str(), xpath_.get()), xmlXPathFreeObject);
    if (!found || found->type != XPATH_NODESET) return -1;
    return found->nodesetval ? found->nodesetval->nodeNr : 0;
  }

 private:
  struct FreeContext {
    void operator()(xmlXPathContextPtr c) const { xmlXPathFreeContext(c); }
  };
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc_;
  std::unique_ptr<xmlXPathContext, FreeContext> xpath_;
};

}  // namespace vtest
