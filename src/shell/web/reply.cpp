#include "shell/web/reply.h"

#include <algorithm>

#include <Poco/Net/HTTPResponse.h>
#include <Poco/String.h>

#include "shell/web/json_text.h"

void Reply::set_header(const std::string& name, const std::string& value) {
  headers.erase(std::remove_if(headers.begin(), headers.end(),
                               [&](const auto& h) { return Poco::icompare(h.first, name) == 0; }),
                headers.end());
  headers.emplace_back(name, value);
}

Reply json_reply(const nlohmann::ordered_json& value, int status) {
  Reply reply;
  reply.status = status;
  reply.content_type = "application/json";
  reply.body = json_text(value);
  return reply;
}

const char* const kNotEnoughMemoryText = "Memoria insufficiente per elaborare questo file.";

Reply status_reply(const std::string& status, const std::string& message, int http_status) {
  return json_reply({{"status", status}, {"message", message}}, http_status);
}

Reply generic_error(int status) {
  const std::string reason = Poco::Net::HTTPResponse::getReasonForStatus(
      static_cast<Poco::Net::HTTPResponse::HTTPStatus>(status));
  const std::string title = std::to_string(status) + " " + reason;
  Reply reply;
  reply.status = status;
  reply.content_type = "text/html; charset=utf-8";
  reply.body = "<!doctype html>\n<html><head><title>" + title + "</title></head><body><h1>" +
               title + "</h1></body></html>\n";
  return reply;
}
