#include "protect/page_tree.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

namespace {

QPDFObjectHandle page(QPDF& pdf) {
  return pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
}

QPDFObjectHandle node(QPDF& pdf, const std::vector<QPDFObjectHandle>& kids) {
  QPDFObjectHandle made = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages >>"));
  made.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
  made.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(kids.size())));
  return made;
}

// A document whose one page lies under `levels` nodes, one inside the other.
void nest(QPDF& pdf, std::size_t levels) {
  pdf.emptyPDF();
  QPDFObjectHandle top = page(pdf);
  for (std::size_t i = 0; i < levels; ++i) top = node(pdf, {top});
  pdf.getRoot().replaceKey("/Pages", top);
}

std::string refusal(QPDF& pdf) {
  try {
    check_page_tree(pdf);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(PageTree, TreesUpToTheBoundPass) {
  for (const std::size_t levels : {std::size_t{1}, std::size_t{8}, kMaxPageTreeLevels}) {
    QPDF pdf;
    nest(pdf, levels);
    EXPECT_EQ(refusal(pdf), "") << levels;
  }
}

TEST(PageTree, DeeperTreesAreRefusedWithoutRecursing) {
  for (const std::size_t levels : {kMaxPageTreeLevels + 1, std::size_t{100000}}) {
    QPDF pdf;
    nest(pdf, levels);
    EXPECT_EQ(refusal(pdf), "L'albero delle pagine del PDF ha più di 256 livelli.") << levels;
  }
}

TEST(PageTree, ANodeMetTwiceIsRefused) {
  const std::string twice =
      "L'albero delle pagine del PDF passa più di una volta per lo stesso nodo.";
  {
    QPDF pdf;  // a node among its own kids
    pdf.emptyPDF();
    QPDFObjectHandle top = node(pdf, {page(pdf)});
    top.getKey("/Kids").appendItem(top);
    pdf.getRoot().replaceKey("/Pages", top);
    EXPECT_EQ(refusal(pdf), twice);
  }
  {
    QPDF pdf;  // one node under two others: each level would double the pages
    pdf.emptyPDF();
    QPDFObjectHandle shared = node(pdf, {page(pdf)});
    pdf.getRoot().replaceKey("/Pages", node(pdf, {node(pdf, {shared}), node(pdf, {shared})}));
    EXPECT_EQ(refusal(pdf), twice);
  }
}

TEST(PageTree, APageListedManyTimesAndStrayKidsPass) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle one = page(pdf);
  QPDFObjectHandle top = node(pdf, std::vector<QPDFObjectHandle>(10000, one));
  top.getKey("/Kids").appendItem(QPDFObjectHandle::newInteger(7));
  top.getKey("/Kids").appendItem(QPDFObjectHandle::newNull());
  pdf.getRoot().replaceKey("/Pages", top);
  EXPECT_EQ(refusal(pdf), "");
}

TEST(PageTree, ADocumentWithoutPageTreePasses) {
  QPDF pdf;  // reading it is qpdf's to judge
  pdf.emptyPDF();
  pdf.getRoot().removeKey("/Pages");
  EXPECT_EQ(refusal(pdf), "");
}
