#include "protect/permissions.h"

#include <algorithm>

#include "settings/is_set.h"

bool Permissions::restricts_anything() const {
  return print != PrintRight::full || !extract || !modify_other || !annotate_and_form ||
         !form_filling || !assemble;
}

Permissions both(const Permissions& a, const Permissions& b) {
  Permissions p;
  p.print = std::max(a.print, b.print);
  p.extract = a.extract && b.extract;
  p.modify_other = a.modify_other && b.modify_other;
  p.annotate_and_form = a.annotate_and_form && b.annotate_and_form;
  p.form_filling = a.form_filling && b.form_filling;
  p.assemble = a.assemble && b.assemble;
  return p;
}

namespace {

std::string not_a_switch(const std::string& field) {
  return "Il valore del campo " + field + " non è valido: usa true oppure false.";
}

}  // namespace

PermissionsChoice chosen_permissions(const ProtectRequest& protect) {
  PermissionsChoice choice;
  Permissions& p = choice.permissions;
  if (is_set(protect.allow_print)) {
    if (*protect.allow_print == "low") {
      p.print = PrintRight::low;
    } else if (*protect.allow_print == "none") {
      p.print = PrintRight::none;
    } else if (*protect.allow_print != "full") {
      choice.refusal = "Il valore del campo allow_print non è valido: usa full, low oppure none.";
      return choice;
    }
  }
  if (is_set(protect.allow_copy) && *protect.allow_copy != "true") {
    if (*protect.allow_copy != "false") {
      choice.refusal = not_a_switch("allow_copy");
      return choice;
    }
    p.extract = false;
  }
  if (is_set(protect.allow_modify) && *protect.allow_modify != "true") {
    if (*protect.allow_modify != "false") {
      choice.refusal = not_a_switch("allow_modify");
      return choice;
    }
    // Filling in the form stays allowed: it is what a form is sent for.
    p.modify_other = false;
    p.annotate_and_form = false;
    p.assemble = false;
  }
  return choice;
}
