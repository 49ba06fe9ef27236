#include "mail/smtp_trace.h"

#include <gtest/gtest.h>

TEST(SmtpTrace, GreetingIsTheFirstLine) {
  SmtpTrace trace;
  EXPECT_EQ(trace.greeting(), "");
  trace.add_replies("554 vattene\r\n250 dopo\r\n");
  EXPECT_EQ(trace.greeting(), "554 vattene");
}

TEST(SmtpTrace, LoginIsA235) {
  SmtpTrace trace;
  trace.add_replies("220 mail.test ESMTP\r\n250-mail.test\r\n250 AUTH PLAIN\r\n");
  EXPECT_FALSE(trace.authenticated());
  trace.add_replies("535 5.7.8 Authentication credentials invalid\r\n");
  EXPECT_FALSE(trace.authenticated());
  trace.add_replies("235 2.7.0 Authentication successful\r\n");
  EXPECT_TRUE(trace.authenticated());
}

TEST(SmtpTrace, LastRefusalOfTheTransfer) {
  SmtpTrace trace;
  trace.add_replies("220 ok\r\n550 5.1.1 refused in an earlier transfer\r\n");
  trace.start_transfer();
  EXPECT_EQ(trace.last_refusal(), "");
  trace.add_replies("250 OK\r\n");
  EXPECT_EQ(trace.last_refusal(), "");
  trace.add_replies("452 4.5.3 Too many recipients\r\n550 5.1.1 Mailbox unavailable\r\n");
  trace.add_replies("221 Bye\r\n");  // curl's QUIT after the failure
  EXPECT_EQ(trace.last_refusal(), "550 5.1.1 Mailbox unavailable");
}

TEST(SmtpTrace, ChunksWithoutLineEndsAndBareLf) {
  SmtpTrace trace;
  trace.add_replies("220 senza fine riga");
  trace.add_replies("\n");
  trace.add_replies("235 ok\n");
  EXPECT_EQ(trace.greeting(), "220 senza fine riga");
  EXPECT_TRUE(trace.authenticated());
}
