#include "shell/web/whole_reply.h"

#include <sstream>

#include <Poco/Timestamp.h>

void set_reply_head(const Reply& reply, Poco::Net::HTTPResponse& response) {
  response.setStatusAndReason(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(reply.status));
  if (!reply.content_type.empty()) response.setContentType(reply.content_type);
  for (const auto& [name, value] : reply.headers) response.set(name, value);
  response.setDate(Poco::Timestamp());
  if (reply.make_body) response.setChunkedTransferEncoding(true);
  else response.setContentLength64(static_cast<Poco::Int64>(reply.body.size()));
}

std::string closing_reply_bytes(const Reply& reply) {
  Poco::Net::HTTPResponse response;
  response.setVersion(Poco::Net::HTTPMessage::HTTP_1_1);
  set_reply_head(reply, response);
  response.setKeepAlive(false);
  std::ostringstream head;
  response.write(head);
  return head.str() + reply.body;
}
