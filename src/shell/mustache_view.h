// Turns a JSON value into the data the page template reads.
//
// The template shows settings in form controls, so every value must render
// sensibly and a section ({{#x}}...{{/x}}) must follow the is-set rule: a
// value is set unless it is null, false, 0, the empty text or an empty
// container. Pure function; safe on any thread.
#pragma once

#include <kainjow/mustache.hpp>
#include <nlohmann/json.hpp>

// An object becomes an object of views, so {{settings.smtp_port}} reaches a
// member; texts stay texts, numbers become their digits, true stays true;
// null, false, "" and empty containers become false (nothing rendered, the
// section skipped); a non-empty array or object member renders as its JSON
// text; the number 0 renders "0" yet skips a section (an inverted section
// {{^x}} does not see it as unset: the template uses positive sections).
kainjow::mustache::data mustache_view(const nlohmann::ordered_json& value);
