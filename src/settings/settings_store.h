// The settings store: the settings record, its defaults and settings.json.
//
// No state in memory: every call reads or writes the file afresh, so calls
// from several request threads need no lock.
#pragma once

#include <nlohmann/json.hpp>

// The ten members with their defaults, in their fixed order.
nlohmann::ordered_json default_settings();

// The stored record merged over the defaults; never fails.
nlohmann::ordered_json load_settings();
