#include "settings/settings_store.h"

nlohmann::ordered_json default_settings() {
  return {
      {"smtp_server", ""},
      {"smtp_port", 587},
      {"smtp_user", ""},
      {"smtp_pass", ""},
      {"cc_email", ""},
      {"email_subject", "File PDF Protetto"},
      {"email_body", "In allegato il file PDF protetto da password, come richiesto."},
      {"send_password_email", false},
      {"password_subject", "Password di sblocco PDF"},
      {"password_body", "La password per sbloccare il PDF ricevuto \u00e8: {password}"},
  };
}

// Until settings.json is read, the page shows the defaults.
nlohmann::ordered_json load_settings() { return default_settings(); }
