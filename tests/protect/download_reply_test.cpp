#include "protect/download_reply.h"

#include <gtest/gtest.h>

#include <utility>

TEST(AttachmentDisposition, FallbackAndExtendedName) {
  const std::pair<std::string, std::string> cases[] = {
      {"contratto_protetto.pdf",
       "attachment; filename=\"contratto_protetto.pdf\"; "
       "filename*=UTF-8''contratto_protetto.pdf"},
      {"contràtto_protetto.pdf",
       "attachment; filename=\"contr_tto_protetto.pdf\"; "
       "filename*=UTF-8''contr%C3%A0tto_protetto.pdf"},
      {"合同_protetto.pdf",
       "attachment; filename=\"___protetto.pdf\"; "
       "filename*=UTF-8''%E5%90%88%E5%90%8C_protetto.pdf"},
      {"a \"b\" c_protetto.pdf",
       "attachment; filename=\"a _b_ c_protetto.pdf\"; "
       "filename*=UTF-8''a%20%22b%22%20c_protetto.pdf"},
      {"100% ok;'x'_protetto.pdf",
       "attachment; filename=\"100% ok;'x'_protetto.pdf\"; "
       "filename*=UTF-8''100%25%20ok%3B%27x%27_protetto.pdf"},
      {"a*b=c,d_protetto.pdf",
       "attachment; filename=\"a*b=c,d_protetto.pdf\"; "
       "filename*=UTF-8''a%2Ab%3Dc%2Cd_protetto.pdf"},
  };
  for (const auto& [name, value] : cases) EXPECT_EQ(attachment_disposition(name), value);
}

TEST(AttachmentDisposition, NeverBreaksTheHeaderLine) {
  const std::string value = attachment_disposition(std::string("a\r\nX: y\0_protetto.pdf", 21));
  EXPECT_EQ(value.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
}

TEST(PdfDownload, CarriesThePdfAsAnAttachment) {
  const Reply reply = pdf_download("%PDF-1.7 dati", "a_protetto.pdf");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.content_type, "application/pdf");
  EXPECT_EQ(reply.body, "%PDF-1.7 dati");
  ASSERT_EQ(reply.headers.size(), 1u);
  EXPECT_EQ(reply.headers[0].first, "Content-Disposition");
  EXPECT_EQ(reply.headers[0].second, attachment_disposition("a_protetto.pdf"));
}

TEST(PdfDownload, MailHeadersOnlyWithSomethingToSay) {
  Reply reply = pdf_download("%PDF", "a_protetto.pdf");
  add_mail_headers(reply, MailReceipt{});
  EXPECT_EQ(reply.headers.size(), 1u);

  // Every character but the unreserved ones encoded, as encodeURIComponent
  // does, the comma of the list included; the Message-IDs as they are.
  add_mail_headers(reply, MailReceipt{true,
                                      {"b@example.com", "copia@example.com"},
                                      {"a@example.com", "\"x,y\"+è@example.it"},
                                      1048576,
                                      "<0123abcd@example.com>",
                                      "<4567ef89@example.com>"});
  ASSERT_EQ(reply.headers.size(), 6u);
  EXPECT_EQ(reply.headers[1], std::make_pair(std::string("X-Mail-Sent-To"),
                                             std::string("b%40example.com,copia%40example.com")));
  EXPECT_EQ(reply.headers[2],
            std::make_pair(std::string("X-Mail-Refused"),
                           std::string("a%40example.com,%22x%2Cy%22%2B%C3%A8%40example.it")));
  EXPECT_EQ(reply.headers[3],
            std::make_pair(std::string("X-Mail-Size-Limit"), std::string("1048576")));
  EXPECT_EQ(reply.headers[4], std::make_pair(std::string("X-Mail-Message-Id"),
                                             std::string("<0123abcd@example.com>")));
  EXPECT_EQ(reply.headers[5], std::make_pair(std::string("X-Password-Mail-Message-Id"),
                                             std::string("<4567ef89@example.com>")));

  // The PDF e-mail alone went: no header for the password e-mail.
  Reply alone = pdf_download("%PDF", "a_protetto.pdf");
  add_mail_headers(alone, MailReceipt{true, {}, {}, std::nullopt, "<0123abcd@example.com>", ""});
  ASSERT_EQ(alone.headers.size(), 2u);
  EXPECT_EQ(alone.headers[1].first, "X-Mail-Message-Id");
}
