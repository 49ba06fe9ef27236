// permissions: what the readers of a protected copy may do with it (print,
// copy, modify), as the sender chooses them in the protect form.
//
// Plain values and pure functions; safe on any thread.
#pragma once

#include <optional>
#include <string>

#include "protect/protect_request.h"

enum class PrintRight { full, low, none };  // from the most to the least allowed

// The rights of the PDF format's standard security handler that an AES-256
// copy can carry. Accessibility extraction is no choice: such a copy always
// allows it, so that screen readers keep working.
struct Permissions {
  PrintRight print = PrintRight::full;
  bool extract = true;            // copying text and images
  bool modify_other = true;       // changing the document besides the three below
  bool annotate_and_form = true;  // annotations, and creating form fields
  bool form_filling = true;       // filling in form fields
  bool assemble = true;           // inserting, rotating and deleting pages

  bool restricts_anything() const;
};

// What both allow.
Permissions both(const Permissions& a, const Permissions& b);

// The sender's choice in the fields allow_print, allow_copy and allow_modify
// of the form, each allowing everything when it is not set; or, when one of
// them holds a value of none of its own, the Italian refusal that names it.
struct PermissionsChoice {
  Permissions permissions;
  std::optional<std::string> refusal;
};
PermissionsChoice chosen_permissions(const ProtectRequest& protect);
