// protect_floor: the least a protect request can cost, for the benchmark.
//
// Loads a PDF into memory once, then for each line read from stdin runs the
// program's own protect step on it with that line as the password, and
// prints the seconds the step took and the size of its output. No HTTP, no
// form, no reply: only what the /encrypt handler asks of the PDF library.
// Single-threaded.
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>

#include "protect/pdf_protect.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: protect_floor FILE.pdf  (one password a line on stdin)\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  std::string upload(in ? static_cast<std::size_t>(in.tellg()) : 0, '\0');
  if (!in.seekg(0) || !in.read(upload.data(), static_cast<std::streamsize>(upload.size()))) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  for (std::string password; std::getline(std::cin, password);) {
    const auto start = std::chrono::steady_clock::now();
    const std::string output = protect_pdf(upload, password);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::cout << elapsed.count() << " " << output.size() << std::endl;
  }
  return 0;
}
