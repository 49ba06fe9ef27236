// The opening password's controls: show/hide, "Genera" and "Copia". Messages
// go to the protect form's status area; the password itself never does.

import { copyToClipboard, generatePassword, setupVisibilityToggle } from "./password.js";
import { showStatus } from "./status.js";

export function setupPasswordField() {
  const input = document.getElementById("password");
  const status = document.getElementById("protect-status");
  const setVisible = setupVisibilityToggle(document.getElementById("toggle-password"), input);

  document.getElementById("generate-password").addEventListener("click", () => {
    input.value = generatePassword();
    // Shown, so that the user can note it down before using it.
    setVisible(true);
    input.focus();
    showStatus(status, "info", "Password generata: annotala o copiala prima di proteggere i file.");
  });

  document.getElementById("copy-password").addEventListener("click", async () => {
    if (input.value === "") {
      showStatus(status, "error", "Scrivi o genera prima una password.");
      input.focus();
      return;
    }
    const copied = await copyToClipboard(input.value);
    showStatus(status, copied ? "success" : "error",
      copied ? "Password copiata negli appunti." : "Il browser non ha permesso la copia: selezionala e copiala a mano.");
  });
}
