// The settings store: the settings record, its defaults and settings.json.
//
// No state in memory: every call reads or writes the file afresh, so calls
// from several request threads need no lock. A save replaces the whole file
// at once; of two saves at about the same time the later one decides it,
// and a load running meanwhile sees one whole file or the other.
#pragma once

#include <nlohmann/json.hpp>

// The ten members with their defaults, in their fixed order.
nlohmann::ordered_json default_settings();

// The stored record merged over the defaults, with smtp_pass unsealed;
// never fails and never writes settings.json. Members keep the JSON type
// they were stored with; members of other names follow the ten in file
// order. An unusable file gives the defaults (a file nested deeper than
// kMaxNesting counts as unusable); a password that cannot be unsealed stays
// as stored.
nlohmann::ordered_json load_settings();

// Writes `record` as settings.json with a set smtp_pass sealed; `record`
// itself is left unchanged. Throws when sealing or writing fails, or when
// `record` nests deeper than kMaxNesting; settings.json then keeps its
// previous content (or stays absent).
void save_settings(const nlohmann::ordered_json& record);
