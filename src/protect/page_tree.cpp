#include "protect/page_tree.h"

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <qpdf/QPDF.hh>

void check_page_tree(QPDF& pdf) {
  // A node is what qpdf takes for one: a dictionary with /Kids.
  const auto is_node = [](QPDFObjectHandle& object) {
    return object.isDictionary() && object.hasKey("/Kids");
  };
  std::vector<std::pair<QPDFObjectHandle, std::size_t>> pending;
  QPDFObjectHandle root = pdf.getRoot();
  if (QPDFObjectHandle pages = root.getKey("/Pages"); is_node(pages))
    pending.emplace_back(pages, 1);
  std::set<QPDFObjGen> met;
  while (!pending.empty()) {
    auto [node, levels] = std::move(pending.back());
    pending.pop_back();
    if (levels > kMaxPageTreeLevels)
      throw std::runtime_error("L'albero delle pagine del PDF ha più di " +
                               std::to_string(kMaxPageTreeLevels) + " livelli.");
    if (node.isIndirect() && !met.insert(node.getObjGen()).second)
      throw std::runtime_error(
          "L'albero delle pagine del PDF passa più di una volta per lo stesso nodo.");
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray()) continue;
    const int count = kids.getArrayNItems();
    for (int i = 0; i < count; ++i) {
      QPDFObjectHandle kid = kids.getArrayItem(i);
      if (is_node(kid)) pending.emplace_back(std::move(kid), levels + 1);
    }
  }
}
