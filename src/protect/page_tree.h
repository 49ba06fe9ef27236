// page_tree: refuses a page tree that qpdf's page walks cannot follow.
//
// qpdf goes through a document's pages recursively, once per level of its
// page tree, and keeps no bound of its own, so a tree thousands of levels
// deep (a few hundred kilobytes of file) exhausts any thread's stack; a
// node that leads back to itself it reports only once it is met again.
// This walk holds the nodes still to visit in a vector of its own instead,
// so it reaches any depth, and refuses a tree deeper than real files ever
// are (they have fewer than ten levels) or one that meets a node twice.
//
// A page object listed several times under /Kids is no node: it is left
// alone, and written out as the upload lists it.
//
// Pure function of its argument; the document belongs to one thread.
#pragma once

#include <cstddef>

class QPDF;

// Deepest page tree accepted: the root /Pages node alone is 1 level.
constexpr std::size_t kMaxPageTreeLevels = 256;

// Throws std::runtime_error with an Italian text when the page tree of
// `pdf` is deeper than kMaxPageTreeLevels or meets one of its nodes twice.
void check_page_tree(QPDF& pdf);
