// The "Provider" choice of the settings panel: picking a mail service fills
// in its server and port and shows in one line what its account needs;
// editing server or port by hand afterwards turns the choice to "Altro". A
// login address of a listed service only suggests that service with a
// button; nothing changes the fields unless the user picks. Runs on the
// page's one thread; the chosen name is saved with the other settings
// (smtp_provider).

import { OTHER, OTHER_NOTE, PROVIDERS, providerForAddress, providerNamed } from "./providers.js";

const byId = (id) => document.getElementById(id);

function showNote(provider) {
  const note = byId("smtp_provider-note");
  note.replaceChildren(provider ? provider.note : OTHER_NOTE);
  if (provider && provider.help) {
    const link = document.createElement("a");
    link.href = provider.help;
    link.target = "_blank";
    link.rel = "noopener noreferrer";
    link.textContent = `Istruzioni di ${provider.name}`;
    note.append(" ", link);
  }
}

// Server and port as the user sees them still those of `provider`.
function fieldsMatch(provider) {
  return byId("smtp_server").value.trim() === provider.server
    && byId("smtp_port").value.trim() === String(provider.port);
}

export function setupProviderChoice() {
  const choice = byId("smtp_provider");
  const suggestion = byId("provider-suggestion");
  for (const name of [...PROVIDERS.map((p) => p.name), OTHER]) {
    choice.append(new Option(name, name));
  }
  // The stored name, when it still names a listed service.
  choice.value = providerNamed(choice.dataset.stored) ? choice.dataset.stored : OTHER;

  const syncSuggestion = () => {
    const suggested = providerForAddress(byId("smtp_user").value);
    suggestion.hidden = !suggested || suggested.name === choice.value;
    if (suggested) {
      suggestion.textContent = `Sembra un indirizzo ${suggested.name}: usare ${suggested.name}?`;
      suggestion.dataset.provider = suggested.name;
    }
  };
  // Fills in the service's values; the form hears of it as of an edit of
  // the port, which also clears a message standing at that field.
  const pick = (name) => {
    choice.value = name;
    const provider = providerNamed(name);
    showNote(provider);
    syncSuggestion();
    if (provider) {
      byId("smtp_server").value = provider.server;
      byId("smtp_port").value = String(provider.port);
      byId("smtp_port").dispatchEvent(new Event("input", { bubbles: true }));
    }
  };

  choice.addEventListener("change", () => pick(choice.value));
  suggestion.addEventListener("click", () => {
    pick(suggestion.dataset.provider);
    // The button has gone; the choice it made takes the focus.
    choice.focus();
  });
  for (const id of ["smtp_server", "smtp_port"]) {
    byId(id).addEventListener("input", () => {
      const provider = providerNamed(choice.value);
      if (provider && !fieldsMatch(provider)) {
        pick(OTHER);
      }
    });
  }
  byId("smtp_user").addEventListener("input", syncSuggestion);
  showNote(providerNamed(choice.value));
  syncSuggestion();
}
