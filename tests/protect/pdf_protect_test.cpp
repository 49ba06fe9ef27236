#include "protect/pdf_protect.h"

#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A PDF of `pages` empty pages, each marked with its number in a /Numero key.
std::string make_pdf(int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  for (int i = 1; i <= pages; ++i) {
    auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 612 792] /Numero " + std::to_string(i) + " >>"));
    pdf.addPage(page, false);
  }
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.write();
  std::unique_ptr<Buffer> buffer(writer.getBuffer());
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::vector<long long> page_numbers(const std::string& bytes, const char* password) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processMemoryFile("test", bytes.data(), bytes.size(), password);
  std::vector<long long> numbers;
  for (QPDFObjectHandle page : pdf.getAllPages())
    numbers.push_back(page.getKey("/Numero").getIntValue());
  return numbers;
}

}  // namespace

TEST(ProtectPdf, OpensOnlyWithThePasswordAndKeepsThePagesInOrder) {
  const std::string output = protect_pdf(make_pdf(3), "segreta è");
  EXPECT_THROW(page_numbers(output, nullptr), QPDFExc);
  EXPECT_THROW(page_numbers(output, "sbagliata"), QPDFExc);
  EXPECT_EQ(page_numbers(output, "segreta è"), (std::vector<long long>{1, 2, 3}));

  QPDF pdf;
  pdf.processMemoryFile("test", output.data(), output.size(), "segreta è");
  int revision = 0;
  int version = 0;
  pdf.isEncrypted(revision, version);
  EXPECT_EQ(revision, 6);  // AES-256
  EXPECT_TRUE(pdf.allowModifyAll());
  EXPECT_TRUE(pdf.allowPrintHighRes());
}

TEST(ProtectPdf, ABlankPasswordIsUsedUnchanged) {
  const std::string output = protect_pdf(make_pdf(1), "   ");
  EXPECT_THROW(page_numbers(output, nullptr), QPDFExc);
  EXPECT_EQ(page_numbers(output, "   ").size(), 1u);
}

TEST(ProtectPdf, APasswordOfUpTo127BytesCountsWhole) {
  const std::string cases[] = {std::string(127, 'a'), "perché", [] {
                                 std::string text;
                                 for (int i = 0; i < 63; ++i) text += "è";
                                 return text + "a";  // 127 bytes
                               }()};
  const std::string pdf = make_pdf(1);
  for (const std::string& typed : cases) {
    SCOPED_TRACE(typed);
    const std::string output = protect_pdf(pdf, typed);
    EXPECT_EQ(page_numbers(output, typed.c_str()).size(), 1u);
    std::string wrong = typed;
    wrong[0] = 'Z';
    EXPECT_THROW(page_numbers(output, wrong.c_str()), QPDFExc);
    EXPECT_THROW(page_numbers(output, typed.substr(0, typed.size() - 1).c_str()), QPDFExc);
  }
}

TEST(ProtectPdf, UnreadableUploadsThrowThePdfLibrarysText) {
  const std::string whole = make_pdf(2);
  const std::string cases[] = {"", "non è un PDF", "%PDF-1.7\n", whole.substr(0, 20)};
  for (const std::string& upload : cases) {
    try {
      protect_pdf(upload, "x");
      ADD_FAILURE() << "protected: " << upload;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()), "") << upload;
    }
  }
}

TEST(ProtectPdf, APageListedManyTimesIsWrittenOnceWithEveryListing) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle page = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Numero 1 >>"));
  QPDFObjectHandle pages = pdf.getRoot().getKey("/Pages");
  pages.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>(1000, page)));
  pages.replaceKey("/Count", QPDFObjectHandle::newInteger(1000));
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.write();
  std::unique_ptr<Buffer> buffer(writer.getBuffer());
  const std::string upload(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());

  const std::string output = protect_pdf(upload, "segreto");
  QPDF reread;
  reread.processMemoryFile("output", output.data(), output.size(), "segreto");
  QPDFObjectHandle kids = reread.getRoot().getKey("/Pages").getKey("/Kids");
  ASSERT_EQ(kids.getArrayNItems(), 1000);
  for (int i = 0; i < 1000; ++i)
    EXPECT_EQ(kids.getArrayItem(i).getObjGen(), kids.getArrayItem(0).getObjGen()) << i;
}

TEST(ProtectPdf, APageTreeTooDeepIsRefused) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle top =
      pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
  for (int i = 0; i < 5000; ++i) {
    QPDFObjectHandle node =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Count 1 >>"));
    node.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{top}));
    top = node;
  }
  pdf.getRoot().replaceKey("/Pages", top);
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.write();
  std::unique_ptr<Buffer> buffer(writer.getBuffer());
  const std::string upload(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  try {
    protect_pdf(upload, "x");
    ADD_FAILURE() << "protected";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "L'albero delle pagine del PDF ha più di 256 livelli.");
  }
}

namespace {

// `pdf` encrypted by its author with an empty user password and these
// rights (R6, as qpdf writes P from them).
std::string restricted_by_author(const std::string& pdf, bool extract, bool modify,
                                 qpdf_r3_print_e print) {
  QPDF source;
  source.processMemoryFile("author", pdf.data(), pdf.size());
  QPDFWriter writer(source);
  writer.setOutputMemory();
  writer.setR6EncryptionParameters("", "autore", true, extract, modify, modify, modify, modify,
                                   print, true);
  writer.write();
  std::unique_ptr<Buffer> buffer(writer.getBuffer());
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

struct Opened {
  int p = 0;
  bool owner = false;  // the password given was the owner password
};

Opened open_with(const std::string& bytes, const std::string& password) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processMemoryFile("test", bytes.data(), bytes.size(), password.c_str());
  int revision = 0;
  Opened opened;
  EXPECT_TRUE(pdf.isEncrypted(revision, opened.p));
  EXPECT_EQ(revision, 6);
  opened.owner = pdf.ownerPasswordMatched();
  return opened;
}

}  // namespace

TEST(ProtectPdf, WithoutLimitsTheOpeningPasswordIsAlsoTheOwnerPassword) {
  const std::string output = protect_pdf(make_pdf(1), "segreta");
  const Opened opened = open_with(output, "segreta");
  EXPECT_EQ(opened.p, -4);
  EXPECT_TRUE(opened.owner);
}

TEST(ProtectPdf, LimitsGetTheChosenOrARandomOwnerPassword) {
  ProtectChoices choices;
  choices.allowed.print = PrintRight::low;
  choices.allowed.extract = false;
  const std::string pdf = make_pdf(1);

  bool author_limited = true;  // the form's limits are not the author's
  const std::string random_owner = protect_pdf(pdf, "segreta", choices, &author_limited);
  EXPECT_FALSE(author_limited);
  const Opened as_user = open_with(random_owner, "segreta");
  EXPECT_FALSE(as_user.owner);
  EXPECT_EQ(as_user.p, ~((1 << 0) | (1 << 1) | (1 << 4) | (1 << 11)));
  EXPECT_NE(random_owner, protect_pdf(pdf, "segreta", choices));  // another owner password

  choices.owner_password = "proprietario";
  const std::string chosen_owner = protect_pdf(pdf, "segreta", choices);
  EXPECT_FALSE(open_with(chosen_owner, "segreta").owner);
  EXPECT_TRUE(open_with(chosen_owner, "proprietario").owner);
}

TEST(ProtectPdf, TheAuthorsLimitsAreKeptAndOnlyAddedTo) {
  const std::string pdf = make_pdf(2);
  // P -1324: only printing, copying and accessibility allowed.
  const std::string upload = restricted_by_author(pdf, true, false, qpdf_r3p_full);
  ASSERT_EQ(open_with(upload, "").p, -1324);

  bool author_limited = false;
  const std::string kept = protect_pdf(upload, "segreta", {}, &author_limited);
  EXPECT_TRUE(author_limited);
  EXPECT_EQ(page_numbers(kept, "segreta"), (std::vector<long long>{1, 2}));
  const Opened opened = open_with(kept, "segreta");
  EXPECT_EQ(opened.p, -1324);
  EXPECT_FALSE(opened.owner);

  ProtectChoices choices;
  choices.allowed.print = PrintRight::none;
  EXPECT_EQ(open_with(protect_pdf(upload, "segreta", choices), "segreta").p,
            -1324 & ~((1 << 2) | (1 << 11)));

  choices.owner_password = "proprietario";
  EXPECT_THROW(protect_pdf(upload, "segreta", choices), OwnerPasswordRefused);
}

TEST(ProtectPdf, AnUploadThatNeedsAPasswordFailsWithTheProgramsWords) {
  const std::string upload = protect_pdf(make_pdf(1), "segreta");
  try {
    protect_pdf(upload, "altra");
    ADD_FAILURE() << "protected again";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.reason, "encrypted_upload");
    EXPECT_EQ(
        std::string(failure.what()).rfind("Il PDF è già protetto da una password di apertura: ", 0),
        0u)
        << failure.what();
  }
}

namespace {

// Keeps the pieces it is given; throws at the piece `fail_at` (counting
// from 0), if given.
class Pieces : public ByteSink {
 public:
  explicit Pieces(int fail_at = -1) : fail_at_(fail_at) {}
  void write(const char* data, std::size_t size) override {
    if (count_++ == fail_at_) throw std::runtime_error("la connessione si è chiusa");
    bytes_.append(data, size);
  }
  int count() const { return count_; }
  const std::string& bytes() const { return bytes_; }

 private:
  const int fail_at_;
  int count_ = 0;
  std::string bytes_;
};

}  // namespace

// The two steps, each on the protection's own thread: what it writes piece by
// piece is the protected copy, and a sink that fails ends the writing with
// its own exception, on the caller's thread.
TEST(PdfProtection, WritesTheCopyPieceByPieceAndStopsWhenTheSinkFails) {
  // Large enough for pieces past the sixth (the writer's pieces are of 64 KB).
  constexpr int kPages = 5000;
  const std::string upload = make_pdf(kPages);
  PdfProtection whole(upload, "segreta");
  Pieces pieces;
  whole.write(pieces);
  EXPECT_GT(pieces.count(), 6);
  std::vector<long long> numbers(kPages);
  std::iota(numbers.begin(), numbers.end(), 1);
  EXPECT_EQ(page_numbers(pieces.bytes(), "segreta"), numbers);

  for (const int fail_at : {0, 5}) {
    PdfProtection cut(upload, "segreta");
    Pieces failing(fail_at);
    EXPECT_THROW(cut.write(failing), std::runtime_error);
    EXPECT_EQ(failing.count(), fail_at + 1);
  }
  // Opened and let go unwritten: its thread ends with it.
  PdfProtection unwritten(upload, "segreta");
  EXPECT_FALSE(unwritten.author_limited());
}
